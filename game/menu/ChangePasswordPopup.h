#pragma once

#include "game/core/ControllerTasks.h"
#include "game/menu/MenuPopup.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class InputField;
class Scheduler;
} // namespace korveld::engine

namespace korveld
{
class ILoginController;
}

namespace korveld::menu
{

/// Changes the logged-in account's password from the old and the new one. The change button is not gated: the
/// controller's answer decides.
class ChangePasswordPopup : public MenuPopup<bool>
{
public:
    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::InputField* InputOldPassword = nullptr;
        engine::InputField* InputNewPassword = nullptr;
        engine::Button* ChangeButton = nullptr;
        engine::Button* CancelButton = nullptr;
    };

    ChangePasswordPopup(Widgets widgets, ScreenHost* host, ILoginController* login, engine::Scheduler* scheduler);

    void Open(ClosedCallback closed = {});
    void OnPasswordInput();
    void OnChangeClick();
    void OnCancelClick();

private:
    engine::Task<void> RunChange(std::string oldPassword, std::string newPassword);

    Widgets mWidgets;
    ILoginController* mLoginController = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld::menu
