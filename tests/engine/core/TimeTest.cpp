/*
 * Drives the frame clock from a hand-set clock, so each expected time follows from the seconds a
 * test adds. Advancing the manual clock shows at once in the live real-time reading; BeginFrame
 * then turns the difference since the last frame into scaled, unscaled, smoothed and focused time
 * and feeds the fixed-step accumulator. Between BeginFixedStep and EndFixedStep the time and delta
 * getters answer fixed values.
 */
#include "engine/core/Time.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Binary fractions keep every expected value exact.
struct TimeFixture : ::testing::Test
{
    // Must stay declared before time, which is constructed from it; members are built in the order
    // of declaration.
    ManualClock clock;
    Time time{clock};

    // Most cases use frames longer than the default cap; the cap has its own case.
    TimeFixture() { time.SetMaximumDeltaTime(10.0f); }

    void Frame(double seconds)
    {
        // The clock moves before the frame begins, so the new frame's delta includes these
        // seconds.
        clock.Advance(seconds);
        time.BeginFrame();
    }
};

TEST_F(TimeFixture, FramesAdvanceScaledUnscaledAndRealClocks)
{
    EXPECT_EQ(time.FrameCount(), 0);
    Frame(0.25);
    EXPECT_EQ(time.FrameCount(), 1);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.25f);
    Frame(0.125);
    EXPECT_EQ(time.FrameCount(), 2);
    EXPECT_FLOAT_EQ(time.GetTime(), 0.375f);
    EXPECT_FLOAT_EQ(time.UnscaledTime(), 0.375f);
    EXPECT_DOUBLE_EQ(time.FrameRealtime(), 0.375);
    // Real time is read live, not frame-stable.
    clock.Advance(0.5);
    EXPECT_FLOAT_EQ(time.RealtimeSinceStartup(), 0.875f);
    EXPECT_DOUBLE_EQ(time.FrameRealtime(), 0.375);
}

TEST_F(TimeFixture, StartUpIsTheClockReadingAtConstruction)
{
    ManualClock late;
    late.Set(100.0);
    Time t(late);
    late.Advance(0.25);
    t.BeginFrame();
    EXPECT_FLOAT_EQ(t.DeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(t.GetTime(), 0.25f);
    EXPECT_FLOAT_EQ(t.RealtimeSinceStartup(), 0.25f);
}

TEST_F(TimeFixture, TimeScaleZeroPausesScaledTimeOnly)
{
    Frame(0.25);
    time.SetTimeScale(0.0f);
    Frame(0.25);
    Frame(0.25);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(time.GetTime(), 0.25f);
    // The 0.25 s from before the pause stay in the accumulator; frames at scale 0 add nothing to
    // it.
    EXPECT_DOUBLE_EQ(time.FixedAccumulator(), 0.25);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(time.UnscaledTime(), 0.75f);
    EXPECT_FLOAT_EQ(time.FocusedTime(), 0.75f);

    time.SetTimeScale(2.0f);
    Frame(0.125);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(time.GetTime(), 0.5f);
}

TEST_F(TimeFixture, MaximumDeltaTimeCapsTheScaledDeltaOfAHitch)
{
    // Asks a new object, since the fixture has already raised the cap of its own to 10.
    EXPECT_FLOAT_EQ(Time(clock).MaximumDeltaTime(), 1.0f / 3.0f);
    time.SetMaximumDeltaTime(0.25f);
    Frame(2.0);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 2.0f);
    // The cap applies after scaling.
    time.SetTimeScale(4.0f);
    // 0.125 x 4 = 0.5 is cut to 0.25. Capping before scaling would let the 0.5 through.
    Frame(0.125);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.25f);
}

