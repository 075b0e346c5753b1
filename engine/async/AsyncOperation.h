#pragma once

#include "engine/async/Scheduler.h"
#include "engine/async/Task.h"
#include "engine/core/Assert.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace korveld::engine
{

namespace detail
{

struct OperationWaiter
{
    Resumption resumption;
    Scheduler* scheduler = nullptr;
};

template <class T> struct OperationState
{
    bool done = false;
    float progress = 0.0f;
    std::optional<T> result;
    std::vector<OperationWaiter> waiters;
};

template <> struct OperationState<void>
{
    bool done = false;
    float progress = 0.0f;
    std::vector<OperationWaiter> waiters;
};

} // namespace detail

/// An engine operation that finishes later (bundle or scene load, download, HTTP request): the owner reports
/// progress and completes it; tasks await it; anyone may poll it.
///
/// The object is a shared handle: copies see the same operation. Main thread only; a worker thread completes an
/// operation by posting the completion to the loop (`scheduler.Post([op, value] { op.Complete(value); })`).
///
/// `co_await op` continues at once when the operation is already done; otherwise the task resumes through the
/// scheduler's ready queue when Complete is called. It answers the result (a copy, so several tasks may await one
/// operation). Failures are part of T (a `Result<...>` or a reply record), never exceptions.
template <class T> class AsyncOperation
{
public:
    AsyncOperation() : mState(std::make_shared<detail::OperationState<T>>()) {}

    /// True once Complete was called.
    bool IsDone() const { return mState->done; }
    /// Progress 0..1 as last reported by the owner; 1 once done.
    float Progress() const { return mState->progress; }

    /// The result; only valid once IsDone().
    template <class U = T>
    requires(!std::is_void_v<U>) const U& GetResult() const
    {
        KV_ASSERT(mState->done && mState->result.has_value(), "result of an operation that is not done");
        return *mState->result;
    }

    /// Owner: reports progress, clamped to 0..1. Ignored once done.
    void SetProgress(float progress)
    {
        if (!mState->done)
        {
            mState->progress = std::clamp(progress, 0.0f, 1.0f);
        }
    }

    /// Owner: finishes the operation with its result and resumes the waiting tasks. A second call is ignored
    /// (the first result stands).
    template <class U = T>
    requires(!std::is_void_v<U>) void Complete(U result)
    {
        if (mState->done)
        {
            return;
        }
        mState->result.emplace(std::move(result));
        Finish();
    }

    /// Owner: finishes an operation without a result value.
    template <class U = T>
    requires std::is_void_v<U>
    void Complete()
    {
        if (mState->done)
        {
            return;
        }
        Finish();
    }

    struct Awaiter
    {
        std::shared_ptr<detail::OperationState<T>> mState;

        bool await_ready() const noexcept { return mState->done; }
        template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
        {
            mState->waiters.push_back(
                detail::OperationWaiter{self.promise().MakeResumption(self), self.promise().mScheduler});
        }
        auto await_resume() const
        {
            if constexpr (!std::is_void_v<T>)
            {
                return T(*mState->result);
            }
        }
    };

    Awaiter operator co_await() const { return Awaiter{mState}; }

private:
    void Finish()
    {
        mState->done = true;
        mState->progress = 1.0f;
        // Keep the state alive while waking: a resumed task may drop the last other copy of this operation.
        auto state = mState;
        std::vector<detail::OperationWaiter> waiters;
        waiters.swap(state->waiters);
        for (auto& waiter : waiters)
        {
            if (waiter.resumption.IsAlive() && waiter.scheduler != nullptr)
            {
                waiter.scheduler->Wake(std::move(waiter.resumption));
            }
        }
    }

    std::shared_ptr<detail::OperationState<T>> mState;
};

} // namespace korveld::engine
