/*
 * Drives ApplicationEvents by hand and records what its listeners hear. Focus, pause and quit
 * behave as states that notify only when they change, while low memory is a plain notice repeated
 * on each raise. The second test covers changing the subscriptions from inside a running callback.
 */
#include "engine/platform/ApplicationEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

TEST(ApplicationEvents, ListenersHearChangesOnlyAndInSubscriptionOrder)
{
    ApplicationEvents events;
    std::vector<std::string> heard;
    events.OnFocusChanged([&](bool focused) { heard.push_back(focused ? "focus" : "blur"); });
    events.OnPauseChanged([&](bool paused) { heard.push_back(paused ? "pause" : "resume"); });
    events.OnLowMemory([&] { heard.push_back("low1"); });
    const auto second = events.OnLowMemory([&] { heard.push_back("low2"); });
    events.OnQuitRequested([&] { heard.push_back("quit"); });

    events.SetFocused(true); // already focused: nothing
    events.SetFocused(false);
    events.SetFocused(false);
    events.SetPaused(true);
    events.RaiseLowMemory();
    events.Unsubscribe(second);
    events.RaiseLowMemory();
    events.RequestQuit();
    // The second request adds nothing: "quit" appears once in the expected list.
    events.RequestQuit();
    events.SetPaused(false);
    events.SetFocused(true);

    EXPECT_EQ(heard, (std::vector<std::string>{"blur", "pause", "low1", "low2", "low1", "quit", "resume", "focus"}));
    EXPECT_TRUE(events.IsQuitRequested());
    events.Reset();
    EXPECT_FALSE(events.IsQuitRequested());
    events.RaiseLowMemory();
    // Still the eight entries from above, so Reset also dropped the low memory listener.
    EXPECT_EQ(heard.size(), 8u);
}

TEST(ApplicationEvents, AListenerMayUnsubscribeItselfWhileCalled)
{
    ApplicationEvents events;
    int calls = 0;
    // Declared before subscribing because the listener captures it by reference and reads the id
    // when called, after the assignment below has filled it in.
    ApplicationEvents::SubscriptionId self = 0;
    self = events.OnLowMemory(
        [&]
        {
            ++calls;
            events.Unsubscribe(self);
            events.OnLowMemory([&] { calls += 10; });
        });
    events.RaiseLowMemory();
    EXPECT_EQ(calls, 1); // the listener added during the call waits for the next notice
    events.RaiseLowMemory();
    // 1 + 10: only the new listener ran. Had the first one still been subscribed, its own
    // increment would have made it at least 12.
    EXPECT_EQ(calls, 11);
}

} // namespace
} // namespace korveld::engine
