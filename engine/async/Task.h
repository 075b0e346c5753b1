#pragma once

#include "engine/core/Assert.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace korveld::engine
{

class Scheduler;
class TaskScope;

namespace detail
{

/// Shared state of one task chain: a root task started on a scheduler plus every task it awaits, directly or
/// through other tasks. Every queued resumption keeps a reference to it, so a chain that was cancelled (its frames
/// already freed) is recognised and never resumed.
struct TaskLife
{
    /// False once the chain was cancelled or released; its coroutine frames are gone or about to go.
    bool alive = true;
    /// True once the root returned or a task of the chain failed with an exception.
    bool finished = false;
    /// True when a task of the chain ended with an unhandled exception.
    bool failed = false;
    /// Nesting depth of resumptions of this chain currently on the stack; frames are destroyed only at 0.
    int running = 0;
    /// Scope owning the root frame (null after release).
    TaskScope* scope = nullptr;
    /// Identifier of the root inside its scope.
    std::uint64_t rootId = 0;
    /// Run once when the chain is cancelled, before its frames are freed (used to give back held locks).
    std::vector<std::pair<std::uint64_t, std::function<void()>>> cancelHooks;
    std::uint64_t nextHookId = 1;

    /// Registers a hook run on cancellation; answers an id for RemoveCancelHook.
    std::uint64_t AddCancelHook(std::function<void()> hook)
    {
        const std::uint64_t id = nextHookId++;
        cancelHooks.emplace_back(id, std::move(hook));
        return id;
    }
    void RemoveCancelHook(std::uint64_t id)
    {
        for (auto it = cancelHooks.begin(); it != cancelHooks.end(); ++it)
        {
            if (it->first == id)
            {
                cancelHooks.erase(it);
                return;
            }
        }
    }
};

/// One coroutine frame to resume, with the life of its chain.
struct Resumption
{
    std::coroutine_handle<> handle;
    std::shared_ptr<TaskLife> life;

    /// True while the frame may still be resumed.
    bool IsAlive() const { return life != nullptr && life->alive; }
};

/// Logs an exception that escaped a coroutine body (defined in Scheduler.cpp, where the logger is).
void ReportUnhandledException(std::exception_ptr error) noexcept;

/// State every task promise carries; awaitables read the scheduler and chain life from it.
struct PromiseBase
{
    Scheduler* mScheduler = nullptr;
    std::shared_ptr<TaskLife> mLife;
    /// The task awaiting this one, or null for a root.
    std::coroutine_handle<> mContinuation;
    bool mFailed = false;

    /// Tasks are lazy: the body starts when the task is started on a scheduler or awaited.
    std::suspend_always initial_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept
    {
        mFailed = true;
        ReportUnhandledException(std::current_exception());
    }

    /// Current resumption of this frame (used by awaitables to queue it).
    Resumption MakeResumption(std::coroutine_handle<> self) const { return Resumption{self, mLife}; }
};

/// Called when a task body ends (return or failure). Hands the awaiting task to the scheduler's ready queue
/// (never resumed recursively from here), or reports the end of the root.
void OnTaskFinished(PromiseBase& promise) noexcept;

struct FinalAwaiter
{
    bool await_ready() const noexcept { return false; }
    template <class Promise> void await_suspend(std::coroutine_handle<Promise> self) noexcept
    {
        OnTaskFinished(self.promise());
    }
    void await_resume() const noexcept {}
};

template <class Promise>
concept TaskPromise = std::is_base_of_v<PromiseBase, Promise>;

} // namespace detail

template <class T = void> class Task;

namespace detail
{

template <class T> struct TaskPromiseT : PromiseBase
{
    std::optional<T> mResult;

    Task<T> get_return_object() noexcept;
    FinalAwaiter final_suspend() noexcept { return {}; }
    template <class U>
    requires std::is_convertible_v<U&&, T>
    void return_value(U&& value) { mResult.emplace(std::forward<U>(value)); }
};

template <> struct TaskPromiseT<void> : PromiseBase
{
    Task<void> get_return_object() noexcept;
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
};

/// Awaiter of a child task: starts the child (symmetric transfer) in the awaiting chain. The child hands its
/// awaiter back through the scheduler's ready queue when it finishes.
template <class T> struct TaskAwaiter
{
    std::coroutine_handle<TaskPromiseT<T>> mChild;

    bool await_ready() const noexcept { return !mChild || mChild.done(); }

    template <TaskPromise Promise> std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> parent) noexcept
    {
        auto& child = mChild.promise();
        KV_ASSERT(!child.mContinuation, "a task can be awaited only once");
        child.mScheduler = parent.promise().mScheduler;
        child.mLife = parent.promise().mLife;
        child.mContinuation = parent;
        return mChild;
    }

    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
        {
            KV_ASSERT(mChild && mChild.promise().mResult.has_value(), "awaited task ended without a result");
            return std::move(*mChild.promise().mResult);
        }
    }
};

} // namespace detail

/// A C++20 coroutine returning T, resumed only by the frame loop's Scheduler on the main thread.
///
/// Lazy: the body does not run until the task is started with Scheduler::Start (it then runs at once up to its
/// first suspension) or awaited by another task (it then runs at once inside the awaiting chain). A task that is
/// neither started nor awaited is destroyed unrun with its Task object.
///
/// Awaiting a task (`T value = co_await Child();`) suspends the awaiter until the child returns; the awaiter is then
/// resumed by the scheduler's ready queue, in the same frame phase, never recursively, so long chains of tasks that
/// finish at once do not grow the stack.
///
/// An exception escaping a body is logged as an error and ends the whole chain (the awaiting tasks are not resumed;
/// their frames are freed). Failures that callers should handle are values (`Result<T>`), not exceptions.
///
/// Ownership: the Task object owns its coroutine frame. Scheduler::Start moves it into a TaskScope; destroying
/// the scope frees the frames of its chains, which are never resumed afterwards.
///
/// Coroutine lambdas must not capture by reference anything that dies before the task ends; prefer plain member
/// functions taking parameters by value.
template <class T> class [[nodiscard]] Task
{
public:
    using promise_type = detail::TaskPromiseT<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    explicit Task(Handle handle) noexcept : mHandle(handle) {}
    Task(Task&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    /// True while this object owns a coroutine frame.
    bool IsValid() const noexcept { return static_cast<bool>(mHandle); }
    /// True once the body has returned.
    bool IsDone() const noexcept { return mHandle && mHandle.done(); }

    /// Awaits the task from another task (see class comment).
    detail::TaskAwaiter<T> operator co_await() && noexcept { return detail::TaskAwaiter<T>{mHandle}; }
    detail::TaskAwaiter<T> operator co_await() & noexcept { return detail::TaskAwaiter<T>{mHandle}; }

    /// Gives up ownership of the frame (used by Scheduler::Start).
    Handle Release() noexcept { return std::exchange(mHandle, {}); }

private:
    void Reset() noexcept
    {
        if (mHandle)
        {
            mHandle.destroy();
            mHandle = {};
        }
    }

    Handle mHandle;
};

namespace detail
{

template <class T> Task<T> TaskPromiseT<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<TaskPromiseT<T>>::from_promise(*this));
}

inline Task<void> TaskPromiseT<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<TaskPromiseT<void>>::from_promise(*this));
}

} // namespace detail

} // namespace korveld::engine
