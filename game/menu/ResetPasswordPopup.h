#pragma once

#include "game/menu/MenuPopup.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class InputField;
} // namespace korveld::engine

namespace korveld
{
class ILoginController;
}

namespace korveld::menu
{

/// Asks the password-reset service to mail a reset link to an address.
class ResetPasswordPopup : public MenuPopup<bool>
{
public:
    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::InputField* EmailAdress = nullptr;
        engine::Button* ResetButton = nullptr;
        engine::Button* CancelButton = nullptr;
    };

    ResetPasswordPopup(Widgets widgets, ScreenHost* host, ILoginController* login);

    /// Always starts with an empty address and an inactive reset button.
    void Open(ClosedCallback closed = {});
    void OnEmailAddressInput();
    bool EmailValid() const;
    void OnResetClick();
    void OnCancelClick();

private:
    void ResetCallback(bool success, const std::string& message);
    void CloseAndClear(bool result);

    Widgets mWidgets;
    ILoginController* mLoginController = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace korveld::menu
