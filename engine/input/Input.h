#pragma once

#include "engine/input/IInputBackend.h"
#include "engine/input/InputFrame.h"
#include "engine/input/KeyCode.h"

#include <span>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The input service: one state per frame, read by game code through class-wide queries.
/// The frame loop calls `Update()` at the start of each frame; every query then answers for that
/// frame, so a key pressed and released between two frames is seen by no one, and the "down"
/// and "up" edges last exactly one frame.
class Input
{
public:
    /// Name of the scroll-wheel axis: wheel notches × 0.1, positive when scrolling up.
    static constexpr std::string_view SCROLL_AXIS = "Mouse ScrollWheel";
    /// Names of the pointer-motion axes: pixels moved this frame × 0.1.
    static constexpr std::string_view MOUSE_X_AXIS = "Mouse X";
    static constexpr std::string_view MOUSE_Y_AXIS = "Mouse Y";
    /// Joystick axis values below this magnitude read as 0 through `GetAxis`.
    static constexpr float JOYSTICK_DEAD_ZONE = 0.19f;
    /// Highest joystick axis number of the "Y{joystick}A{axis}" names.
    static constexpr int MAX_JOYSTICK_AXES = 6;

    /// Installs the backend polled by `Update` (not owned; must outlive its use). Null gives no input.
    static void SetBackend(IInputBackend* backend);
    static IInputBackend* GetBackend();

    /// Forgets all state and the backend; for test fixtures.
    static void Reset();

    /// Starts a frame: polls the backend and derives this frame's edges.
    static void Update();

    /// Whether the key (keyboard, mouse or joystick button) is held in this frame.
    static bool GetKey(KeyCode key);
    /// Whether the key went down in this frame.
    static bool GetKeyDown(KeyCode key);
    /// Whether the key was released in this frame.
    static bool GetKeyUp(KeyCode key);
    /// Whether any key or button is held.
    static bool AnyKey();
    /// Whether any key or button went down in this frame.
    static bool AnyKeyDown();

    /// Mouse button 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// Pointer position in pixels, origin bottom-left.
    static Vector2 MousePosition();
    /// Wheel notches moved in this frame (y positive away from the user).
    static Vector2 MouseScrollDelta();

    /// Value of a named axis: joystick axes "Y{joystick}A{axis}" in -1..1 with the dead zone
    /// applied and the rest rescaled to stay continuous, the scroll and mouse axes as described
    /// above; 0 for an unknown name.
    static float GetAxis(std::string_view name);
    /// Value of a named axis without dead zone.
    static float GetAxisRaw(std::string_view name);
    /// The joystick axis name "Y{joystick}A{axis}"; joystick 1..8, axis 1..6.
    static std::string JoystickAxisName(int joystick, int axis);

    /// Touches of this frame.
    static std::span<const Touch> Touches();
    static int TouchCount();
    /// Touch `index` (0..TouchCount()-1); a default touch for an index out of range.
    static Touch GetTouch(int index);

    static bool TouchSupported();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    /// When on (the default), the first touch also drives the pointer and mouse button 0.
    static bool SimulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool enabled);

    /// Device capabilities reported by the backend (all false without one).
    static InputCapabilities Capabilities();

    /// Orientation sensor. Readings are zero/identity while it is off.
    static bool GyroEnabled();
    static void SetGyroEnabled(bool enabled);
    /// Seconds between sensor readings.
    static float GyroUpdateInterval();
    static void SetGyroUpdateInterval(float seconds);
    static GyroState Gyro();

    /// Acceleration of the device in g.
    static Vector3 Acceleration();

    /// Text typed in this frame.
    static const std::string& InputString();

    /// The full state of this frame, for tools and tests.
    static const InputFrame& Current();
};

} // namespace korveld::engine
