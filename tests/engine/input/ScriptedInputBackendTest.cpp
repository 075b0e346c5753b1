/*
 * Checks how a scripted backend carries state from one input frame to the next. Held keys, axes,
 * the mouse position and touches persist, while scroll and typed text belong to a single frame.
 * Frames are added to a queue, and each poll plays the next one into the caller's InputFrame.
 */
#include "engine/input/ScriptedInputBackend.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(ScriptedInputBackend, FramesCarryHeldStateButNotPerFrameValues)
{
    ScriptedInputBackend backend;
    auto& first = backend.AddFrame();
    first.Hold(KeyCode::A).Axis("Y1A1", 0.5f).Scroll(1).Type("x").MouseAt({3, 4});
    first.Hold(KeyCode::B); // edits after AddFrame still reach the next frame's starting state
    backend.AddFrame().Release(KeyCode::A);
    EXPECT_EQ(backend.PendingFrames(), 2u);

    InputFrame frame;
    backend.Poll(frame);
    EXPECT_TRUE(frame.IsHeld(KeyCode::A));
    EXPECT_EQ(frame.inputString, "x");

    backend.Poll(frame);
    EXPECT_FALSE(frame.IsHeld(KeyCode::A));
    EXPECT_TRUE(frame.IsHeld(KeyCode::B));
    EXPECT_FLOAT_EQ(frame.axes.at("Y1A1"), 0.5f);
    EXPECT_EQ(frame.mouseScrollDelta, Vector2::Zero());
    EXPECT_EQ(frame.inputString, "");
    EXPECT_EQ(frame.mousePosition, Vector2(3, 4));

    // With the script played out the last state holds.
    frame = InputFrame{};
    // The caller's frame was just blanked, so the held key must come from the backend's own last
    // state.
    backend.Poll(frame);
    EXPECT_TRUE(frame.IsHeld(KeyCode::B));
    EXPECT_EQ(backend.PendingFrames(), 0u);
}

TEST(ScriptedInputBackend, FramesAddedAfterPlayingStartFromTheLastState)
{
    ScriptedInputBackend backend;
    backend.AddFrame().Hold(KeyCode::UpArrow).FingerDown(1, {1, 1});
    InputFrame frame;
    backend.Poll(frame);
    // The queue is already empty here, so the new frame builds on the state last played. The
    // finger that went down there is now stationary, not begun a second time.
    backend.AddFrame().Hold(KeyCode::LeftArrow);
    backend.Poll(frame);
    EXPECT_TRUE(frame.IsHeld(KeyCode::UpArrow));
    EXPECT_TRUE(frame.IsHeld(KeyCode::LeftArrow));
    ASSERT_EQ(frame.touches.size(), 1u);
    EXPECT_EQ(frame.touches[0].phase, TouchPhase::Stationary);
}
