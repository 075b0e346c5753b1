/*
 * Sends a password reset request for a typed address and reports the outcome to the player. Each
 * change of the text runs the login controller's validity check, which colours the field and
 * switches the reset button. The controller answers through a callback, and success and failure
 * both pass through ResetCallback, which closes the popup and clears the address before it shows
 * anything.
 */
#include "game/menu/ResetPasswordPopup.h"

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/backend/api/ILoginController.h"
#include "game/core/TranslationDB.h"

namespace korveld::menu
{

ResetPasswordPopup::ResetPasswordPopup(Widgets widgets, ScreenHost* host, ILoginController* login)
    : MenuPopup(widgets.Root, host), mWidgets(widgets), mLoginController(login)
{
    mListeners.Add(mWidgets.EmailAdress->OnValueChanged(), [this](const std::string&) { OnEmailAddressInput(); });
    mListeners.Add(mWidgets.ResetButton->OnClick(), [this] { OnResetClick(); });
    // The cancel button is the optional widget here; the email field and the reset button are used
    // without a null test and must be set.
    if (mWidgets.CancelButton != nullptr)
    {
        mListeners.Add(mWidgets.CancelButton->OnClick(), [this] { OnCancelClick(); });
    }
    SetRootActive(false);
}

void ResetPasswordPopup::Open(ClosedCallback closed)
{
    // The silent clear fires no listener, so the check is run by hand to bring colour and button
    // in line with the empty text.
    mWidgets.EmailAdress->SetTextWithoutNotify("");
    OnEmailAddressInput();
    Show(std::move(closed));
}

bool ResetPasswordPopup::EmailValid() const
{
    return mLoginController->CheckEmailValid(mWidgets.EmailAdress->GetText());
}

void ResetPasswordPopup::OnEmailAddressInput()
{
    const bool valid = EmailValid();
    ColourByValidity(mWidgets.EmailAdress, valid, mHost->Colors());
    mWidgets.ResetButton->SetInteractable(valid);
}

void ResetPasswordPopup::OnResetClick()
{
    mHost->Play(EMenuSound::Click);
    // An address refused here ends like a failed request: deny sound, popup closed, message
    // queued.
    if (!EmailValid())
    {
        ResetCallback(false, "Invalid Emailaddress");
        return;
    }
    // The answer may arrive after this popup is destroyed. mAlive dies with it, so the expired
    // weak pointer keeps the lambda from touching a dangling this.
    std::weak_ptr<bool> alive = mAlive;
    mLoginController->ResetPassword(mWidgets.EmailAdress->GetText(),
                                    [this, alive](bool success, const std::string& message) {
                                        if (!alive.expired())
                                        {
                                            ResetCallback(success, message);
                                        }
                                    });
}

void ResetPasswordPopup::ResetCallback(bool success, const std::string& message)
{
    if (success)
    {
        CloseAndClear(true);
        mHost->ShowDialog(TranslationDB::Get("A password reset message has been sent to your email account"),
                          {TranslationDB::Get("Ok")});
        return;
    }
    mHost->Play(EMenuSound::Deny);
    CloseAndClear(false);
    mHost->QueueMessage(message);
}

void ResetPasswordPopup::OnCancelClick()
{
    mHost->Play(EMenuSound::Click);
    CloseAndClear(false);
}

void ResetPasswordPopup::CloseAndClear(bool result)
{
    Close(result);
    mWidgets.EmailAdress->SetTextWithoutNotify("");
}

} // namespace korveld::menu
