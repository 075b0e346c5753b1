/*
 * Runs the password change form. The constructor wires the controls and hides the root, Open
 * prepares the fields and shows the popup, and a click on the change button starts RunChange as a
 * task. That task waits for the controller's answer, closes the popup with true or false, and then
 * reports the outcome through the host. Typing a new password only recolours its field.
 */
#include "game/menu/ChangePasswordPopup.h"

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/backend/api/ILoginController.h"
#include "game/core/TranslationDB.h"

namespace korveld::menu
{

ChangePasswordPopup::ChangePasswordPopup(Widgets widgets, ScreenHost* host, ILoginController* login,
                                         engine::Scheduler* scheduler)
    : MenuPopup(widgets.Root, host), mWidgets(widgets), mLoginController(login), mTasks(scheduler)
{
    mListeners.Add(mWidgets.InputNewPassword->OnValueChanged(), [this](const std::string&) { OnPasswordInput(); });
    mListeners.Add(mWidgets.ChangeButton->OnClick(), [this] { OnChangeClick(); });
    if (mWidgets.CancelButton != nullptr)
    {
        mListeners.Add(mWidgets.CancelButton->OnClick(), [this] { OnCancelClick(); });
    }
    SetRootActive(false);
}

void ChangePasswordPopup::Open(ClosedCallback closed)
{
    mWidgets.InputOldPassword->SetTextWithoutNotify("");
    mWidgets.InputNewPassword->SetTextWithoutNotify("");
    ILoginController* login = mLoginController;
    // A refused character is answered with U'\0'. The filter holds the controller pointer rather
    // than this popup, so the controller must stay alive as long as the field can call it.
    mWidgets.InputNewPassword->SetCharacterFilter([login](const std::string&, int, char32_t character) -> char32_t {
        return login->IsPasswordCharAllowed(character) ? character : U'\0';
    });
    Show(std::move(closed));
}

void ChangePasswordPopup::OnPasswordInput()
{
    const bool valid = mLoginController->CheckPasswordValid(mWidgets.InputNewPassword->GetText());
    ColourByValidity(mWidgets.InputNewPassword, valid, mHost->Colors());
}

void ChangePasswordPopup::OnChangeClick()
{
    mHost->Play(EMenuSound::Click);
    // The texts go into the task by value, so later edits of the fields cannot change a running
    // request. If the task does not start, no answer will come, so the popup closes with false
    // here.
    if (!mTasks.Start(RunChange(mWidgets.InputOldPassword->GetText(), mWidgets.InputNewPassword->GetText())))
    {
        mHost->Play(EMenuSound::Deny);
        Close(false);
        mHost->QueueMessage("no frame loop");
    }
}

engine::Task<void> ChangePasswordPopup::RunChange(std::string oldPassword, std::string newPassword)
{
    // Everything after the await uses members of this popup, so it must still exist when the
    // answer arrives.
    const BackendReply reply = co_await mLoginController->ChangePassword(std::move(oldPassword), std::move(newPassword));
    if (reply.Success())
    {
        Close(true);
        mHost->ShowDialog(TranslationDB::Get("Your password has been changed"), {TranslationDB::Get("Ok")});
    }
    else
    {
        mHost->Play(EMenuSound::Deny);
        Close(false);
        mHost->QueueMessage(reply.Message());
    }
}

void ChangePasswordPopup::OnCancelClick()
{
    mHost->Play(EMenuSound::Click);
    Close(false);
}

} // namespace korveld::menu
