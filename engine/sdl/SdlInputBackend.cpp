/*
 * Turns SDL events into a running input state that Poll copies out. HandleEvent changes keys,
 * axes, pointer and touches in mState and mTouches; what is held stays held between frames, while
 * BeginFrame empties the wheel and the typed text. Pads sit in eight fixed slots found by SDL
 * instance id, and the slot number plus one is the joystick number in key codes and axis names.
 * SetSurfaceSize must have run before pointer and finger positions mean anything, since all sizes
 * start at 1.
 */
#include "engine/sdl/SdlInputBackend.h"

#include "engine/input/Input.h"
#include "engine/sdl/SdlKeyMap.h"

#include <algorithm>

namespace korveld::engine
{
namespace
{

/// SDL controller axes in the order of our axis numbers 1..6: left x, left y, right x, right y,
/// left trigger, right trigger (SDL's own order).
constexpr int AXIS_COUNT = 6;
// Joystick key codes are 20 apart, so a button 20 on joystick 1 would land on button 0 of joystick
// 2. The limit also keeps every button within the 32 bits of Pad::buttons.
constexpr int MAX_BUTTONS = 20;

// Raw values run from -32768 to 32767, so the lowest one divides to slightly below -1 and needs
// the clamp.
float AxisValue(int16_t raw)
{
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

} // namespace

SdlInputBackend::SdlInputBackend()
{
    // Sensors are optional: a desktop usually has none.
    if (SDL_WasInit(SDL_INIT_SENSOR) != 0)
    {
        for (int i = 0; i < SDL_NumSensors(); ++i)
        {
            const SDL_SensorType type = SDL_SensorGetDeviceType(i);
            if (type == SDL_SENSOR_ACCEL && !mAccelerometer)
            {
                mAccelerometer = SDL_SensorOpen(i);
                mHasAccelerometer = mAccelerometer != nullptr;
            }
            else if (type == SDL_SENSOR_GYRO)
            {
                // Only its presence is noted here; SetGyroEnabled opens the gyroscope when it is
                // wanted.
                mHasGyroscope = true;
            }
        }
    }
    // Touches arrive as touches only; the input service simulates the mouse where asked.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

SdlInputBackend::~SdlInputBackend()
{
    for (const Pad& pad : mPads)
    {
        if (pad.controller)
        {
            SDL_GameControllerClose(pad.controller);
        }
        else if (pad.joystick)
        {
            SDL_JoystickClose(pad.joystick);
        }
    }
    if (mAccelerometer)
    {
        SDL_SensorClose(mAccelerometer);
    }
    if (mGyroscope)
    {
        SDL_SensorClose(mGyroscope);
    }
}

void SdlInputBackend::SetSurfaceSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight)
{
    // ToPixels divides by the window size, so zero must not get through.
    mWindowWidth = std::max(windowWidth, 1);
    mWindowHeight = std::max(windowHeight, 1);
    mPixelWidth = std::max(pixelWidth, 1);
    mPixelHeight = std::max(pixelHeight, 1);
}

// With an 800 x 600 window and a 1600 x 1200 drawable, the event position (100, 50) becomes (200,
// 1100): both are doubled, then y is counted from the bottom.
Vector2 SdlInputBackend::ToPixels(float windowX, float windowY) const
{
    const float sx = static_cast<float>(mPixelWidth) / static_cast<float>(mWindowWidth);
    const float sy = static_cast<float>(mPixelHeight) / static_cast<float>(mWindowHeight);
    return {windowX * sx, static_cast<float>(mPixelHeight) - windowY * sy};
}

void SdlInputBackend::BeginFrame()
{
    mState.mouseScrollDelta = Vector2::Zero();
    mState.inputString.clear();
    mTouches.BeginFrame();
}

int SdlInputBackend::SlotOf(SDL_JoystickID instance) const
{
    for (size_t i = 0; i < mPads.size(); ++i)
    {
        // The handles are checked along with the id, so an empty slot does not match even its
        // default id of -1.
        if (mPads[i].instance == instance && (mPads[i].controller || mPads[i].joystick))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SdlInputBackend::OpenDevice(int deviceIndex)
{
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL announces a game controller both as a joystick and as a controller. Whichever event
    // comes second finds the slot taken and must not open the device again.
    if (SlotOf(instance) >= 0)
    {
        return;
    }
    auto free = std::find_if(mPads.begin(), mPads.end(), [](const Pad& p) { return !p.controller && !p.joystick; });
    if (free == mPads.end())
    {
        return; // more than eight pads: the extra ones are not read
    }
    Pad pad;
    pad.instance = instance;
    if (SDL_IsGameController(deviceIndex))
    {
        pad.controller = SDL_GameControllerOpen(deviceIndex);
    }
    else
    {
        pad.joystick = SDL_JoystickOpen(deviceIndex);
    }
    // The slot is filled only if SDL opened the device, so a failed open leaves it free for
    // another pad.
    if (pad.controller || pad.joystick)
    {
        *free = pad;
    }
}

void SdlInputBackend::CloseDevice(SDL_JoystickID instance)
{
    // Removal can also be announced twice; the second event finds no slot and ends here.
    const int slot = SlotOf(instance);
    if (slot < 0)
    {
        return;
    }
    // Lets go of everything the pad still holds in mState, so no button or axis stays stuck after
    // removal. This has to come before the slot is cleared, because SetButton works on the pad's
    // own button mask.
    for (int button = 0; button < MAX_BUTTONS; ++button)
    {
        SetButton(slot, button, false);
    }
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
    {
        SetAxis(slot, axis, 0.0f);
    }
    Pad& pad = mPads[static_cast<size_t>(slot)];
    if (pad.controller)
    {
        SDL_GameControllerClose(pad.controller);
    }
    else if (pad.joystick)
    {
        SDL_JoystickClose(pad.joystick);
    }
    pad = Pad{};
}

void SdlInputBackend::SetAxis(int slot, int axis, float value)
{
    if (axis < 0 || axis >= AXIS_COUNT)
    {
        return;
    }
    // Slots and SDL axes count from 0, the names from 1: slot 0 with axis 2 is joystick 1, axis 3.
    mState.axes[Input::JoystickAxisName(slot + 1, axis + 1)] = value;
}

// Updates the pad's own key code and the shared "any joystick" code, which is joystick number 0.
// The shared code is worked out from the masks of all pads: if button 3 is held on two pads and
// one lets go, the other still has bit 3 (value 8) set and the shared code stays down.
void SdlInputBackend::SetButton(int slot, int button, bool held)
{
    if (button < 0 || button >= MAX_BUTTONS)
    {
        return;
    }
    Pad& pad = mPads[static_cast<size_t>(slot)];
    const uint32_t bit = 1u << button;
    pad.buttons = held ? (pad.buttons | bit) : (pad.buttons & ~bit);
    mState.SetKey(JoystickButtonKey(slot + 1, button), held);
    bool any = false;
    for (const Pad& other : mPads)
    {
        any = any || (other.buttons & bit) != 0;
    }
    mState.SetKey(JoystickButtonKey(0, button), any);
}

// The pad masks are cleared together with the keys, as a leftover bit would make SetButton report
// the shared code as held again at the next event for that button. Axis values are left as they
// are.
void SdlInputBackend::ReleaseAll()
{
    mState.keys.reset();
    for (Pad& pad : mPads)
    {
        pad.buttons = 0;
    }
    mTouches.CancelAll();
}

void SdlInputBackend::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const KeyCode key = KeyCodeFromSdl(event.key.keysym.sym);
        const bool down = event.type == SDL_KEYDOWN;
        mState.SetKey(key, down);
        // SDL sends no text event for Backspace and Enter, so their characters are added by hand.
        // Key repeat arrives as further key-down events, so a held Backspace adds one '\b' for
        // each repeat.
        if (down && key == KeyCode::Backspace)
        {
            mState.inputString += '\b';
        }
        else if (down && (key == KeyCode::Return || key == KeyCode::KeypadEnter))
        {
            mState.inputString += '\n';
        }
        break;
    }
    case SDL_TEXTINPUT:
        mState.inputString += event.text.text;
        break;
    case SDL_MOUSEMOTION:
        // Mouse events that SDL makes up from touches are skipped here and below, since the
        // fingers already reach mTouches.
        if (event.motion.which != SDL_TOUCH_MOUSEID)
        {
            mState.mousePosition = ToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID)
        {
            mState.SetKey(MouseButtonKey(MouseButtonFromSdl(event.button.button)), event.type == SDL_MOUSEBUTTONDOWN);
            mState.mousePosition = ToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID)
        {
            // A flipped wheel reports its values with the opposite sign, which is undone here.
            // Several wheel events in one frame add up until BeginFrame clears the sum.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            mState.mouseScrollDelta += Vector2(event.wheel.preciseX, event.wheel.preciseY) * flip;
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // Finger coordinates are normalised to the window, origin top-left.
        const Vector2 position(event.tfinger.x * static_cast<float>(mPixelWidth),
                               (1.0f - event.tfinger.y) * static_cast<float>(mPixelHeight));
        if (event.type == SDL_FINGERDOWN)
        {
            mTouches.Down(event.tfinger.fingerId, position);
        }
        else if (event.type == SDL_FINGERMOTION)
        {
            mTouches.Move(event.tfinger.fingerId, position);
        }
        else
        {
            mTouches.Up(event.tfinger.fingerId, position);
        }
        break;
    }
    // Added events carry a device index but removed events an instance id, so OpenDevice and
    // CloseDevice take different kinds of number.
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED:
        OpenDevice(event.type == SDL_CONTROLLERDEVICEADDED ? event.cdevice.which : event.jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseDevice(event.cdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        CloseDevice(event.jdevice.which);
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (const int slot = SlotOf(event.caxis.which); slot >= 0)
        {
            SetAxis(slot, event.caxis.axis, AxisValue(event.caxis.value));
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const int slot = SlotOf(event.cbutton.which); slot >= 0)
        {
            SetButton(slot, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_JOYAXISMOTION:
        // Game controllers report through the controller events; raw joystick events are for the rest.
        if (const int slot = SlotOf(event.jaxis.which); slot >= 0 && !mPads[static_cast<size_t>(slot)].controller)
        {
            SetAxis(slot, event.jaxis.axis, AxisValue(event.jaxis.value));
        }
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (const int slot = SlotOf(event.jbutton.which); slot >= 0 && !mPads[static_cast<size_t>(slot)].controller)
        {
            SetButton(slot, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        }
        break;
    default:
        break;
    }
}

// An upright device at rest reads about (0, 9.81, 0), which is stored as (0, -1, 0). If a read
// fails, the previous value stays in mState.
void SdlInputBackend::ReadSensors()
{
    constexpr float G = SDL_STANDARD_GRAVITY;
    float data[3] = {0.0f, 0.0f, 0.0f};
    if (mAccelerometer && SDL_SensorGetData(mAccelerometer, data, 3) == 0)
    {
        // SDL reports the reaction to gravity in m/s² (+y up when held upright); we report in g
        // with gravity pointing down, as a device lying still measures it.
        mState.acceleration = Vector3(-data[0], -data[1], -data[2]) / G;
        if (mGyroEnabled)
        {
            mState.gyro.gravity = mState.acceleration;
        }
    }
    if (mGyroscope && mGyroEnabled && SDL_SensorGetData(mGyroscope, data, 3) == 0)
    {
        mState.gyro.rotationRate = Vector3(data[0], data[1], data[2]);
    }
}

void SdlInputBackend::Poll(InputFrame& frame)
{
    if (mAccelerometer || mGyroscope)
    {
        // The sensors are refreshed first, so that ReadSensors sees current values even if no
        // event was pumped.
        SDL_SensorUpdate();
        ReadSensors();
    }
    // This assignment replaces the whole frame, so the touches, which are kept apart in mTouches,
    // have to be filled in after it.
    frame = mState;
    frame.touches = mTouches.Touches();
}

InputCapabilities SdlInputBackend::Capabilities() const
{
    InputCapabilities caps;
    caps.touchSupported = SDL_GetNumTouchDevices() > 0;
    caps.multiTouchSupported = caps.touchSupported;
    caps.gyroscope = mHasGyroscope;
    caps.accelerometer = mHasAccelerometer;
    caps.mousePresent = true;
    return caps;
}

// Keeps the gyroscope open only while it is enabled; on a device without one the request has no
// effect. The first gyroscope listed is used, and if it cannot be opened, a later call with true
// tries again.
void SdlInputBackend::SetGyroEnabled(bool enabled, float /*updateInterval*/)
{
    // SDL delivers sensor readings as fast as the device gives them; the interval is a hint only.
    mGyroEnabled = enabled && mHasGyroscope;
    if (mGyroEnabled && !mGyroscope)
    {
        for (int i = 0; i < SDL_NumSensors(); ++i)
        {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO)
            {
                mGyroscope = SDL_SensorOpen(i);
                break;
            }
        }
    }
    else if (!mGyroEnabled && mGyroscope)
    {
        SDL_SensorClose(mGyroscope);
        mGyroscope = nullptr;
        // Without this reset the last rotation rate would go on being reported after the sensor is
        // closed.
        mState.gyro = GyroState{};
    }
}

} // namespace korveld::engine
