#include "engine/async/Scheduler.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <exception>
#include <string>

namespace korveld::engine
{

namespace detail
{

void ReportUnhandledException(std::exception_ptr error) noexcept
{
    std::string what = "unknown exception";
    try
    {
        if (error)
        {
            std::rethrow_exception(error);
        }
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }
    Log::Error("Task ended by an unhandled exception: " + what);
}

void OnTaskFinished(PromiseBase& promise) noexcept
{
    Scheduler* scheduler = promise.mScheduler;
    if (scheduler == nullptr || !promise.mLife)
    {
        return; // never started on a scheduler: nothing waits for it
    }
    if (promise.mFailed)
    {
        // The failure ends the whole chain: the awaiting tasks have no value to continue with.
        promise.mLife->failed = true;
        scheduler->OnRootFinished(promise.mLife);
        return;
    }
    if (promise.mContinuation)
    {
        scheduler->Wake(Resumption{promise.mContinuation, promise.mLife});
        return;
    }
    scheduler->OnRootFinished(promise.mLife);
}

} // namespace detail

Scheduler::Scheduler() = default;

Scheduler::~Scheduler()
{
    // Cancel every chain while the lists still exist; the scopes outlive us but must not call back.
    std::vector<TaskScope*> scopes = mScopes;
    for (TaskScope* scope : scopes)
    {
        scope->DetachScheduler();
    }
    mScopes.clear();
    for (DeferredFrame& deferred : mDeferred)
    {
        deferred.root.destroy();
    }
    mDeferred.clear();
}

void Scheduler::BeginFrame(double realtimeSeconds)
{
    ++mFrame;
    mRealtime = realtimeSeconds;
}

void Scheduler::AfterUpdate()
{
    DrainPosted();

    // Swap each list out first: tasks that suspend again while we resume go to the fresh list and are looked at
    // in a later frame, never twice in this one.
    {
        std::vector<DelayWaiter> delays;
        delays.swap(mDelays);
        for (DelayWaiter& waiter : delays)
        {
            if (!waiter.resumption.IsAlive())
            {
                continue;
            }
            if (waiter.frame < mFrame && mRealtime >= waiter.deadline)
            {
                Wake(std::move(waiter.resumption));
            }
            else
            {
                mDelays.push_back(std::move(waiter));
            }
        }
    }
    {
        std::vector<PredicateWaiter> predicates;
        predicates.swap(mPredicates);
        for (PredicateWaiter& waiter : predicates)
        {
            if (!waiter.resumption.IsAlive())
            {
                continue;
            }
            // The life is checked again right before the call: a task resumed earlier in this loop may have
            // cancelled this one, and its predicate may refer to the cancelled owner.
            if (waiter.frame < mFrame && waiter.predicate())
            {
                Wake(std::move(waiter.resumption));
            }
            else
            {
                mPredicates.push_back(std::move(waiter));
            }
        }
    }
    {
        std::vector<FrameWaiter> waiters;
        waiters.swap(mNextFrame);
        for (FrameWaiter& waiter : waiters)
        {
            if (!waiter.resumption.IsAlive())
            {
                continue;
            }
            if (waiter.frame < mFrame)
            {
                Wake(std::move(waiter.resumption));
            }
            else
            {
                mNextFrame.push_back(std::move(waiter));
            }
        }
    }
}

void Scheduler::AfterRender()
{
    std::vector<detail::Resumption> waiters;
    waiters.swap(mEndOfFrame);
    for (detail::Resumption& waiter : waiters)
    {
        if (waiter.IsAlive())
        {
            Wake(std::move(waiter));
        }
    }
}

void Scheduler::Post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(mPostedMutex);
    mPosted.push_back(std::move(work));
}

void Scheduler::DrainPosted()
{
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        posted.swap(mPosted);
    }
    for (auto& work : posted)
    {
        if (work)
        {
            work();
        }
    }
}

std::size_t Scheduler::WaitingCount() const
{
    return mNextFrame.size() + mEndOfFrame.size() + mDelays.size() + mPredicates.size();
}

void Scheduler::Wake(detail::Resumption r)
{
    mReady.push_back(std::move(r));
    if (!mDraining && mRunningDepth == 0)
    {
        Drain();
    }
}

void Scheduler::AddNextFrame(detail::Resumption r)
{
    mNextFrame.push_back(FrameWaiter{std::move(r), mFrame});
}

void Scheduler::AddEndOfFrame(detail::Resumption r)
{
    mEndOfFrame.push_back(std::move(r));
}

void Scheduler::AddDelay(detail::Resumption r, double realSeconds)
{
    mDelays.push_back(DelayWaiter{std::move(r), mFrame, mRealtime + realSeconds});
}

void Scheduler::AddWaitUntil(detail::Resumption r, std::function<bool()> predicate)
{
    mPredicates.push_back(PredicateWaiter{std::move(r), mFrame, std::move(predicate)});
}

void Scheduler::OnRootFinished(const std::shared_ptr<detail::TaskLife>& life)
{
    life->finished = true;
    mFinished.push_back(life);
}

void Scheduler::DeferDestroy(std::coroutine_handle<> root, std::shared_ptr<detail::TaskLife> life)
{
    mDeferred.push_back(DeferredFrame{root, std::move(life)});
}

void Scheduler::RegisterScope(TaskScope& scope)
{
    if (std::find(mScopes.begin(), mScopes.end(), &scope) == mScopes.end())
    {
        mScopes.push_back(&scope);
    }
}

void Scheduler::UnregisterScope(TaskScope& scope)
{
    mScopes.erase(std::remove(mScopes.begin(), mScopes.end(), &scope), mScopes.end());
}

void Scheduler::RunNow(detail::Resumption r)
{
    // A task started from inside another task runs at once up to its first suspension (nested, bounded by how
    // deeply Start calls nest); whatever it wakes waits in the ready queue for the outer drain.
    Resume(r);
    if (!mDraining && mRunningDepth == 0)
    {
        Drain();
    }
}

void Scheduler::Resume(detail::Resumption& r)
{
    if (!r.IsAlive())
    {
        return;
    }
    std::shared_ptr<detail::TaskLife> life = r.life;
    ++life->running;
    ++mRunningDepth;
    r.handle.resume();
    --mRunningDepth;
    --life->running;
    ReleaseEnded();
}

void Scheduler::Drain()
{
    mDraining = true;
    while (!mReady.empty())
    {
        detail::Resumption r = std::move(mReady.front());
        mReady.pop_front();
        Resume(r);
    }
    mDraining = false;
}

void Scheduler::ReleaseEnded()
{
    // Frames are destroyed only when no frame of their chain is on the stack.
    for (std::size_t i = 0; i < mDeferred.size();)
    {
        if (mDeferred[i].life->running == 0)
        {
            DeferredFrame deferred = std::move(mDeferred[i]);
            mDeferred.erase(mDeferred.begin() + static_cast<std::ptrdiff_t>(i));
            deferred.root.destroy();
        }
        else
        {
            ++i;
        }
    }
    for (std::size_t i = 0; i < mFinished.size();)
    {
        std::shared_ptr<detail::TaskLife> life = mFinished[i];
        if (life->running == 0)
        {
            mFinished.erase(mFinished.begin() + static_cast<std::ptrdiff_t>(i));
            if (life->alive && life->scope != nullptr)
            {
                life->scope->Cancel(life->rootId);
            }
        }
        else
        {
            ++i;
        }
    }
}

} // namespace korveld::engine