TEST_F(TimeFixture, FixedStepsAdvanceFixedTimeAndAnswerFixedValuesInside)
{
    Frame(0.5);
    time.SetFixedDeltaTime(0.125f);
    EXPECT_DOUBLE_EQ(time.FixedAccumulator(), 0.5);
    // One step moves 0.125 s from the accumulator to fixed time: 0.5 falls to 0.375 while fixed
    // time rises from 0 to 0.125.
    time.BeginFixedStep();
    EXPECT_TRUE(time.InFixedStep());
    EXPECT_FLOAT_EQ(time.FixedTime(), 0.125f);
    EXPECT_FLOAT_EQ(time.GetTime(), 0.125f);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.125f);
    time.EndFixedStep();
    EXPECT_FALSE(time.InFixedStep());
    EXPECT_FLOAT_EQ(time.GetTime(), 0.5f);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.5f);
    EXPECT_DOUBLE_EQ(time.FixedAccumulator(), 0.375);

    // Dropping the remainder: the next step waits for a whole fixed step of new frame time.
    time.DropFixedRemainder();
    EXPECT_DOUBLE_EQ(time.FixedAccumulator(), 0.0);
    // The dropped 0.375 s are credited to fixed time, 0.125 + 0.375 = 0.5, so it catches up with
    // frame time.
    EXPECT_FLOAT_EQ(time.FixedTime(), 0.5f);
    Frame(0.0625);
    EXPECT_DOUBLE_EQ(time.FixedAccumulator(), 0.0625);
}

TEST_F(TimeFixture, FocusedClockCountsOnlyTimeWithFocusUpToTheChange)
{
    Frame(1.0);
    EXPECT_FLOAT_EQ(time.FocusedTime(), 1.0f);
    clock.Advance(0.25);
    time.SetFocus(false); // the 0.25 s before losing focus still count
    EXPECT_FLOAT_EQ(time.FocusedTime(), 1.25f);
    Frame(0.75);
    Frame(2.0);
    EXPECT_FALSE(time.HasFocus());
    EXPECT_FLOAT_EQ(time.FocusedTime(), 1.25f);
    clock.Advance(0.5);
    time.SetFocus(true); // the 0.5 s without focus do not
    Frame(0.25);
    EXPECT_FLOAT_EQ(time.FocusedTime(), 1.5f);
    // Unscaled time ignores focus: 1 + (0.25 + 0.75) + 2 + (0.5 + 0.25) = 4.75.
    EXPECT_FLOAT_EQ(time.UnscaledTime(), 4.75f);
}

TEST_F(TimeFixture, ClockGoingBackwardsCountsAsNoTime)
{
    Frame(1.0);
    clock.Set(0.5);
    time.BeginFrame();
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(time.GetTime(), 1.0f);
    // The next delta is measured from the 1.0 reached before the jump, not from 0.5, so 1.25 gives
    // 0.25 and no stretch of time counts twice.
    clock.Set(1.25);
    time.BeginFrame();
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.25f);
}

TEST_F(TimeFixture, SmoothDeltaStartsAtTheFirstDeltaAndFollowsChanges)
{
    Frame(0.25);
    EXPECT_FLOAT_EQ(time.SmoothDeltaTime(), 0.25f);
    for (int i = 0; i < 60; ++i)
    {
        Frame(0.0625);
    }
    EXPECT_NEAR(time.SmoothDeltaTime(), 0.0625f, 1e-4f);
    // One long frame after the average has settled must pull it up without replacing it.
    Frame(0.25);
    EXPECT_GT(time.SmoothDeltaTime(), 0.0625f);
    EXPECT_LT(time.SmoothDeltaTime(), 0.25f);
}

TEST_F(TimeFixture, InvalidSettingsAreRefusedAndLogged)
{
    LogCapture capture;
    time.SetFixedDeltaTime(0.0f);
    time.SetMaximumDeltaTime(-1.0f);
    time.SetTimeScale(-0.5f);
    EXPECT_FLOAT_EQ(time.FixedDeltaTime(), Time::DEFAULT_FIXED_DELTA_TIME);
    // 10 is the fixture's own setting: a refused value leaves the previous one in place and does
    // not bring back the default.
    EXPECT_FLOAT_EQ(time.MaximumDeltaTime(), 10.0f);
    EXPECT_FLOAT_EQ(time.TimeScale(), 1.0f);
    EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
}

TEST(TimeCurrentTest, CurrentIsTheLatestMadeCurrentAndFallsBackToAStillClock)
{
    ManualClock clock;
    {
        Time t(clock);
        t.MakeCurrent();
        clock.Advance(0.25);
        t.BeginFrame();
        EXPECT_EQ(&Time::Current(), &t);
        EXPECT_FLOAT_EQ(Time::Current().DeltaTime(), 0.25f);
    }
    // The object made current is destroyed by now, so Current must have let go of it and answer
    // with one that has seen no frames.
    EXPECT_EQ(Time::Current().FrameCount(), 0);
    EXPECT_FLOAT_EQ(Time::Current().GetTime(), 0.0f);
}

} // namespace
} // namespace korveld::engine
