/*
 * Keeps the process-wide input state and answers queries from it. Update runs once per frame: it
 * moves the current frame to previous, polls the backend for a new one, then applies the touch,
 * mouse and gyro settings. Key-down and key-up queries compare the two frames, so a second Update
 * within a frame would lose those edges. Settings live beside the frames and survive a change of
 * backend.
 */
#include "engine/input/Input.h"

#include <cmath>

namespace korveld::engine
{
namespace
{

struct InputState
{
    IInputBackend* backend = nullptr;
    InputFrame current;
    InputFrame previous;
    /// Pointer position of the previous frame, for the mouse-motion axes.
    Vector2 previousMouse;
    bool multiTouchEnabled = true;
    bool simulateMouseWithTouches = true;
    bool gyroEnabled = false;
    float gyroUpdateInterval = 0.0167f;
};

InputState& State()
{
    static InputState state;
    return state;
}

/// Parses "Y{joystick}A{axis}" with one digit each; false for any other text.
bool IsJoystickAxisName(std::string_view name)
{
    // The length test comes first, which makes the four index accesses valid. Digits start at 1,
    // so "Y0A1" is rejected.
    return name.size() == 4 && name[0] == 'Y' && name[2] == 'A' && name[1] >= '1' && name[1] <= '0' + MAX_JOYSTICKS &&
           name[3] >= '1' && name[3] <= '0' + Input::MAX_JOYSTICK_AXES;
}

} // namespace

void Input::SetBackend(IInputBackend* backend)
{
    InputState& s = State();
    s.backend = backend;
    if (backend)
    {
        // A new backend has not heard the earlier gyro settings, so they are passed on now.
        backend->SetGyroEnabled(s.gyroEnabled, s.gyroUpdateInterval);
    }
}

IInputBackend* Input::GetBackend()
{
    return State().backend;
}

void Input::Reset()
{
    // Also forgets the backend pointer and restores the default settings, without calling the
    // backend.
    State() = InputState{};
}

void Input::Update()
{
    InputState& s = State();
    // Must happen before polling, or both frames would be equal and no press or release would be
    // seen.
    s.previous = s.current;
    s.previousMouse = s.current.mousePosition;
    if (s.backend)
    {
        s.backend->Poll(s.current);
    }
    else
    {
        // With no backend everything reads as released, so a key held last frame reports one
        // key-up.
        s.current = InputFrame{};
    }
    if (!s.multiTouchEnabled && s.current.touches.size() > 1)
    {
        // Trimmed before the mouse simulation below, which only looks at the first touch.
        s.current.touches.resize(1);
    }
    if (s.simulateMouseWithTouches && !s.current.touches.empty())
    {
        const Touch& first = s.current.touches.front();
        s.current.mousePosition = first.position;
        // The frame in which the touch ends or is cancelled already counts as released, so
        // GetMouseButtonUp fires while that touch is still listed.
        s.current.SetKey(KeyCode::Mouse0, first.phase != TouchPhase::Ended && first.phase != TouchPhase::Canceled);
    }
    if (!s.gyroEnabled)
    {
        s.current.gyro = GyroState{};
    }
}

bool Input::GetKey(KeyCode key)
{
    return State().current.IsHeld(key);
}

bool Input::GetKeyDown(KeyCode key)
{
    const InputState& s = State();
    return s.current.IsHeld(key) && !s.previous.IsHeld(key);
}

bool Input::GetKeyUp(KeyCode key)
{
    const InputState& s = State();
    return !s.current.IsHeld(key) && s.previous.IsHeld(key);
}

bool Input::AnyKey()
{
    return State().current.keys.any();
}

bool Input::AnyKeyDown()
{
    const InputState& s = State();
    // Compares key by key, so a new press is noticed even while other keys stay held.
    return (s.current.keys & ~s.previous.keys).any();
}

bool Input::GetMouseButton(int button)
{
    return GetKey(MouseButtonKey(button));
}

bool Input::GetMouseButtonDown(int button)
{
    return GetKeyDown(MouseButtonKey(button));
}

bool Input::GetMouseButtonUp(int button)
{
    return GetKeyUp(MouseButtonKey(button));
}

Vector2 Input::MousePosition()
{
    return State().current.mousePosition;
}

Vector2 Input::MouseScrollDelta()
{
    return State().current.mouseScrollDelta;
}

float Input::GetAxisRaw(std::string_view name)
{
    const InputState& s = State();
    if (name == SCROLL_AXIS)
    {
        return s.current.mouseScrollDelta.y * 0.1f;
    }
    if (name == MOUSE_X_AXIS)
    {
        // Mouse motion is scaled but not clamped: 25 pixels in one frame give 2.5.
        return (s.current.mousePosition.x - s.previousMouse.x) * 0.1f;
    }
    if (name == MOUSE_Y_AXIS)
    {
        return (s.current.mousePosition.y - s.previousMouse.y) * 0.1f;
    }
    auto it = s.current.axes.find(name);
    // Unknown names and NaN or infinite values read as a centred axis.
    if (it == s.current.axes.end() || !std::isfinite(it->second))
    {
        return 0.0f;
    }
    return it->second < -1.0f ? -1.0f : (it->second > 1.0f ? 1.0f : it->second);
}

float Input::GetAxis(std::string_view name)
{
    const float raw = GetAxisRaw(name);
    if (!IsJoystickAxisName(name))
    {
        return raw;
    }
    const float magnitude = std::fabs(raw);
    if (magnitude < JOYSTICK_DEAD_ZONE)
    {
        return 0.0f;
    }
    // Stretches the range outside the dead zone back to 0..1 so the value does not jump at its
    // edge. With a dead zone of 0.2, raw 0.6 gives 0.4 / 0.8 = 0.5, and -0.6 gives -0.5.
    const float scaled = (magnitude - JOYSTICK_DEAD_ZONE) / (1.0f - JOYSTICK_DEAD_ZONE);
    return raw < 0.0f ? -scaled : scaled;
}

std::string Input::JoystickAxisName(int joystick, int axis)
{
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on chains of string operator+ at -O3.
    std::string name = "Y";
    name.append(std::to_string(joystick));
    name.push_back('A');
    name.append(std::to_string(axis));
    return name;
}

std::span<const Touch> Input::Touches()
{
    // The span views the shared current frame, so it should not be kept past the next Update.
    return State().current.touches;
}

int Input::TouchCount()
{
    return static_cast<int>(State().current.touches.size());
}

Touch Input::GetTouch(int index)
{
    const auto& touches = State().current.touches;
    if (index < 0 || index >= static_cast<int>(touches.size()))
    {
        // An index out of range yields a default Touch instead of failing.
        return Touch{};
    }
    return touches[static_cast<size_t>(index)];
}

bool Input::TouchSupported()
{
    return Capabilities().touchSupported;
}

bool Input::MultiTouchEnabled()
{
    // Needs both the setting and device support, so it can stay false after
    // SetMultiTouchEnabled(true).
    return State().multiTouchEnabled && Capabilities().multiTouchSupported;
}

void Input::SetMultiTouchEnabled(bool enabled)
{
    State().multiTouchEnabled = enabled;
}

bool Input::SimulateMouseWithTouches()
{
    return State().simulateMouseWithTouches;
}

void Input::SetSimulateMouseWithTouches(bool enabled)
{
    State().simulateMouseWithTouches = enabled;
}

InputCapabilities Input::Capabilities()
{
    const InputState& s = State();
    return s.backend ? s.backend->Capabilities() : InputCapabilities{false, false, false, false, false};
}

bool Input::GyroEnabled()
{
    return State().gyroEnabled;
}

void Input::SetGyroEnabled(bool enabled)
{
    InputState& s = State();
    s.gyroEnabled = enabled;
    if (!enabled)
    {
        // Clears the last reading at once instead of leaving it visible until the next Update.
        s.current.gyro = GyroState{};
    }
    if (s.backend)
    {
        s.backend->SetGyroEnabled(enabled, s.gyroUpdateInterval);
    }
}

float Input::GyroUpdateInterval()
{
    return State().gyroUpdateInterval;
}

void Input::SetGyroUpdateInterval(float seconds)
{
    InputState& s = State();
    // Written as a negated comparison so NaN is rejected too; a bad interval leaves the old one in
    // force.
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
    {
        return;
    }
    s.gyroUpdateInterval = seconds;
    if (s.backend)
    {
        // The backend takes both settings in one call, so the present on/off state is sent along
        // unchanged.
        s.backend->SetGyroEnabled(s.gyroEnabled, seconds);
    }
}

GyroState Input::Gyro()
{
    return State().current.gyro;
}

Vector3 Input::Acceleration()
{
    return State().current.acceleration;
}

const std::string& Input::InputString()
{
    // Refers to the shared frame, so the text changes with the next Update; copy it to keep it.
    return State().current.inputString;
}

const InputFrame& Input::Current()
{
    return State().current;
}

} // namespace korveld::engine
