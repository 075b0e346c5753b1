/*
 * Builds scripted input frames through chained calls and plays them back one per poll. Key,
 * pointer, axis and sensor calls edit the frame's state at once, whereas finger calls only record
 * events. `Poll` replays those events through the touch tracker, which works out phases and finger
 * ids, and then hands out the state with the tracker's touches.
 */
#include "engine/input/ScriptedInputBackend.h"

namespace korveld::engine
{

ScriptedFrame& ScriptedFrame::Hold(KeyCode key)
{
    mState.SetKey(key, true);
    return *this;
}

ScriptedFrame& ScriptedFrame::KeyDown(KeyCode key)
{
    // Only the keys below add text; a letter key needs a separate `Type` call to produce its
    // character.
    Hold(key);
    if (key == KeyCode::Backspace)
    {
        mState.inputString += '\b';
    }
    else if (key == KeyCode::Return || key == KeyCode::KeypadEnter)
    {
        mState.inputString += '\n';
    }
    return *this;
}

ScriptedFrame& ScriptedFrame::Release(KeyCode key)
{
    mState.SetKey(key, false);
    return *this;
}

ScriptedFrame& ScriptedFrame::ReleaseAll()
{
    // Mouse and joystick buttons share this bitset, so they are released too.
    mState.keys.reset();
    return *this;
}

ScriptedFrame& ScriptedFrame::MouseAt(Vector2 position)
{
    mState.mousePosition = position;
    return *this;
}

ScriptedFrame& ScriptedFrame::Scroll(float notches)
{
    // Adds up within a frame, unlike `Axis`, where the last value set wins.
    mState.mouseScrollDelta.y += notches;
    return *this;
}

ScriptedFrame& ScriptedFrame::Axis(const std::string& name, float value)
{
    mState.axes[name] = value;
    return *this;
}

ScriptedFrame& ScriptedFrame::Type(const std::string& text)
{
    mState.inputString += text;
    return *this;
}

ScriptedFrame& ScriptedFrame::Acceleration(Vector3 acceleration)
{
    mState.acceleration = acceleration;
    return *this;
}

ScriptedFrame& ScriptedFrame::Gyro(const GyroState& gyro)
{
    mState.gyro = gyro;
    return *this;
}

// Finger events keep the order of the calls, so a down and an up of one finger can share a frame.
ScriptedFrame& ScriptedFrame::FingerDown(int64_t rawId, Vector2 position)
{
    mFingers.push_back({FingerEvent::Kind::Down, rawId, position});
    return *this;
}

ScriptedFrame& ScriptedFrame::FingerMove(int64_t rawId, Vector2 position)
{
    mFingers.push_back({FingerEvent::Kind::Move, rawId, position});
    return *this;
}

ScriptedFrame& ScriptedFrame::FingerUp(int64_t rawId, Vector2 position)
{
    mFingers.push_back({FingerEvent::Kind::Up, rawId, position});
    return *this;
}

ScriptedFrame& ScriptedFrame::FingerCancel(int64_t rawId)
{
    mFingers.push_back({FingerEvent::Kind::Cancel, rawId, Vector2::Zero()});
    return *this;
}

ScriptedInputBackend::ScriptedInputBackend(InputCapabilities capabilities) : mCapabilities(capabilities) {}

ScriptedFrame& ScriptedInputBackend::AddFrame()
{
    // The previous frame is read now, not when it was added: the caller edits a frame after
    // `AddFrame` returns it.
    InputFrame start = mQueue.empty() ? mLast : mQueue.back().mState;
    // Scroll and text belong to one frame and must not be inherited; finger events need no
    // clearing because the new frame starts with an empty list.
    start.mouseScrollDelta = Vector2::Zero();
    start.inputString.clear();
    // Adding more frames to the deque leaves this reference valid, but the frame is gone once
    // `Poll` has taken it. Later edits to it do not reach frames already added after it, as those
    // hold copies.
    ScriptedFrame& frame = mQueue.emplace_back();
    frame.mState = std::move(start);
    return frame;
}

void ScriptedInputBackend::Poll(InputFrame& frame)
{
    // Must come before the events, since it resets phases and movement. It also runs with an empty
    // queue, so that touches turn stationary and ended ones disappear.
    mTouches.BeginFrame();
    if (!mQueue.empty())
    {
        ScriptedFrame next = std::move(mQueue.front());
        mQueue.pop_front();
        for (const auto& event : next.mFingers)
        {
            switch (event.kind)
            {
            case ScriptedFrame::FingerEvent::Kind::Down:
                mTouches.Down(event.rawId, event.position);
                break;
            case ScriptedFrame::FingerEvent::Kind::Move:
                mTouches.Move(event.rawId, event.position);
                break;
            case ScriptedFrame::FingerEvent::Kind::Up:
                mTouches.Up(event.rawId, event.position);
                break;
            case ScriptedFrame::FingerEvent::Kind::Cancel:
                mTouches.Cancel(event.rawId);
                break;
            }
        }
        mLast = std::move(next.mState);
    }
    else
    {
        // Otherwise the last frame's scroll and text would be repeated on every further poll.
        mLast.mouseScrollDelta = Vector2::Zero();
        mLast.inputString.clear();
    }
    frame = mLast;
    // Set after the copy, which would overwrite it: `mLast` itself never holds touches.
    frame.touches = mTouches.Touches();
}

void ScriptedInputBackend::SetGyroEnabled(bool enabled, float updateInterval)
{
    // Only recorded for the getters; `Poll` delivers the scripted gyro readings whatever the
    // switch says.
    mGyroEnabled = enabled;
    mGyroUpdateInterval = updateInterval;
}

} // namespace korveld::engine
