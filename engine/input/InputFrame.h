#pragma once

#include "engine/input/KeyCode.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <bitset>
#include <map>
#include <string>
#include <vector>

namespace korveld::engine
{

/// Phase of a touch within one frame.
enum class TouchPhase
{
    Began,      ///< the finger touched the screen in this frame
    Moved,      ///< the finger moved in this frame
    Stationary, ///< the finger is down and did not move in this frame
    Ended,      ///< the finger was lifted in this frame
    Canceled,   ///< the system cancelled the touch (focus loss, too many fingers)
};

/// One finger on the screen as the game sees it in one frame.
struct Touch
{
    /// Stable id of the finger from `Began` to `Ended`/`Canceled`; ids are reused afterwards.
    int fingerId = 0;
    /// Position in pixels, origin at the bottom-left corner of the screen.
    Vector2 position;
    /// Movement since the previous frame in pixels (zero in the `Began` frame).
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

/// Device orientation sensor as the game reads it.
struct GyroState
{
    /// Orientation of the device in space.
    Quaternion attitude = Quaternion::Identity();
    /// Rotation rate in radians per second about the device axes.
    Vector3 rotationRate;
    /// Gravity in the device frame, in units of g (about length 1 at rest).
    Vector3 gravity;
    /// Acceleration by the user in the device frame, gravity removed, in g.
    Vector3 userAcceleration;
};

/// What the device offers; fixed while the application runs.
struct InputCapabilities
{
    bool touchSupported = false;
    bool multiTouchSupported = false;
    bool gyroscope = false;
    bool accelerometer = false;
    bool mousePresent = true;
};

/// The complete input state of one frame, as a backend reports it.
struct InputFrame
{
    /// Held keys, mouse buttons and joystick buttons, indexed by key code.
    std::bitset<static_cast<size_t>(KeyCode::Count)> keys;
    /// Pointer position in pixels, origin bottom-left.
    Vector2 mousePosition;
    /// Wheel movement in this frame in notches (positive away from the user).
    Vector2 mouseScrollDelta;
    /// Analog axes by name ("Y1A1".."Y8A6", "Mouse X", "Mouse Y"); absent means 0.
    std::map<std::string, float, std::less<>> axes;
    /// Touches of this frame, ordered by the time their finger went down.
    std::vector<Touch> touches;
    GyroState gyro;
    /// Acceleration of the device in g, gravity included (about (0, -1, 0) lying flat face up).
    Vector3 acceleration;
    /// Text typed in this frame (UTF-8); '\b' for a backspace, '\n' for return.
    std::string inputString;

    void SetKey(KeyCode key, bool held)
    {
        const auto index = static_cast<size_t>(key);
        if (key != KeyCode::None && index < keys.size())
        {
            keys.set(index, held);
        }
    }
    bool IsHeld(KeyCode key) const
    {
        const auto index = static_cast<size_t>(key);
        return key != KeyCode::None && index < keys.size() && keys.test(index);
    }
};

} // namespace korveld::engine
