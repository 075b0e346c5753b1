#pragma once

#include "engine/async/Task.h"
#include "engine/async/TaskScope.h"

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korveld::engine
{

/// Resumes the tasks of one frame loop, on the main thread only.
///
/// The loop calls three hooks per frame, in this order:
///   1. BeginFrame(realtimeSeconds)  at the start of the frame (before input and fixed steps);
///   2. AfterUpdate()                after every Update: runs work posted by worker threads, then resumes tasks
///                                   whose Delay has elapsed, whose WaitUntil predicate holds (polled once per
///                                   frame), and tasks waiting for the next frame;
///   3. AfterRender()                after rendering: resumes tasks waiting for the end of the frame.
/// Deferred destroys follow AfterRender in the loop.
///
/// A task awaiting NextFrame() during frame N (in Update, LateUpdate, rendering or an earlier resumption) resumes in
/// AfterUpdate of frame N + 1. A task awaiting EndOfFrame() before AfterRender of frame N resumes in that call; one
/// awaiting it during that call resumes at the end of frame N + 1. Delay(s) and WaitUntil never resume in the frame
/// they were awaited in.
///
/// Besides the phases, a task also resumes when something it awaits completes on the main thread (a child task, a
/// Semaphore released, an AsyncOperation completed): the resumption goes through the ready queue, which is drained
/// at once when no task is running, or after the running task suspends.
class Scheduler
{
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // ---- Frame hooks (called by the frame loop) ----

    /// Starts frame number FrameIndex() + 1. `realtimeSeconds` is the real (unscaled, never paused) time since
    /// start-up of this frame; Delay deadlines are measured against it.
    void BeginFrame(double realtimeSeconds);
    /// After Update: posted work, then Delay, WaitUntil and NextFrame waiters (see class comment).
    void AfterUpdate();
    /// After rendering: EndOfFrame waiters.
    void AfterRender();

    // ---- Starting tasks ----

    /// Starts `task` owned by the scheduler's own scope (alive until it ends or the scheduler dies). The body runs
    /// at once up to its first suspension. Answers a handle to query or cancel the task.
    template <class T> TaskHandle Start(Task<T> task) { return Start(std::move(task), mOwnScope); }

    /// Starts `task` owned by `scope` (typically a member of the component that started it, so destroying the
    /// component cancels the task). A scope is bound to the first scheduler that starts a task in it.
    template <class T> TaskHandle Start(Task<T> task, TaskScope& scope)
    {
        auto handle = task.Release();
        if (!handle)
        {
            return TaskHandle{};
        }
        auto life = std::make_shared<detail::TaskLife>();
        handle.promise().mScheduler = this;
        handle.promise().mLife = life;
        const std::uint64_t rootId = scope.Adopt(*this, handle, life);
        (void)rootId;
        RunNow(detail::Resumption{handle, life});
        return TaskHandle{life};
    }

    /// Queues `work` to run on the main thread in the next AfterUpdate. Safe to call from any thread; this is how
    /// workers doing blocking I/O hand back results (typically by completing an AsyncOperation inside `work`).
    /// Workers must be stopped before the scheduler is destroyed; work still queued then is dropped unrun.
    void Post(std::function<void()> work);

    // ---- Queries ----

    /// Number of BeginFrame calls so far.
    std::uint64_t FrameIndex() const { return mFrame; }
    /// Real time passed to the latest BeginFrame, in seconds.
    double RealtimeSeconds() const { return mRealtime; }
    /// Frames currently waiting in a phase list (NextFrame, EndOfFrame, Delay, WaitUntil), cancelled ones included
    /// until the next poll drops them.
    std::size_t WaitingCount() const;
    /// Tasks owned by the scheduler's own scope.
    TaskScope& OwnScope() { return mOwnScope; }

    // ---- Used by awaitables and scopes (not by game code) ----

    /// Resumes `r` through the ready queue: at once when no task is running, else after the running one suspends.
    void Wake(detail::Resumption r);
    void AddNextFrame(detail::Resumption r);
    void AddEndOfFrame(detail::Resumption r);
    void AddDelay(detail::Resumption r, double realSeconds);
    void AddWaitUntil(detail::Resumption r, std::function<bool()> predicate);
    /// The root of a chain returned or a task of it failed: its frames are freed once nothing of it runs.
    void OnRootFinished(const std::shared_ptr<detail::TaskLife>& life);
    /// A scope cancels a chain that is on the stack right now: its frames are freed when it suspends.
    void DeferDestroy(std::coroutine_handle<> root, std::shared_ptr<detail::TaskLife> life);
    void RegisterScope(TaskScope& scope);
    void UnregisterScope(TaskScope& scope);

private:
    struct FrameWaiter
    {
        detail::Resumption resumption;
        std::uint64_t frame = 0;
    };
    struct DelayWaiter
    {
        detail::Resumption resumption;
        std::uint64_t frame = 0;
        double deadline = 0.0;
    };
    struct PredicateWaiter
    {
        detail::Resumption resumption;
        std::uint64_t frame = 0;
        std::function<bool()> predicate;
    };
    struct DeferredFrame
    {
        std::coroutine_handle<> root;
        std::shared_ptr<detail::TaskLife> life;
    };

    void RunNow(detail::Resumption r);
    void Resume(detail::Resumption& r);
    void Drain();
    void DrainPosted();
    void ReleaseEnded();

    std::uint64_t mFrame = 0;
    double mRealtime = 0.0;
    bool mDraining = false;
    int mRunningDepth = 0;
    std::deque<detail::Resumption> mReady;
    std::vector<FrameWaiter> mNextFrame;
    std::vector<detail::Resumption> mEndOfFrame;
    std::vector<DelayWaiter> mDelays;
    std::vector<PredicateWaiter> mPredicates;
    std::vector<std::shared_ptr<detail::TaskLife>> mFinished;
    std::vector<DeferredFrame> mDeferred;
    std::vector<TaskScope*> mScopes;

    std::mutex mPostedMutex;
    std::vector<std::function<void()>> mPosted;

    // Declared last: destroyed first, while the lists above still exist.
    TaskScope mOwnScope;
};

/// Awaitable: resumes in AfterUpdate of the next frame.
struct NextFrameAwaiter
{
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
    {
        self.promise().mScheduler->AddNextFrame(self.promise().MakeResumption(self));
    }
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in AfterRender of this frame (or the next one when awaited during AfterRender).
struct EndOfFrameAwaiter
{
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
    {
        self.promise().mScheduler->AddEndOfFrame(self.promise().MakeResumption(self));
    }
    void await_resume() const noexcept {}
};

/// Awaitable: resumes in the first AfterUpdate of a later frame whose real time is at least the awaiting frame's
/// real time plus `realSeconds` (unaffected by the time scale).
struct DelayAwaiter
{
    double mSeconds = 0.0;
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
    {
        self.promise().mScheduler->AddDelay(self.promise().MakeResumption(self), mSeconds);
    }
    void await_resume() const noexcept {}
};

/// Awaitable: continues at once when the predicate already holds; otherwise the predicate is polled once per later
/// frame in AfterUpdate and the task resumes in the first poll that answers true. The predicate is never called after
/// the task was cancelled.
struct WaitUntilAwaiter
{
    std::function<bool()> mPredicate;
    bool await_ready() const { return !mPredicate || mPredicate(); }
    template <detail::TaskPromise Promise> void await_suspend(std::coroutine_handle<Promise> self)
    {
        self.promise().mScheduler->AddWaitUntil(self.promise().MakeResumption(self), std::move(mPredicate));
    }
    void await_resume() const noexcept {}
};

/// `co_await NextFrame();` — see NextFrameAwaiter.
inline NextFrameAwaiter NextFrame() noexcept
{
    return {};
}
/// `co_await EndOfFrame();` — see EndOfFrameAwaiter.
inline EndOfFrameAwaiter EndOfFrame() noexcept
{
    return {};
}
/// `co_await Delay(1.5);` — real seconds, see DelayAwaiter.
inline DelayAwaiter Delay(double realSeconds) noexcept
{
    return DelayAwaiter{realSeconds};
}
/// `co_await WaitUntil([&] { return done; });` — see WaitUntilAwaiter.
inline WaitUntilAwaiter WaitUntil(std::function<bool()> predicate)
{
    return WaitUntilAwaiter{std::move(predicate)};
}

} // namespace korveld::engine
