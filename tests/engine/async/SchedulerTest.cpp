/*
 * Drives a Scheduler by hand through its frame hooks and checks in which phase and frame suspended
 * coroutines go on. LoopDriver calls BeginFrame, AfterUpdate and AfterRender in order and keeps
 * the name of the current phase; the coroutines call Mark, which joins that name with the frame
 * index, and the tests compare the resulting trace. Tasks are mostly started from a callback
 * inside a frame, so the trace also shows that Start runs them at once up to their first
 * suspension. Further tests await child tasks and post work from a second thread.
 */
#include "engine/async/Scheduler.h"

#include "engine/async/AsyncOperation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace korveld::engine
{
namespace
{

/// Drives the scheduler hooks in the order the frame loop calls them and names the phase the code runs in,
/// so tasks can record where they were resumed ("afterUpdate@2").
class LoopDriver
{
public:
    Scheduler scheduler;
    std::string phase = "setup";
    std::vector<std::string> trace;

    /// One frame at real time `realtime`; `inUpdate` runs as the frame's Update, `inLate` as its LateUpdate.
    void Frame(double realtime, const std::function<void()>& inUpdate = {}, const std::function<void()>& inLate = {})
    {
        // BeginFrame moves the frame index on, so it must come before anything that marks: the
        // first call makes the index 1, and all marks of this frame carry that number.
        scheduler.BeginFrame(realtime);
        phase = "update";
        if (inUpdate)
        {
            inUpdate();
        }
        // The name is set before the hook is called, because tasks resume inside the hook and read
        // the name through Mark.
        phase = "afterUpdate";
        scheduler.AfterUpdate();
        phase = "late";
        if (inLate)
        {
            inLate();
        }
        phase = "render";
        phase = "endOfFrame";
        scheduler.AfterRender();
        phase = "between";
    }

    /// Frames 2, 3, ... at 1/60 s steps after the first.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The time follows from the index alone, not from the time of the frame before: after
            // one call of Frame the index is 1, so the next frame runs at 2/60, about 0.033 s.
            const auto frame = static_cast<double>(scheduler.FrameIndex() + 1);
            Frame(frame / 60.0);
        }
    }

    void Mark(const std::string& what = "")
    {
        trace.push_back(what + phase + "@" + std::to_string(scheduler.FrameIndex()));
    }
};

enum class Step
{
    NextFrame,
    EndOfFrame
};

// The steps are taken by value so that the coroutine frame keeps its own copy across suspensions;
// the loop is only referenced and must outlive the task.
Task<void> Steps(LoopDriver& loop, std::vector<Step> steps)
{
    loop.Mark("start:");
    for (Step step : steps)
    {
        if (step == Step::NextFrame)
        {
            co_await NextFrame();
        }
        else
        {
            co_await EndOfFrame();
        }
        // Marks right after each resume, so the trace holds one entry per step besides the start
        // entry.
        loop.Mark();
    }
}

