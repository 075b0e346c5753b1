/*
 * Checks that the frames of cancelled, finished and failed coroutines are freed once and that no
 * cancelled task runs on. Each coroutine keeps a FrameSentinel, whose destructor counts freed
 * frames, and raises a second counter after its wait, so the tests can tell a task that was freed
 * from one that resumed. The tests end tasks by destroying or cancelling their scope, by
 * cancelling from within the task, by destroying the scheduler and by an exception, then drive
 * more frames or fire the awaited event to look for late resumes.
 */
#include "engine/async/TaskScope.h"

#include "engine/async/AsyncOperation.h"
#include "engine/async/Scheduler.h"
#include "engine/async/Semaphore.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korveld::engine
{
namespace
{

/// Lives in a coroutine frame; counts its destruction, so a test sees the frame freed.
struct FrameSentinel
{
    int* destroyed;
    explicit FrameSentinel(int* counter) : destroyed(counter) {}
    // A copy would add to the counter a second time for the same coroutine frame.
    FrameSentinel(const FrameSentinel&) = delete;
    ~FrameSentinel() { ++*destroyed; }
};

enum class Wait
{
    NextFrame,
    EndOfFrame,
    Delay,
    WaitUntil,
    Operation,
    Semaphore,
    Child
};

// Holds what the waiters wait on besides the clock and the frames. Tasks take it by reference, so
// it must stay alive as long as one of them can still use it.
struct Waits
{
    AsyncOperation<int> operation;
    Semaphore semaphore;
    int predicateCalls = 0;
};

Task<void> WaitingChild(int* destroyed)
{
    FrameSentinel sentinel(destroyed);
    co_await NextFrame();
}

Task<void> Waiter(Wait wait, Waits& waits, int* destroyed, int* resumed)
{
    FrameSentinel sentinel(destroyed);
    switch (wait)
    {
    case Wait::NextFrame:
        co_await NextFrame();
        break;
    case Wait::EndOfFrame:
        co_await EndOfFrame();
        break;
    case Wait::Delay:
        co_await Delay(0.1);
        break;
    case Wait::WaitUntil:
        // The first call gives 1 > 1, which is false, so the task really suspends; a second call
        // would give 2 > 1 and let it go on.
        co_await WaitUntil([&waits] { return ++waits.predicateCalls > 1; });
        break;
    case Wait::Operation:
        co_await waits.operation;
        break;
    case Wait::Semaphore:
        co_await waits.semaphore.Acquire();
        break;
    case Wait::Child:
        // The child has a sentinel on the same counter, so freeing this chain counts two frames
        // instead of one.
        co_await WaitingChild(destroyed);
        break;
    }
    ++*resumed;
}

// Holds the slot over four frame waits: long enough that the tested waiter is cancelled while
// still queued, short enough that the release falls within the frames the test runs.
Task<void> HoldSemaphore(Semaphore& semaphore)
{
    co_await semaphore.Acquire();
    co_await NextFrame();
    co_await NextFrame();
    co_await NextFrame();
    co_await NextFrame();
    semaphore.Release();
}

void RunFrame(Scheduler& scheduler, double realtime)
{
    scheduler.BeginFrame(realtime);
    scheduler.AfterUpdate();
    scheduler.AfterRender();
}

TEST(TaskScope, DestroyingTheScopeFreesSuspendedFramesAndNothingResumesAfterwards)
{
    const Wait kinds[] = {Wait::NextFrame, Wait::EndOfFrame, Wait::Delay, Wait::WaitUntil,
                          Wait::Operation, Wait::Semaphore,  Wait::Child};
    for (Wait wait : kinds)
    {
        SCOPED_TRACE(static_cast<int>(wait));
        Scheduler scheduler;
        Waits waits;
        TaskScope holderScope;
        scheduler.Start(HoldSemaphore(waits.semaphore), holderScope); // makes the Semaphore case wait
        int destroyed = 0;
        int resumed = 0;
        scheduler.BeginFrame(0.0);
        {
            // Kept on the heap so that the test picks the moment of destruction, while the handle
            // lives on and can still be asked for its state.
            auto scope = std::make_unique<TaskScope>();
            auto handle = scheduler.Start(Waiter(wait, waits, &destroyed, &resumed), *scope);
            EXPECT_TRUE(handle.IsRunning());
            EXPECT_EQ(scope->Count(), 1u);
            scope.reset();
            EXPECT_FALSE(handle.IsRunning());
        }
        const int expectedDestroyed = wait == Wait::Child ? 2 : 1;
        EXPECT_EQ(destroyed, expectedDestroyed);
        const int callsAtCancel = waits.predicateCalls;

        scheduler.AfterUpdate();
        scheduler.AfterRender();
        // Fires the event the cancelled task was waiting for; reaching its freed frame here would
        // be a use after free.
        waits.operation.Complete(1);
        // The frame number is also the time in seconds, so these frames lie well past the 0.1 s
        // delay and would wake a delay that was still registered.
        for (int frame = 2; frame < 8; ++frame)
        {
            RunFrame(scheduler, frame);
        }
        EXPECT_EQ(resumed, 0);
        EXPECT_EQ(destroyed, expectedDestroyed);
        EXPECT_EQ(waits.predicateCalls, callsAtCancel); // a dead task's predicate may refer to a dead owner
        EXPECT_FALSE(waits.semaphore.IsTaken());        // the holder released; the cancelled waiter was skipped
        EXPECT_EQ(scheduler.WaitingCount(), 0u);
    }
}

TEST(TaskScope, ATaskCancellingItselfIsFreedWhenItSuspends)
{
    Scheduler scheduler;
    int destroyed = 0;
    int resumed = 0;
    TaskScope scope;
    TaskHandle handle;
    // The body waits once before it uses the handle, because the handle variable is assigned only
    // when Start has returned, after the first part of the body has run.
    auto body = [](TaskHandle* self, int* destroyedCount, int* resumedCount) -> Task<void>
    {
        FrameSentinel sentinel(destroyedCount);
        co_await NextFrame();
        self->Cancel(); // e.g. the task destroyed its own component
        EXPECT_EQ(*destroyedCount, 0) << "the running frame must not be freed under its own feet";
        // The cancelled frame is freed at this suspension, so the line after it is not reached.
        co_await NextFrame();
        ++*resumedCount;
    };
    handle = scheduler.Start(body(&handle, &destroyed, &resumed), scope);
    RunFrame(scheduler, 0.0);
    RunFrame(scheduler, 1.0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle.IsRunning());
    RunFrame(scheduler, 2.0);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(scope.Count(), 0u);
}

TEST(TaskScope, FinishedTasksLeaveTheScopeAndCancelAllStopsTheRest)
{
    Scheduler scheduler;
    TaskScope scope;
    int destroyed = 0;
    int resumed = 0;
    Waits waits;
    auto quick = scheduler.Start(Waiter(Wait::NextFrame, waits, &destroyed, &resumed), scope);
    auto slow = scheduler.Start(Waiter(Wait::Operation, waits, &destroyed, &resumed), scope);
    RunFrame(scheduler, 0.0);
    RunFrame(scheduler, 1.0);
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(quick.IsRunning());
    EXPECT_TRUE(slow.IsRunning());
    EXPECT_EQ(scope.Count(), 1u);
    scope.CancelAll();
    // One frame was freed when the quick task finished, the other by CancelAll.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scope.Count(), 0u);
    waits.operation.Complete(3);
    EXPECT_EQ(resumed, 1);
}

TEST(TaskScope, SchedulerDyingFirstCancelsTheTasksOfScopesThatOutliveIt)
{
    TaskScope scope;
    int destroyed = 0;
    int resumed = 0;
    // Declared outside the block so that it outlives the scheduler, as the waiters refer to it.
    Waits waits;
    {
        Scheduler scheduler;
        scheduler.Start(Waiter(Wait::NextFrame, waits, &destroyed, &resumed), scope);
        scheduler.Start(Waiter(Wait::EndOfFrame, waits, &destroyed, &resumed)); // its own scope
    }
    EXPECT_EQ(destroyed, 2);
    // The scope has already given up its task here, so nothing is left for its own destructor to
    // cancel.
    EXPECT_EQ(scope.Count(), 0u);
}

Task<void> Throws(int* destroyed)
{
    FrameSentinel sentinel(destroyed);
    // Suspends first, so the exception is thrown while the scheduler resumes the task, not inside
    // Start.
    co_await NextFrame();
    throw std::runtime_error("boom");
}

Task<void> AwaitsThrowing(int* destroyed, int* resumed)
{
    FrameSentinel sentinel(destroyed);
    // The child's exception comes out of this await and ends the parent too, so the counter below
    // stays at 0.
    co_await Throws(destroyed);
    ++*resumed;
}

TEST(TaskScope, AnExceptionEndsTheWholeChainAndFreesItsFrames)
{
    LogCapture log;
    Scheduler scheduler;
    int destroyed = 0;
    int resumed = 0;
    auto handle = scheduler.Start(AwaitsThrowing(&destroyed, &resumed));
    RunFrame(scheduler, 0.0);
    RunFrame(scheduler, 1.0);
    // The exception does not leave the frame hooks: it shows only in the handle's state and in the
    // error line of the log.
    EXPECT_TRUE(handle.Failed());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scheduler.OwnScope().Count(), 0u);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Task ended by an unhandled exception: boom"));
}

} // namespace
} // namespace korveld::engine
