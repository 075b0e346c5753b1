/*
 * Follows fingers from platform events to the touch list a game sees. BeginFrame opens a frame: it
 * drops finished touches, clears deltas and turns the rest stationary, after which Down, Move, Up
 * and Cancel update the list. The caller must therefore begin a frame before feeding that frame's
 * events.
 */
#include "engine/input/TouchTracker.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(TouchTracker, FingerGoesThroughBeganMovedStationaryEnded)
{
    TouchTracker tracker;
    tracker.BeginFrame();
    // The platform's id 1001 is used for matching events; the touch itself reports the small id 0.
    tracker.Down(1001, {10, 20});
    ASSERT_EQ(tracker.Touches().size(), 1u);
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(tracker.Touches()[0].fingerId, 0);
    EXPECT_EQ(tracker.Touches()[0].deltaPosition, Vector2::Zero());

    tracker.BeginFrame();
    tracker.Move(1001, {15, 20});
    tracker.Move(1001, {18, 24}); // two moves in one frame add up
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(tracker.Touches()[0].position, Vector2(18, 24));
    // The delta is measured from the position at the start of the frame: (18, 24) - (10, 20) = (8,
    // 4).
    EXPECT_EQ(tracker.Touches()[0].deltaPosition, Vector2(8, 4));

    tracker.BeginFrame();
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(tracker.Touches()[0].deltaPosition, Vector2::Zero());

    tracker.BeginFrame();
    // Lifting may also move the finger: from x = 18 to 20 gives a delta of 2 in the ended frame.
    tracker.Up(1001, {20, 24});
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(tracker.Touches()[0].deltaPosition, Vector2(2, 0));

    tracker.BeginFrame();
    EXPECT_TRUE(tracker.Touches().empty());
}

TEST(TouchTracker, TapWithinOneFrameShowsBeganThenEnded)
{
    TouchTracker tracker;
    tracker.BeginFrame();
    tracker.Down(7, {5, 5});
    // The end is held back for one frame, because a touch has a single phase per frame and showing
    // Ended now would hide that it ever began.
    tracker.Up(7, {6, 5});
    ASSERT_EQ(tracker.Touches().size(), 1u);
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Began);

    tracker.BeginFrame();
    ASSERT_EQ(tracker.Touches().size(), 1u);
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(tracker.Touches()[0].position, Vector2(6, 5));

    tracker.BeginFrame();
    EXPECT_TRUE(tracker.Touches().empty());
}

TEST(TouchTracker, FingerIdsAreTheLowestFreeAndReused)
{
    TouchTracker tracker;
    tracker.BeginFrame();
    tracker.Down(900, {0, 0});
    // Platform ids may be negative, so no such value can serve as a marker for "no finger".
    tracker.Down(-3, {1, 0});
    tracker.Down(42, {2, 0});
    ASSERT_EQ(tracker.Touches().size(), 3u);
    EXPECT_EQ(tracker.Touches()[1].fingerId, 1);

    tracker.BeginFrame();
    tracker.Up(-3, {1, 0});
    tracker.BeginFrame();
    tracker.Down(5, {3, 0});
    ASSERT_EQ(tracker.Touches().size(), 3u);
    // The list keeps arrival order while ids are reused: after finger -3 leaves, the entries have
    // ids 0 and 2, and the newcomer is appended with the free id 1.
    EXPECT_EQ(tracker.Touches()[2].fingerId, 1); // the freed id
    EXPECT_EQ(tracker.Touches()[0].fingerId, 0);
    EXPECT_EQ(tracker.Touches()[1].fingerId, 2);
}

TEST(TouchTracker, StrayEventsAndCancelling)
{
    TouchTracker tracker;
    tracker.BeginFrame();
    tracker.Up(1, {0, 0}); // unknown finger: ignored
    tracker.Cancel(2);     // unknown finger: ignored
    EXPECT_TRUE(tracker.Touches().empty());
    tracker.Move(3, {4, 4}); // a move without a down starts a touch
    ASSERT_EQ(tracker.Touches().size(), 1u);
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Began);

    tracker.BeginFrame();
    tracker.Down(4, {8, 8});
    // Unlike a lift, cancelling is not held back: finger 4 went down in this very frame and still
    // shows as canceled at once.
    tracker.CancelAll();
    EXPECT_EQ(tracker.Touches()[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(tracker.Touches()[1].phase, TouchPhase::Canceled);
    tracker.BeginFrame();
    EXPECT_TRUE(tracker.Touches().empty());
}
