#include "engine/async/FrameBudget.h"

#include "engine/async/Scheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld::engine
{
namespace
{

TEST(FrameBudget, YieldsOnlyWhenStrictlyMoreThanTheBudgetPassed)
{
    ManualMillisecondClock clock;
    clock.Set(1000);
    FrameBudget budget(clock);
    EXPECT_EQ(budget.MaxMilliseconds(), FrameBudget::MAX_TIME_PER_FRAME);
    EXPECT_FALSE(budget.ShouldYield()); // first use starts the budget
    EXPECT_EQ(budget.ReferenceMilliseconds(), 1000);
    clock.Set(1050);
    EXPECT_FALSE(budget.ShouldYield());
    clock.Set(1051);
    EXPECT_TRUE(budget.ShouldYield());
    budget.Start();
    EXPECT_FALSE(budget.ShouldYield());
}

/// A pass over 20 units; each unit costs `unitMs`; the budget is tested after every `every`-th unit. Records how
/// many units each slice (run between two end-of-frame waits) did.
Task<void> Pass(FrameBudget& budget, ManualMillisecondClock& clock, int unitMs, int every, std::vector<int>& slices)
{
    budget.Start();
    for (int i = 0; i < 20; ++i)
    {
        if (static_cast<std::size_t>(budget.WaitCount()) >= slices.size())
        {
            slices.push_back(0);
        }
        clock.Advance(unitMs);
        ++slices.back();
        if (i % every == 0)
        {
            co_await budget.YieldIfOverBudget();
        }
    }
}

TEST(FrameBudget, SlicesAPassAtEndOfFrameWithAJumpingClock)
{
    struct Case
    {
        int unitMs;
        int every;
        std::int64_t restOfFrameMs; // clock jump between a wait and the end of the frame
        std::vector<int> expected;  // units per slice
    };
    const Case cases[] = {
        // 10 ms units tested after each: 60 ms > 50 after the 6th unit.
        {10, 1, 0, {6, 6, 6, 2}},
        // Tested only after units 0, 10, 20: a slice runs on to the next test.
        {10, 10, 0, {11, 9}},
        // The rest of the frame alone exceeds the budget and is charged to the next slice: one unit per frame.
        {10, 1, 100, {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // A unit longer than the budget is never split; the wait comes after it.
        {500, 1, 0, std::vector<int>(20, 1)},
    };
    for (const Case& c : cases)
    {
        Scheduler scheduler;
        ManualMillisecondClock clock;
        FrameBudget budget(clock);
        std::vector<int> slices;
        scheduler.BeginFrame(0.0);
        auto handle = scheduler.Start(Pass(budget, clock, c.unitMs, c.every, slices));
        for (int frame = 1; frame < 40 && handle.IsRunning(); ++frame)
        {
            scheduler.AfterUpdate();
            clock.Advance(c.restOfFrameMs);
            scheduler.AfterRender();
            scheduler.BeginFrame(static_cast<double>(frame));
        }
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(slices, c.expected) << c.unitMs << " " << c.every << " " << c.restOfFrameMs;
    }
}

TEST(FrameBudget, NextSliceTakesTheTimeReadBeforeTheWaitAsTheNewReference)
{
    Scheduler scheduler;
    ManualMillisecondClock clock;
    FrameBudget budget(clock);
    clock.Set(200);
    auto pass = [](FrameBudget& b) -> Task<void> { co_await b.NextSlice(); };
    scheduler.BeginFrame(0.0);
    scheduler.Start(pass(budget));
    clock.Set(900); // the rest of the frame
    scheduler.AfterUpdate();
    scheduler.AfterRender();
    EXPECT_EQ(budget.ReferenceMilliseconds(), 200);
    EXPECT_EQ(budget.WaitCount(), 1);
}

} // namespace
} // namespace korveld::engine
