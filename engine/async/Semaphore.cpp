/*
 * Moves the semaphore's single slot from one task chain to the next. Grant records the holder and
 * adds a cancel hook to its life; ReleaseState drops that hook and grants the slot to the next
 * live waiter. A cancelled holder re-enters ReleaseState through the hook.
 */
#include "engine/async/Semaphore.h"

#include "engine/async/Scheduler.h"

namespace korveld::engine
{

void Semaphore::Grant(const std::shared_ptr<State>& state, const std::shared_ptr<detail::TaskLife>& life)
{
    state->taken = true;
    state->owner = life;
    state->ownerHook = 0;
    if (!life)
    {
        return;
    }
    std::weak_ptr<State> weakState = state;
    const detail::TaskLife* holder = life.get();
    // The weak reference keeps a long-lived chain from extending the semaphore's life, and
    // `holder` is only compared, never dereferenced.
    state->ownerHook = life->AddCancelHook(
        [weakState, holder]
        {
            auto locked = weakState.lock();
            if (locked != nullptr && locked->taken && locked->owner.lock().get() == holder)
            {
                ReleaseState(locked);
            }
        });
}

void Semaphore::ReleaseState(const std::shared_ptr<State>& state)
{
    if (!state->taken)
    {
        return;
    }
    if (auto owner = state->owner.lock())
    {
        // During cancellation Kill has already moved the hooks out, so this finds nothing and
        // leaves the running hook intact.
        owner->RemoveCancelHook(state->ownerHook);
    }
    state->owner.reset();
    state->ownerHook = 0;
    state->taken = false;
    while (!state->waiters.empty())
    {
        Waiter waiter = std::move(state->waiters.front());
        state->waiters.pop_front();
        if (!waiter.resumption.IsAlive() || waiter.scheduler == nullptr)
        {
            continue; // cancelled while queued
        }
        // Handing over keeps the slot taken, so nobody can slip in between this release and the resumption.
        Grant(state, waiter.resumption.life);
        // Wake can run the waiter at once, so the slot must already be recorded as its own.
        waiter.scheduler->Wake(std::move(waiter.resumption));
        return;
    }
}

} // namespace korveld::engine
