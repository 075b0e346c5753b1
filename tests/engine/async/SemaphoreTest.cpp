/*
 * Checks that a semaphore with a single slot hands it on in arrival order and gets it back when
 * its holder ends or is cancelled. The coroutines acquire the slot, log their name with the frame
 * index and release it some frames later; the tests compare the log. The next waiter is resumed
 * inside the call that frees the slot, so several names can appear in the log within one frame.
 */
#include "engine/async/Semaphore.h"

#include "engine/async/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

void RunFrame(Scheduler& scheduler)
{
    // The old frame index serves as the time. No task here waits for a delay, so the value has no
    // effect on the results.
    scheduler.BeginFrame(static_cast<double>(scheduler.FrameIndex()));
    scheduler.AfterUpdate();
    scheduler.AfterRender();
}

/// Takes the slot, notes when it got it, holds it for `frames` frames, gives it back.
Task<void> Critical(Semaphore& semaphore, std::vector<std::string>& log, std::string name, int frames,
                    const Scheduler& scheduler)
{
    co_await semaphore.Acquire();
    log.push_back(name + "@" + std::to_string(scheduler.FrameIndex()));
    for (int i = 0; i < frames; ++i)
    {
        co_await NextFrame();
    }
    semaphore.Release();
}

TEST(Semaphore, ThreeWaitersGetTheSlotInArrivalOrderAndALateComerCannotOvertake)
{
    Scheduler scheduler;
    Semaphore semaphore;
    std::vector<std::string> log;
    scheduler.BeginFrame(0.0);
    scheduler.Start(Critical(semaphore, log, "holder", 1, scheduler));
    scheduler.Start(Critical(semaphore, log, "first", 0, scheduler));
    scheduler.Start(Critical(semaphore, log, "second", 2, scheduler));
    scheduler.Start(Critical(semaphore, log, "third", 0, scheduler));
    EXPECT_EQ(semaphore.WaitingCount(), 3u);
    scheduler.AfterUpdate();
    scheduler.AfterRender();

    // Frame 2: the holder releases; "first" gets the slot and gives it straight to "second" (which holds it for
    // two frames). A newcomer arriving now must queue behind "third".
    scheduler.BeginFrame(1.0);
    scheduler.AfterUpdate();
    scheduler.Start(Critical(semaphore, log, "late", 0, scheduler));
    scheduler.AfterRender();
    // Runs frames 3, 4 and 5. The task "second" took the slot in frame 2 and waits twice, so it
    // releases in frame 4, where "third" and then "late" each take the slot and free it at once.
    RunFrame(scheduler);
    RunFrame(scheduler);
    RunFrame(scheduler);
    EXPECT_EQ(log, (std::vector<std::string>{"holder@1", "first@2", "second@2", "third@4", "late@4"}));
    EXPECT_FALSE(semaphore.IsTaken());
    EXPECT_EQ(semaphore.WaitingCount(), 0u);
}

TEST(Semaphore, AHolderThatIsCancelledOrEndsWithoutReleasingGivesTheSlotBack)
{
    for (bool cancel : {true, false})
    {
        Scheduler scheduler;
        Semaphore semaphore;
        std::vector<std::string> log;
        TaskScope holderScope;
        // Acquires without ever calling Release. With the wait it is still suspended as the holder
        // when its scope is cancelled; without it, it ends inside Start, and "next" finds the slot
        // free.
        auto forgetful = [](Semaphore& s, bool wait) -> Task<void>
        {
            co_await s.Acquire();
            if (wait)
            {
                co_await NextFrame();
            }
        };
        scheduler.BeginFrame(0.0);
        scheduler.Start(forgetful(semaphore, cancel), holderScope);
        scheduler.Start(Critical(semaphore, log, "next", 0, scheduler));
        if (cancel)
        {
            EXPECT_TRUE(log.empty());
            holderScope.CancelAll();
        }
        EXPECT_EQ(log, std::vector<std::string>{"next@1"}) << cancel;
        // The task "next" holds for zero frames, so it has already released the slot again by now.
        EXPECT_FALSE(semaphore.IsTaken());
    }
}

TEST(Semaphore, ReleaseOfAFreeSlotKeepsTheCountAtOne)
{
    Scheduler scheduler;
    Semaphore semaphore;
    std::vector<std::string> log;
    semaphore.Release();
    semaphore.Release();
    scheduler.BeginFrame(0.0);
    scheduler.Start(Critical(semaphore, log, "a", 1, scheduler));
    scheduler.Start(Critical(semaphore, log, "b", 0, scheduler));
    EXPECT_EQ(log, std::vector<std::string>{"a@1"}); // a second slot would have let "b" in
}

} // namespace
} // namespace korveld::engine
