/*
 * Owns the root frames of started chains and frees them on cancellation. Adopt files a root under
 * an id, which TaskHandle::Cancel passes back through the chain's life. Cancel and CancelAll take
 * a root off the list before Kill ends it.
 */
#include "engine/async/TaskScope.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Assert.h"

namespace korveld::engine
{

bool TaskHandle::IsRunning() const
{
    // A suspended chain also counts as running.
    const auto& life = mLife;
    return life != nullptr && life->alive && !life->finished;
}

bool TaskHandle::Failed() const
{
    const auto& life = mLife;
    return life != nullptr && life->failed;
}

void TaskHandle::Cancel()
{
    const auto& life = mLife;
    if (life != nullptr && life->alive && life->scope != nullptr)
    {
        life->scope->Cancel(life->rootId);
    }
}

TaskScope::~TaskScope()
{
    // Must precede unregistering, because Kill needs mScheduler for chains still on the stack.
    CancelAll();
    if (mScheduler != nullptr)
    {
        mScheduler->UnregisterScope(*this);
        mScheduler = nullptr;
    }
}

std::uint64_t TaskScope::Adopt(Scheduler& scheduler, std::coroutine_handle<> root,
                               std::shared_ptr<detail::TaskLife> life)
{
    if (mScheduler == nullptr)
    {
        mScheduler = &scheduler;
        scheduler.RegisterScope(*this);
    }
    KV_ASSERT(mScheduler == &scheduler, "a TaskScope serves one scheduler");
    const std::uint64_t id = mNextId++;
    life->scope = this;
    life->rootId = id;
    mRoots.push_back(Root{id, root, std::move(life)});
    return id;
}

void TaskScope::Cancel(std::uint64_t rootId)
{
    for (auto it = mRoots.begin(); it != mRoots.end(); ++it)
    {
        if (it->id == rootId)
        {
            // Hooks and frame destructors can change mRoots, so the entry leaves the list before
            // Kill and the iterator isn't used afterwards.
            Root root = std::move(*it);
            mRoots.erase(it);
            Kill(root);
            return;
        }
    }
}

void TaskScope::CancelAll()
{
    // Killing a root runs destructors inside its frames, which may start or cancel tasks of this scope.
    while (!mRoots.empty())
    {
        Root root = std::move(mRoots.back());
        mRoots.pop_back();
        Kill(root);
    }
}

void TaskScope::DetachScheduler()
{
    CancelAll();
    mScheduler = nullptr;
}

void TaskScope::Kill(Root& root)
{
    detail::TaskLife& life = *root.life;
    // Cleared before the hooks run, so a semaphore being released skips waiters of this same
    // chain. The null scope turns a repeated TaskHandle::Cancel into a no-op.
    life.alive = false;
    life.scope = nullptr;
    // Hooks first (they give back locks the chain holds), then the frames.
    auto hooks = std::move(life.cancelHooks);
    life.cancelHooks.clear();
    for (auto& hook : hooks)
    {
        if (hook.second)
        {
            hook.second();
        }
    }
    // A task cancelling its own chain arrives here with running at 1 or more; destroying the frame
    // now would free code still executing. Otherwise destroying the root also frees awaited
    // children, whose Task objects live in its frames.
    if (life.running > 0 && mScheduler != nullptr)
    {
        mScheduler->DeferDestroy(root.frame, root.life);
    }
    else
    {
        root.frame.destroy();
    }
}

} // namespace korveld::engine
