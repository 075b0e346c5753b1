/*
 * Keeps the listeners of four signals in one list and calls those of the matching kind. The On...
 * methods store through Add, which hands out the id; the signalling methods go through Raise.
 * Focus, pause and quit are remembered and raised only when they change, while low memory has no
 * state and is raised on every call. Nothing here locks.
 */
#include "engine/platform/ApplicationEvents.h"

#include <algorithm>

namespace korveld::engine
{

ApplicationEvents::SubscriptionId ApplicationEvents::OnLowMemory(Listener listener)
{
    // The 0 is a placeholder that Add overwrites. The unused listener stays empty, which is how
    // Raise knows which of the two to call.
    return Add(Subscription{0, Kind::LowMemory, std::move(listener), {}});
}

ApplicationEvents::SubscriptionId ApplicationEvents::OnFocusChanged(FlagListener listener)
{
    return Add(Subscription{0, Kind::Focus, {}, std::move(listener)});
}

ApplicationEvents::SubscriptionId ApplicationEvents::OnPauseChanged(FlagListener listener)
{
    return Add(Subscription{0, Kind::Pause, {}, std::move(listener)});
}

ApplicationEvents::SubscriptionId ApplicationEvents::OnQuitRequested(Listener listener)
{
    return Add(Subscription{0, Kind::Quit, std::move(listener), {}});
}

void ApplicationEvents::Unsubscribe(SubscriptionId id)
{
    // An unknown id leaves the list as it was.
    mSubscriptions.erase(std::remove_if(mSubscriptions.begin(), mSubscriptions.end(),
                                        [id](const Subscription& s) { return s.id == id; }),
                         mSubscriptions.end());
}

void ApplicationEvents::RaiseLowMemory()
{
    Raise(Kind::LowMemory, false);
}

void ApplicationEvents::SetFocused(bool focused)
{
    if (focused != mFocused)
    {
        // Stored before raising, so listeners that ask IsFocused see the new value and one that
        // sets the same value again does not start another round.
        mFocused = focused;
        Raise(Kind::Focus, focused);
    }
}

void ApplicationEvents::SetPaused(bool paused)
{
    if (paused != mPaused)
    {
        mPaused = paused;
        Raise(Kind::Pause, paused);
    }
}

void ApplicationEvents::RequestQuit()
{
    if (!mQuitRequested)
    {
        mQuitRequested = true;
        Raise(Kind::Quit, true);
    }
}

void ApplicationEvents::Reset()
{
    // mNextId keeps counting, so an id from before the reset cannot remove a later subscription.
    mSubscriptions.clear();
    mFocused = true;
    mPaused = false;
    mQuitRequested = false;
}

ApplicationEvents::SubscriptionId ApplicationEvents::Add(Subscription subscription)
{
    subscription.id = mNextId++;
    const SubscriptionId id = subscription.id;
    mSubscriptions.push_back(std::move(subscription));
    return id;
}

void ApplicationEvents::Raise(Kind kind, bool flag)
{
    // A copy: listeners may change the subscriptions while we call them.
    const std::vector<Subscription> current = mSubscriptions;
    // A listener unsubscribed during this loop is still called from the copy, so what it captured
    // must stay alive until Raise returns.
    for (const Subscription& s : current)
    {
        if (s.kind != kind)
        {
            continue;
        }
        if (s.listener)
        {
            s.listener();
        }
        if (s.flagListener)
        {
            s.flagListener(flag);
        }
    }
}

} // namespace korveld::engine
