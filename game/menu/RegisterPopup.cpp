/*
 * Runs the registration form: each input event recolours its field and re-evaluates whether the
 * register button may be pressed. A valid user name also starts a timer, which the per-frame
 * ticker watches to ask the login controller whether the name is taken. The answer comes back
 * through a callback and feeds the same button condition. Registering ends in closing the popup
 * with the result, followed by either the success callback or a queued error message.
 */
#include "game/menu/RegisterPopup.h"

#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/ILoginController.h"
#include "game/core/TranslationDB.h"
#include "game/menu/ScreenTicker.h"

namespace korveld::menu
{

namespace
{
// Doubles as the lookup key for the translation, so both uses must share this exact text. It is
// display text only: the login controller decides whether a name is valid.
constexpr const char* NAME_RULE = "Username must be between 3 and 20 characters.";
}

// Only ButtonCancel and UpdatingImageRect may be null; the root and the other widgets are used
// unchecked here or in Open.
RegisterPopup::RegisterPopup(Widgets widgets, ScreenHost* host, ILoginController* login,
                             std::function<double()> realTime, std::string supportEmail)
    : MenuPopup(widgets.Root, host), mWidgets(widgets), mLoginController(login), mRealTime(std::move(realTime)),
      mSupportEmail(std::move(supportEmail))
{
    mListeners.Add(mWidgets.Username->OnValueChanged(), [this](const std::string&) { OnUsernameInput(); });
    mListeners.Add(mWidgets.EMailAdress->OnValueChanged(), [this](const std::string&) { OnEmailAddressInput(); });
    mListeners.Add(mWidgets.Password->OnValueChanged(), [this](const std::string&) { OnPasswordInput(); });
    for (engine::Toggle* toggle : {mWidgets.ToggleDP, mWidgets.ToggleTOS})
    {
        mListeners.Add(toggle->OnValueChanged(), [this](bool) { OnRegisterConditionChange(); });
    }
    mListeners.Add(mWidgets.ButtonRegister->OnClick(), [this] { OnRegisterClick(); });
    if (mWidgets.ButtonCancel != nullptr)
    {
        mListeners.Add(mWidgets.ButtonCancel->OnClick(), [this] { OnCancelClick(); });
    }
    // The popup is not a component, so it gets its frame updates from a ticker placed on its root
    // object.
    mTicker = mRoot->AddComponent<ScreenTicker>();
    mTicker->Step = [this](float dt) { Tick(dt); };
    SetRootActive(false);
}

RegisterPopup::~RegisterPopup()
{
    // The ticker may already be gone, hence the handle. If it is still there, its step holds a raw
    // pointer to this popup and has to be cleared before the popup dies.
    if (ScreenTicker* ticker = mTicker.Get())
    {
        ticker->Step = nullptr;
    }
}

void RegisterPopup::Open(std::function<void()> successCallback, ClosedCallback closed)
{
    Show(std::move(closed));
    mSuccessCallback = std::move(successCallback);
    if (mWidgets.UpdatingImageRect != nullptr)
    {
        mWidgets.UpdatingImageRect->GetGameObject()->SetActive(false);
    }
    // The fields are reset without notifying, so no input handler runs on a half-cleared form; the
    // one call to OnRegisterConditionChange below then sets the button from the final state.
    mWidgets.ToggleDP->SetIsOnWithoutNotify(false);
    mWidgets.ToggleTOS->SetIsOnWithoutNotify(false);
    mWidgets.Username->SetTextWithoutNotify("");
    mWidgets.Password->SetTextWithoutNotify("");
    mWidgets.EMailAdress->SetTextWithoutNotify("");
    mWidgets.UsernameInfoText->SetText(TranslationDB::Get(NAME_RULE));
    mUsernameTaken = false;
    mCheckingUsername = false;
    // A negative time means that no name check is due.
    mLastUsernameInputChange = -1.0;
    ILoginController* login = mLoginController;
    // Captures the controller rather than the popup, because the filter stays on the field and
    // must not depend on this object's lifetime. A refused character is replaced by the null
    // character.
    mWidgets.Password->SetCharacterFilter([login](const std::string&, int, char32_t character) -> char32_t {
        return login->IsPasswordCharAllowed(character) ? character : U'\0';
    });
    OnRegisterConditionChange();
    mWidgets.Username->Select();
    mWidgets.Username->ActivateInputField();
}

bool RegisterPopup::UsernameValid() const
{
    return mLoginController->CheckUsernameValid(mWidgets.Username->GetText());
}

bool RegisterPopup::EmailValid() const
{
    return mLoginController->CheckEmailValid(mWidgets.EMailAdress->GetText());
}

bool RegisterPopup::PasswordValid() const
{
    return mLoginController->CheckPasswordValid(mWidgets.Password->GetText());
}

void RegisterPopup::ColourField(engine::InputField* field, bool valid)
{
    ColourByValidity(field, valid, mHost->Colors());
}

void RegisterPopup::OnUsernameInput()
{
    const bool valid = UsernameValid();
    ColourField(mWidgets.Username, valid);
    mWidgets.UsernameInfoText->SetText(valid ? std::string("Username is ok") : TranslationDB::Get(NAME_RULE));
    // An earlier "taken" answer applied to the previous text, so any edit lifts it until the
    // server has been asked again.
    mUsernameTaken = false;
    if (valid)
    {
        // Every further valid edit restarts the delay, so typing quickly leads to one request
        // instead of one per letter.
        mLastUsernameInputChange = mRealTime();
    }
    OnRegisterConditionChange();
}

void RegisterPopup::OnEmailAddressInput()
{
    ColourField(mWidgets.EMailAdress, EmailValid());
    OnRegisterConditionChange();
}

void RegisterPopup::OnPasswordInput()
{
    ColourField(mWidgets.Password, PasswordValid());
    OnRegisterConditionChange();
}

void RegisterPopup::OnRegisterConditionChange()
{
    // A check still running does not block the button; only a name reported as taken does.
    mWidgets.ButtonRegister->SetInteractable(mWidgets.ToggleDP->IsOn() && mWidgets.ToggleTOS->IsOn() &&
                                             UsernameValid() && EmailValid() && PasswordValid() && !mUsernameTaken);
}

void RegisterPopup::Tick(float unscaledDeltaTime)
{
    if (!IsOpen())
    {
        return;
    }
    // With a valid edit at 12.0 s, a frame at 12.5 s still waits and one at 12.51 s sends the
    // request.
    if (mLastUsernameInputChange > 0.0 && mRealTime() - mLastUsernameInputChange > CHECK_DELAY_SECONDS)
    {
        // Cleared first so that the next frame does not send the same request again.
        mLastUsernameInputChange = -1.0;
        // Set before the call, so that an answer delivered during the call itself still leaves the
        // flag false.
        mCheckingUsername = true;
        // The answer may arrive after the popup is destroyed; the weak pointer has then expired
        // and the callback leaves `this` untouched.
        std::weak_ptr<bool> alive = mAlive;
        mLoginController->UsernameExists(mWidgets.Username->GetText(),
                                         [this, alive](const std::string& username, bool taken) {
                                             if (!alive.expired())
                                             {
                                                 UsernameCheckCallback(username, taken);
                                             }
                                         });
    }
    if (mWidgets.UpdatingImageRect != nullptr)
    {
        mWidgets.UpdatingImageRect->GetGameObject()->SetActive(mCheckingUsername);
        if (mCheckingUsername)
        {
            engine::Transform& transform = *mWidgets.UpdatingImageRect->GetGameObject()->GetTransform();
            // Scaling by the frame time keeps the speed independent of the frame rate: a frame of
            // 0.02 s turns the indicator by -10 degrees.
            transform.SetLocalRotation(transform.GetLocalRotation() *
                                       engine::Quaternion::Euler(0.0f, 0.0f,
                                                                 INDICATOR_DEGREES_PER_SECOND * unscaledDeltaTime));
        }
    }
}

void RegisterPopup::UsernameCheckCallback(const std::string& username, bool taken)
{
    // The text may have changed while the request ran, so an answer about "anna" is ignored once
    // the field reads "anna2".
    if (taken && mWidgets.Username->GetText() == username)
    {
        ColourField(mWidgets.Username, false);
        mWidgets.UsernameInfoText->SetText(TranslationDB::Get("Username is not available."));
        mUsernameTaken = true;
    }
    mCheckingUsername = false;
    OnRegisterConditionChange();
}

void RegisterPopup::OnRegisterClick()
{
    mHost->Play(EMenuSound::Click);
    std::weak_ptr<bool> alive = mAlive;
    mLoginController->Register(mWidgets.EMailAdress->GetText(), mWidgets.Password->GetText(),
                               mWidgets.Username->GetText(), "default",
                               [this, alive](bool success, const std::string& message) {
                                   if (!alive.expired())
                                   {
                                       RegisterCallback(success, message);
                                   }
                               });
}

void RegisterPopup::RegisterCallback(bool success, const std::string& message)
{
    if (!success)
    {
        // The chosen name, never the e-mail address or the password.
        engine::Log::Error("Register failed for user: " + mWidgets.Username->GetText() + " with error: " + message);
        mHost->Play(EMenuSound::Deny);
        Close(false);
        mHost->QueueMessage(message + "\n" + TranslationDB::Get("Please contact support at: ") + mSupportEmail);
        return;
    }
    // Copied before closing, because Close runs the opener's callback, which could open this popup
    // again and overwrite the member.
    std::function<void()> successCallback = mSuccessCallback;
    Close(true);
    if (successCallback)
    {
        successCallback();
    }
}

void RegisterPopup::OnCancelClick()
{
    Close(false);
}

} // namespace korveld::menu