struct ResumeCase
{
    const char* name;
    bool startInLate;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

// Googletest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ResumeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResumePoints : public ::testing::TestWithParam<ResumeCase>
{
};

TEST_P(ResumePoints, ResumeInTheDocumentedPhaseAndFrame)
{
    const ResumeCase& c = GetParam();
    LoopDriver loop;
    // Runs as a callback inside Frame, so the task's first part executes in the phase under test
    // and its start mark carries that phase.
    auto start = [&] { loop.scheduler.Start(Steps(loop, c.steps)); };
    if (c.startInLate)
    {
        loop.Frame(0.0, {}, start);
    }
    else
    {
        loop.Frame(0.0, start);
    }
    // Runs frames 2 to 6. The longest case marks its last step in frame 5, so one spare frame
    // remains.
    loop.Frames(5);
    EXPECT_EQ(loop.trace, c.expected);
}

// The lambda at the end names each instance after its case; googletest wants these names unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, ResumePoints,
    ::testing::Values(ResumeCase{"NextFrameFromUpdate", false, {Step::NextFrame}, {"start:update@1", "afterUpdate@2"}},
                      ResumeCase{"NextFrameFromLateUpdate", true, {Step::NextFrame}, {"start:late@1", "afterUpdate@2"}},
                      ResumeCase{"EndOfFrameFromUpdate", false, {Step::EndOfFrame}, {"start:update@1", "endOfFrame@1"}},
                      // Awaiting again while being resumed must wait a whole frame, never resume twice in one phase.
                      ResumeCase{
                          "RepeatedAwaitsEachTakeAFrame",
                          false,
                          {Step::NextFrame, Step::NextFrame, Step::EndOfFrame, Step::EndOfFrame, Step::NextFrame},
                          {"start:update@1", "afterUpdate@2", "afterUpdate@3", "endOfFrame@3", "endOfFrame@4",
                           "afterUpdate@5"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

Task<void> DelayThenMark(LoopDriver& loop, double seconds)
{
    co_await Delay(seconds);
    loop.Mark();
}

TEST(Scheduler, DelayCountsRealTimeFromTheAwaitingFrameAndNeverResumesInThatFrame)
{
    struct Case
    {
        double seconds;
        std::vector<double> frameTimes; // the first frame starts the task
        std::string expected;
    };
    // The index in the expected mark is the position in the time list, counted from 1. In the
    // first case the wait starts at 10.0, so 10.4999 in frame 3 is too early and 10.5 in frame 4
    // is enough. A negative delay behaves like zero.
    const Case cases[] = {
        {0.5, {10.0, 10.2, 10.4999, 10.5, 10.6}, "afterUpdate@4"}, // deadline reached exactly
        {0.0, {1.0, 1.0, 1.0}, "afterUpdate@2"},                   // zero still waits for the next frame
        {0.3, {0.0, 5.0}, "afterUpdate@2"},                        // a long frame resumes at once
        {-1.0, {0.0, 0.0}, "afterUpdate@2"},
    };
    for (const Case& c : cases)
    {
        LoopDriver loop;
        loop.Frame(c.frameTimes[0], [&] { loop.scheduler.Start(DelayThenMark(loop, c.seconds)); });
        for (std::size_t i = 1; i < c.frameTimes.size(); ++i)
        {
            loop.Frame(c.frameTimes[i]);
        }
        // Stops here if the task has not resumed, since the next line reads the first entry.
        ASSERT_EQ(loop.trace.size(), 1u) << c.seconds;
        EXPECT_EQ(loop.trace[0], c.expected) << c.seconds;
    }
}

// The predicate is held by value and moved into the wait, so it lives on after the caller's
// temporary is gone. What it captures by reference must still outlive the wait.
Task<void> WaitFor(LoopDriver& loop, std::function<bool()> predicate)
{
    co_await WaitUntil(std::move(predicate));
    loop.Mark();
}

TEST(Scheduler, WaitUntilIsPolledOncePerFrameAfterUpdate)
{
    LoopDriver loop;
    int calls = 0;
    bool ready = false;
    // Captures by reference, so copies of the predicate held by the waiting task still count in
    // the test's own variable and see its flag change.
    auto predicate = [&]
    {
        ++calls;
        return ready;
    };
    loop.Frame(0.0, [&] { loop.scheduler.Start(WaitFor(loop, predicate)); });
    EXPECT_EQ(calls, 1); // checked once when awaited, not again in the same frame
    loop.Frames(3);
    // One call at the await plus one in each of frames 2, 3 and 4.
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(loop.trace.empty());
    // Becomes true during Update of frame 5: seen by that frame's poll.
    loop.Frame(1.0, [&] { ready = true; });
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(loop.trace, std::vector<std::string>{"afterUpdate@5"});
    loop.Frames(2);
    // A predicate that has returned true is not polled again, so two more frames leave the count
    // as it was.
    EXPECT_EQ(calls, 5);
}

TEST(Scheduler, WaitUntilAlreadyTrueContinuesWithoutSuspending)
{
    LoopDriver loop;
    loop.Frame(0.0, [&] { loop.scheduler.Start(WaitFor(loop, [] { return true; })); });
    EXPECT_EQ(loop.trace, std::vector<std::string>{"update@1"});
}

Task<int> Child(LoopDriver& loop, int value, bool waitAFrame)
{
    if (waitAFrame)
    {
        co_await NextFrame();
    }
    loop.Mark("child:");
    co_return value * 2;
}

Task<void> Parent(LoopDriver& loop, int& out, bool waitAFrame)
{
    // With 10 as input the first child returns 20, and the second doubles that to 40. Only the
    // first child can wait for a frame; the second finishes without suspending.
    const int first = co_await Child(loop, 10, waitAFrame);
    auto second = Child(loop, first, false);
    out = co_await second; // awaiting an lvalue task works too
    loop.Mark("parent:");
}

TEST(Scheduler, AwaitingATaskResumesTheAwaiterWithItsValueInTheSamePhase)
{
    for (bool waitAFrame : {false, true})
    {
        LoopDriver loop;
        int out = 0;
        loop.Frame(0.0, [&] { loop.scheduler.Start(Parent(loop, out, waitAFrame)); });
        loop.Frames(2);
        EXPECT_EQ(out, 40);
        // The parent gains no frame of its own by awaiting: its mark has the same phase and frame
        // as the child that finished last, whether or not the first child waited.
        const std::string at = waitAFrame ? "afterUpdate@2" : "update@1";
        EXPECT_EQ(loop.trace, (std::vector<std::string>{"child:" + at, "child:" + at, "parent:" + at}));
    }
}

Task<int> Immediate(int i)
{
    co_return i;
}

Task<void> ManyImmediateChildren(long long& sum, int count)
{
    for (int i = 0; i < count; ++i)
    {
        sum += co_await Immediate(i);
    }
}

TEST(Scheduler, LongChainsOfFinishedChildrenDoNotGrowTheStack)
{
    // Resuming the parent recursively from each child would overflow the stack long before this count.
    Scheduler scheduler;
    long long sum = 0;
    const int count = 300000;
    auto handle = scheduler.Start(ManyImmediateChildren(sum, count));
    // The sum is complete as soon as Start returns, because no child suspends. It comes to
    // 44999850000, beyond a 32-bit int, so the cast must widen count before the multiplication.
    EXPECT_EQ(sum, static_cast<long long>(count) * (count - 1) / 2);
    EXPECT_FALSE(handle.IsRunning());
    // A task started without a scope belongs to the scheduler's own scope and leaves it when it
    // finishes.
    EXPECT_EQ(scheduler.OwnScope().Count(), 0u);
}

Task<void> AwaitOperation(LoopDriver& loop, AsyncOperation<int> op, int& out)
{
    out = co_await op;
    loop.Mark();
}

TEST(Scheduler, WorkerCompletionsArePostedAndResumedOnTheMainThreadAfterUpdate)
{
    LoopDriver loop;
    AsyncOperation<int> op;
    int out = 0;
    loop.Frame(0.0, [&] { loop.scheduler.Start(AwaitOperation(loop, op, out)); });

    const auto mainThread = std::this_thread::get_id();
    std::thread::id completedOn;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100; ++i)
            {
                // The operation and the index are captured by value, since each closure runs long
                // after its loop turn. The other captures are references, and the closures write
                // to them only on the main thread, after the worker has been joined.
                loop.scheduler.Post(
                    [&, op, i]() mutable
                    {
                        completedOn = std::this_thread::get_id();
                        op.SetProgress(static_cast<float>(i) / 100.0f);
                        if (i == 99)
                        {
                            op.Complete(7);
                        }
                    });
            }
        });
    // Joining first ensures that all 100 closures are queued before the frame that drains them.
    worker.join();

    EXPECT_FALSE(op.IsDone()); // nothing runs until the loop drains the queue
    // One frame drains the queue up to the closure with index 99, which completes the operation
    // with 7; the waiting task goes on within that same frame.
    loop.Frame(1.0);
    EXPECT_EQ(completedOn, mainThread);
    EXPECT_TRUE(op.IsDone());
    EXPECT_EQ(out, 7);
    EXPECT_EQ(loop.trace, std::vector<std::string>{"afterUpdate@2"});
}

TEST(Scheduler, TaskStartedFromATaskRunsAtOnceUpToItsFirstSuspension)
{
    LoopDriver loop;
    auto inner = [](LoopDriver& l) -> Task<void>
    {
        l.Mark("inner:");
        co_await NextFrame();
        l.Mark("inner:");
    };
    // A coroutine lambda reaches its captures through the closure object, not through the
    // coroutine frame, so this lambda must outlive its task. The loop is passed as a parameter
    // instead, and the frame keeps that reference.
    auto outer = [&inner](LoopDriver& l) -> Task<void>
    {
        l.Mark("outer:");
        l.scheduler.Start(inner(l));
        l.Mark("outer:");
        co_return;
    };
    loop.Frame(0.0, [&] { loop.scheduler.Start(outer(loop)); });
    loop.Frames(1);
    // The inner task's first mark stands between the two outer ones because Start runs it nested
    // in the outer task. Its second mark comes in the next frame, after the outer task has ended.
    EXPECT_EQ(loop.trace,
              (std::vector<std::string>{"outer:update@1", "inner:update@1", "outer:update@1", "inner:afterUpdate@2"}));
}

} // namespace
} // namespace korveld::engine
