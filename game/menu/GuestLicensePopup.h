#pragma once

#include "game/menu/MenuPopup.h"

namespace korveld::engine
{
class Button;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
class ConfigData;
}

namespace korveld::menu
{

/// Asks a guest to accept the terms of use and the privacy policy before the first guest login. The result is
/// whether the player accepted.
class GuestLicensePopup : public MenuPopup<bool>
{
public:
    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::Toggle* ToggleDP = nullptr;
        engine::Toggle* ToggleTOS = nullptr;
        engine::Button* ButtonContinue = nullptr;
        engine::Button* ButtonCancel = nullptr;
    };

    GuestLicensePopup(Widgets widgets, ScreenHost* host, ConfigData* config);

    /// Both switches start off, also when the terms were accepted before.
    void Open(ClosedCallback closed);
    void OnRegisterConditionChange();
    /// Sets LicenseAccepted in memory (the login page stores it) and closes with true.
    void OnContinueClick();
    void OnCancelClick();

private:
    Widgets mWidgets;
    ConfigData* mConfig = nullptr;
};

} // namespace korveld::menu
