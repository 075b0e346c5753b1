#pragma once

#include "engine/input/IInputBackend.h"
#include "engine/input/TouchTracker.h"

#include <deque>
#include <string>
#include <vector>

namespace korveld::engine
{

/// One frame of a scripted input sequence. Held keys, the pointer, axes and sensors carry over
/// from the frame before; scroll, typed text and finger events belong to this frame only.
class ScriptedFrame
{
public:
    ScriptedFrame& Hold(KeyCode key);
    /// A key going down as a keyboard reports it: held, and typed as the window backend types it (Backspace as
    /// '\b', Return and keypad Enter as '\n').
    ScriptedFrame& KeyDown(KeyCode key);
    ScriptedFrame& Release(KeyCode key);
    ScriptedFrame& ReleaseAll();
    /// Pointer position in pixels, origin bottom-left.
    ScriptedFrame& MouseAt(Vector2 position);
    ScriptedFrame& Scroll(float notches);
    ScriptedFrame& Axis(const std::string& name, float value);
    ScriptedFrame& Type(const std::string& text);
    ScriptedFrame& Acceleration(Vector3 acceleration);
    ScriptedFrame& Gyro(const GyroState& gyro);
    ScriptedFrame& FingerDown(int64_t rawId, Vector2 position);
    ScriptedFrame& FingerMove(int64_t rawId, Vector2 position);
    ScriptedFrame& FingerUp(int64_t rawId, Vector2 position);
    ScriptedFrame& FingerCancel(int64_t rawId);

private:
    friend class ScriptedInputBackend;

    struct FingerEvent
    {
        enum class Kind
        {
            Down,
            Move,
            Up,
            Cancel
        } kind;
        int64_t rawId;
        Vector2 position;
    };

    InputFrame mState;
    std::vector<FingerEvent> mFingers;
};

/// Input backend that plays a queue of scripted frames, one per `Poll`. With the queue empty it
/// holds the last state (keys stay held, touches become stationary). For tests and replays of
/// recorded UI sessions.
class ScriptedInputBackend : public IInputBackend
{
public:
    explicit ScriptedInputBackend(InputCapabilities capabilities = {});

    /// Appends a frame; it starts with the held state of the frame queued before it.
    ScriptedFrame& AddFrame();
    /// Frames queued and not yet polled.
    size_t PendingFrames() const { return mQueue.size(); }

    void SetCapabilities(InputCapabilities capabilities) { mCapabilities = capabilities; }

    /// Last sensor switch and interval the input service asked for.
    bool GyroEnabled() const { return mGyroEnabled; }
    float GyroUpdateInterval() const { return mGyroUpdateInterval; }

    void Poll(InputFrame& frame) override;
    InputCapabilities Capabilities() const override { return mCapabilities; }
    void SetGyroEnabled(bool enabled, float updateInterval) override;

private:
    InputCapabilities mCapabilities;
    std::deque<ScriptedFrame> mQueue;
    /// State of the last polled frame, repeated while the queue is empty.
    InputFrame mLast;
    TouchTracker mTouches;
    bool mGyroEnabled = false;
    float mGyroUpdateInterval = 0.0f;
};

} // namespace korveld::engine
