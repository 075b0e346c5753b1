#pragma once

#include "engine/async/Task.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace korveld::engine
{

/// A lock with one slot for tasks (initial count 1, maximum 1). Waiters get the slot in the order they asked.
///
///     co_await mLock.Acquire();   // suspends while another task holds the slot
///     ...
///     mLock.Release();
///
/// Release hands the slot straight to the oldest waiter still alive (it resumes through the scheduler's ready
/// queue), so a later Acquire cannot overtake it. When the holding task is cancelled or ends without releasing,
/// the slot is given back automatically, so a destroyed owner never blocks the others forever. Releasing a free
/// slot has no effect (the count never exceeds 1). Main thread only.
///
/// Copies share one slot. Tasks still waiting when the last copy goes away are not resumed (their scopes free them).
class Semaphore
{
    struct Waiter
    {
        detail::Resumption resumption;
        Scheduler* scheduler = nullptr;
    };
    struct State
    {
        bool taken = false;
        std::weak_ptr<detail::TaskLife> owner;
        std::uint64_t ownerHook = 0;
        std::deque<Waiter> waiters;
    };

public:
    Semaphore() : mState(std::make_shared<State>()) {}

    /// Awaitable taking the slot.
    struct AcquireAwaiter
    {
        std::shared_ptr<State> mState;

        // Never ready: taking the slot needs the awaiting chain, which only await_suspend sees.
        bool await_ready() const noexcept { return false; }
        template <detail::TaskPromise Promise> bool await_suspend(std::coroutine_handle<Promise> self)
        {
            auto& promise = self.promise();
            if (!mState->taken && mState->waiters.empty())
            {
                Grant(mState, promise.mLife);
                return false;
            }
            mState->waiters.push_back(Waiter{promise.MakeResumption(self), promise.mScheduler});
            return true;
        }
        void await_resume() const noexcept {}
    };

    /// `co_await sem.Acquire();` — continues at once when the slot is free, else waits in FIFO order.
    /// The caller holds the slot afterwards.
    [[nodiscard]] AcquireAwaiter Acquire() { return AcquireAwaiter{mState}; }

    /// Gives the slot to the oldest live waiter, or frees it.
    void Release() { ReleaseState(mState); }

    /// True while some task holds the slot.
    bool IsTaken() const { return mState->taken; }
    /// Number of tasks queued for the slot (cancelled ones included until the next Release skips them).
    std::size_t WaitingCount() const { return mState->waiters.size(); }

private:
    /// Marks the slot taken by `life` and arranges for it to be given back if that chain is cancelled or ends.
    static void Grant(const std::shared_ptr<State>& state, const std::shared_ptr<detail::TaskLife>& life);
    static void ReleaseState(const std::shared_ptr<State>& state);

    std::shared_ptr<State> mState;
};

} // namespace korveld::engine
