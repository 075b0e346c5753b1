#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace korveld::engine
{

/// The application's life signals: quit requests, low-memory notices, focus and pause changes. The window
/// backend (or a test) raises them on the main thread; game services subscribe. Listeners run in subscription
/// order; a listener may subscribe or unsubscribe others while being called (changes apply to the next signal).
class ApplicationEvents
{
public:
    using Listener = std::function<void()>;
    using FlagListener = std::function<void(bool)>;
    /// Identifies one subscription; 0 is never used.
    using SubscriptionId = std::uint64_t;

    SubscriptionId OnLowMemory(Listener listener);
    /// Called with true when the application gains the focus, false when it loses it.
    SubscriptionId OnFocusChanged(FlagListener listener);
    /// Called with true when the application is paused (sent to the background), false when it resumes.
    SubscriptionId OnPauseChanged(FlagListener listener);
    /// Called once when a quit is requested.
    SubscriptionId OnQuitRequested(Listener listener);
    void Unsubscribe(SubscriptionId id);

    void RaiseLowMemory();
    /// Notifies only on a change.
    void SetFocused(bool focused);
    /// Notifies only on a change.
    void SetPaused(bool paused);
    /// Asks the loop to end after the current frame (the game's "quit"); notifies once.
    void RequestQuit();

    bool IsFocused() const { return mFocused; }
    bool IsPaused() const { return mPaused; }
    bool IsQuitRequested() const { return mQuitRequested; }

    /// Drops every listener and returns to focused, running, no quit (tests).
    void Reset();

private:
    enum class Kind
    {
        LowMemory,
        Focus,
        Pause,
        Quit
    };
    struct Subscription
    {
        SubscriptionId id = 0;
        Kind kind = Kind::LowMemory;
        Listener listener;
        FlagListener flagListener;
    };

    SubscriptionId Add(Subscription subscription);
    void Raise(Kind kind, bool flag);

    std::vector<Subscription> mSubscriptions;
    SubscriptionId mNextId = 1;
    bool mFocused = true;
    bool mPaused = false;
    bool mQuitRequested = false;
};

} // namespace korveld::engine
