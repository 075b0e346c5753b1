#pragma once

#include "engine/input/IInputBackend.h"
#include "engine/input/TouchTracker.h"

#include <SDL.h>

#include <array>
#include <cstdint>

namespace korveld::engine
{

/// Input from SDL events: keyboard, mouse (origin bottom-left), game controllers and joysticks
/// (joystick numbers 1..8 in order of connection, axes "Y{joystick}A{axis}" with axis 1..6, buttons
/// as key codes 330 + 20 × joystick + button and the "any joystick" codes 330..349), touches with
/// finger ids, typed text and the device sensors where SDL finds them.
///
/// Per frame: `BeginFrame()`, then `HandleEvent` for every pending event, then `Poll` (through
/// `Input::Update`).
class SdlInputBackend : public IInputBackend
{
public:
    SdlInputBackend();
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    /// Size of the window in SDL's event coordinates and of the drawable in pixels; positions are
    /// scaled from the first to the second and flipped so y grows upwards.
    void SetSurfaceSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

    /// Clears the values that belong to one frame (wheel, typed text) and ages the touches.
    void BeginFrame();
    /// Consumes one SDL event; events that are not input are ignored.
    void HandleEvent(const SDL_Event& event);
    /// Releases everything held (focus loss: keys released elsewhere never reach us).
    void ReleaseAll();

    void Poll(InputFrame& frame) override;
    InputCapabilities Capabilities() const override;
    void SetGyroEnabled(bool enabled, float updateInterval) override;

private:
    struct Pad
    {
        SDL_JoystickID instance = -1;
        SDL_GameController* controller = nullptr;
        SDL_Joystick* joystick = nullptr;
        uint32_t buttons = 0;
    };

    Vector2 ToPixels(float windowX, float windowY) const;
    int SlotOf(SDL_JoystickID instance) const;
    void OpenDevice(int deviceIndex);
    void CloseDevice(SDL_JoystickID instance);
    void SetAxis(int slot, int axis, float value);
    void SetButton(int slot, int button, bool held);
    void ReadSensors();

    InputFrame mState;
    TouchTracker mTouches;
    std::array<Pad, 8> mPads{};
    int mWindowWidth = 1;
    int mWindowHeight = 1;
    int mPixelWidth = 1;
    int mPixelHeight = 1;
    SDL_Sensor* mAccelerometer = nullptr;
    SDL_Sensor* mGyroscope = nullptr;
    bool mHasAccelerometer = false;
    bool mHasGyroscope = false;
    bool mGyroEnabled = false;
};

} // namespace korveld::engine
