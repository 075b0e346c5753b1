/*
 * Exercises the log through its sinks: a line goes to the registered sinks, and a capture records
 * lines while it lives and mutes stderr meanwhile. Sinks and the stderr switch are global state
 * shared by the tests, so a test removes the sinks it adds and lets scope end its captures. The
 * guard macros are checked through two small functions that show whether execution got past the
 * guard.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld::engine
{
namespace
{

TEST(LogTest, CaptureRecordsLevelAndTextInOrder)
{
    LogCapture capture;
    Log::Info("loading course");
    Log::Warning("cache entry skipped");
    Log::Error("bad record 3");

    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(capture.Lines()[0].text, "loading course");
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[2].level, LogLevel::Error);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.HasLine(LogLevel::Error, "bad record 3"));
    EXPECT_FALSE(capture.HasLine(LogLevel::Warning, "bad record 3"));
    // Contains accepts a part of a line's text, with or without a level to narrow it down.
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "skipped"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "skipped"));
    EXPECT_TRUE(capture.Contains("record"));

    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(LogTest, CaptureStopsRecordingWhenDestroyedAndNestedCapturesBothSee)
{
    LogCapture outer;
    {
        LogCapture inner;
        Log::Info("both");
        EXPECT_EQ(inner.Lines().size(), 1u);
    }
    // The end of the inner capture must take out only its own registration; the outer one goes on
    // recording.
    Log::Info("outer only");
    ASSERT_EQ(outer.Lines().size(), 2u);
    EXPECT_EQ(outer.Lines()[1].text, "outer only");
}

TEST(LogTest, CaptureMutesStderrAndRestoresIt)
{
    const bool before = Log::SetStderrEnabled(true);
    {
        LogCapture capture;
        // Muted while the capture lives: SetStderrEnabled answers the current setting.
        EXPECT_FALSE(Log::SetStderrEnabled(false));
    }
    // True here means the capture put back the setting from before it, not the false passed inside
    // the block. The same call restores what the test found at its start.
    EXPECT_TRUE(Log::SetStderrEnabled(before));
}

struct CountingSink : ILogSink
{
    int lines = 0;
    void Write(LogLevel, std::string_view) override { ++lines; }
};

TEST(LogTest, SinksAddedTwiceReceiveEachLineOnce)
{
    // Keeps this test's lines off stderr; its records are not looked at.
    LogCapture quiet;
    CountingSink sink;
    Log::AddSink(sink);
    Log::AddSink(sink);
    Log::Info("one");
    // The second add must change nothing: a duplicate entry would count "one" twice, and an entry
    // left behind after this removal would count "two" as well.
    Log::RemoveSink(sink);
    Log::Info("two");
    EXPECT_EQ(sink.lines, 1);
}

struct EchoingSink : ILogSink
{
    int lines = 0;
    void Write(LogLevel, std::string_view text) override
    {
        ++lines;
        Log::Warning(std::string("echo of ") + std::string(text)); // must neither deadlock nor loop
    }
};

TEST(LogTest, ASinkThatLogsDoesNotReenterTheSinks)
{
    LogCapture capture;
    EchoingSink sink;
    Log::AddSink(sink);
    Log::Info("first");
    Log::RemoveSink(sink);
    EXPECT_EQ(sink.lines, 1);
    // The echo is dropped for the capture too, not just for the sink that sent it.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "first");
}

TEST(LogTest, PrefixesNameTheLevel)
{
    EXPECT_EQ(Log::Prefix(LogLevel::Info), "[info] ");
    EXPECT_EQ(Log::Prefix(LogLevel::Warning), "[warning] ");
    EXPECT_EQ(Log::Prefix(LogLevel::Error), "[error] ");
}

int GuardedLookup(int index, int& reached)
{
    // On a false condition the macro logs the message as an error and returns the second argument,
    // so the assignment below is not reached.
    KV_GUARD(index >= 0 && index < 3, -1, "index " + std::to_string(index) + " out of range");
    reached = index;
    return index * 10;
}

void GuardedVoid(bool ok, bool& reached)
{
    KV_GUARD_VOID(ok, "not ok");
    reached = true;
}

TEST(LogTest, GuardLogsAnErrorAndReturnsTheFallback)
{
    LogCapture capture;
    int reached = -7;
    EXPECT_EQ(GuardedLookup(2, reached), 20);
    EXPECT_EQ(reached, 2);
    EXPECT_TRUE(capture.Lines().empty());

    EXPECT_EQ(GuardedLookup(5, reached), -1);
    // Still 2 from the call before, since the guard returned ahead of the assignment.
    EXPECT_EQ(reached, 2);
    EXPECT_TRUE(capture.HasLine(LogLevel::Error, "index 5 out of range"));

    bool voidReached = false;
    GuardedVoid(false, voidReached);
    EXPECT_FALSE(voidReached);
    EXPECT_TRUE(capture.HasLine(LogLevel::Error, "not ok"));
    GuardedVoid(true, voidReached);
    EXPECT_TRUE(voidReached);
}

} // namespace
} // namespace korveld::engine
