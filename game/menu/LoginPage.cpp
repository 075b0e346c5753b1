/*
 * Runs the login screen: it fills the fields from the stored settings, checks them on each input,
 * and sends login, guest login, registration and logout requests to the services. Open leads to
 * the welcome popup, an automatic login or a focused email field. Answers arrive later through
 * callbacks wrapped by Guarded, which drops them once the page is gone. A successful login goes to
 * the main screen, by way of a verification dialog if the account is unconfirmed and not a guest.
 * The ConfigData record is shared state: SaveLoginData must write it before a manual login,
 * because the callbacks take the address from there.
 */
#include "game/menu/LoginPage.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/ILoginController.h"
#include "game/core/ConfigService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/ChangePasswordPopup.h"
#include "game/menu/GuestLicensePopup.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/RegisterPopup.h"
#include "game/menu/ResetPasswordPopup.h"
#include "game/menu/WelcomePopup.h"
#include "game/model/PlayerData.h"
#include "game/model/util/StringEncryption.h"

namespace korveld::menu
{

namespace
{

// Without a translation table the answer is no, so callers fall back to English.
bool IsGerman()
{
    const TranslationDB* db = TranslationDB::Get();
    return db != nullptr && db->Language() == TranslationDB::ELanguage::German;
}

// Replaces only the first placeholder, whose three characters give the length 3. The inserted
// value is not searched again, and a text without a placeholder comes back unchanged.
std::string Format(std::string text, const std::string& value)
{
    if (const std::size_t at = text.find("{0}"); at != std::string::npos)
    {
        text.replace(at, 3, value);
    }
    return text;
}

} // namespace

// Wraps a callback that may be answered after the page has been destroyed. It holds mAlive weakly,
// so a pending request does not keep the flag alive, and an expired flag means `f` and the `this`
// inside it are not touched. The return type is deduced, so the definition has to stand above its
// uses.
template <class F> auto LoginPage::Guarded(F f)
{
    return [alive = std::weak_ptr<bool>(mAlive), f = std::move(f)](auto&&... args) {
        if (!alive.expired())
        {
            f(std::forward<decltype(args)>(args)...);
        }
    };
}

LoginPage::LoginPage(Widgets widgets, Services services) : mWidgets(widgets), mServices(std::move(services))
{
    mListeners.Add(mWidgets.EmailAdress->OnValueChanged(), [this](const std::string&) { OnEmailInput(); });
    mListeners.Add(mWidgets.Password->OnValueChanged(), [this](const std::string&) { OnPasswordInput(); });
    // Buttons are optional in a layout: an absent one simply gets no listener. The two input
    // fields above are used unchecked and must exist.
    const auto bind = [this](engine::Button* button, auto action) {
        if (button != nullptr)
        {
            mListeners.Add(button->OnClick(), action);
        }
    };
    bind(mWidgets.LoginButton, [this] { OnLoginClick(); });
    bind(mWidgets.GuestButton, [this] { OnGuestLoginClick(); });
    bind(mWidgets.RegisterButton, [this] { OnRegisterClick(); });
    bind(mWidgets.ResetPasswordButton, [this] { OnResetPasswordClick(); });
    bind(mWidgets.ChangePasswordButton, [this] { OnChangePasswordClick(); });
    bind(mWidgets.LogoutButton, [this] { OnLogoutClick(); });
    bind(mWidgets.ToGameButton, [this] { OnToGameClick(); });
    if (mWidgets.ServerDropdown != nullptr)
    {
        mListeners.Add(mWidgets.ServerDropdown->OnValueChanged(), [this](int index) { OnServerDropdownChanged(index); });
    }
    SetObjectActive(mWidgets.DevUI, false);
}

// `back` marks a return to the page. Only a fresh opening may show the welcome popup or log in
// automatically; otherwise coming back with a remembered login would send the player straight in
// again.
void LoginPage::Open(bool back)
{
    SetObjectActive(mWidgets.Root, true);
    UpdateUI();
    if (mWidgets.VersionText != nullptr)
    {
        mWidgets.VersionText->SetText(mServices.Version);
    }
    const ConfigData& config = mServices.Config->GetConfigData();
    mWidgets.ToggleRememberLogin->SetIsOnWithoutNotify(config.AutoLogin);
    // With nothing remembered, the fields keep what they already hold.
    if (config.AutoLogin)
    {
        mWidgets.EmailAdress->SetTextWithoutNotify(config.Login);
        mWidgets.Password->SetTextWithoutNotify(DecryptedPassword());
    }
    // The silent setters above do not run the input handlers, so they are called by hand to colour
    // the fields and set the login button. Both fields are filled first, because the button
    // depends on both.
    OnEmailInput();
    OnPasswordInput();
    if (back)
    {
        FocusEmail();
    }
    else
    {
        OnAppParametersUpdated();
    }
}

// Returns an empty string when nothing is stored, no encryption is available or decryption fails.
// Callers treat empty as no usable password, so none of these cases reaches an automatic login.
std::string LoginPage::DecryptedPassword() const
{
    const std::string& stored = mServices.Config->GetConfigData().Password;
    if (stored.empty() || mServices.Encryption == nullptr)
    {
        return {};
    }
    auto plain = mServices.Encryption->Decrypt(stored);
    if (!plain)
    {
        // Never the stored text itself.
        engine::Log::Warning("the remembered password could not be decrypted");
        return {};
    }
    // Value() is called on an rvalue so that the text can be moved out of the result.
    return std::move(plain).Value();
}

// The first start takes precedence, even over a remembered login. Next comes the automatic login,
// and if that is not possible the player types the address.
void LoginPage::OnAppParametersUpdated()
{
    ConfigData& config = mServices.Config->GetConfigData();
    if (config.FirstStart)
    {
        mServices.Welcome->Open(IsGerman(), Guarded([this](int index) { OnWelcomeSelected(index); }));
        return;
    }
    const std::string password = DecryptedPassword();
    // Both forms of the password are tested: the stored one may be present and still fail to
    // decrypt, which leaves the plain one empty. The field focus below is then used instead.
    if (config.AutoLogin && !config.Login.empty() && !config.Password.empty() && !password.empty())
    {
        mServices.Login->Login(config.Login, password,
                               Guarded([this](bool success, const std::string& message) {
                                   AutoLoginCallback(success, message);
                               }));
        mWidgets.LoginButton->Select();
        return;
    }
    FocusEmail();
}

// Index 0 means registering, both in the welcome popup and in the Yes/No dialog for an unknown
// address. Any other answer goes back to the email field.
void LoginPage::OnWelcomeSelected(int index)
{
    if (index == 0)
    {
        OnRegisterClick();
    }
    else
    {
        FocusEmail();
    }
}

void LoginPage::OnLoginClick()
{
    mServices.Host->Play(EMenuSound::Click);
    // Stored before the request, because LoginCallback names the account from config.Login, not
    // from the field, which may have changed by then.
    SaveLoginData();
    mServices.Login->Login(mWidgets.EmailAdress->GetText(), mWidgets.Password->GetText(),
                           Guarded([this](bool success, const std::string& message) { LoginCallback(success, message); }));
}

// Empties the form first, so that SaveLoginData then stores an empty login, no password and no
// automatic login for the guest.
void LoginPage::OnGuestLoginClick()
{
    mServices.Host->Play(EMenuSound::Click);
    mWidgets.EmailAdress->SetTextWithoutNotify("");
    mWidgets.Password->SetTextWithoutNotify("");
    mWidgets.ToggleRememberLogin->SetIsOnWithoutNotify(false);
    OnEmailInput();
    OnPasswordInput();
    // Shared by both paths below, so that nothing is saved or requested until the licence is
    // accepted. Declining leaves the cleared form and the stored login as they are.
    const auto login = [this] {
        SaveLoginData();
        mServices.Login->GuestLogin(
            Guarded([this](bool success, const std::string& message) { LoginCallback(success, message); }));
    };
    if (mServices.Config->GetConfigData().LicenseAccepted)
    {
        login();
        return;
    }
    mServices.License->Open(Guarded([login](bool accepted) {
        if (accepted)
        {
            login();
        }
    }));
}

// Password and AutoLogin change together: either an encrypted password with AutoLogin on, or an
// empty password with it off. The address is stored in both cases, remembered login or not.
void LoginPage::SaveLoginData()
{
    ConfigData& config = mServices.Config->GetConfigData();
    config.Login = mWidgets.EmailAdress->GetText();
    if (mWidgets.ToggleRememberLogin->IsOn())
    {
        // Missing encryption is turned into a failed result, so it takes the same path as a failed
        // encryption.
        auto encrypted = mServices.Encryption != nullptr ? mServices.Encryption->Encrypt(mWidgets.Password->GetText())
                                                         : engine::Result<std::string>::Fail("no encryption");
        if (encrypted)
        {
            config.Password = std::move(encrypted).Value();
            config.AutoLogin = true;
        }
        else
        {
            // Nothing is remembered rather than the password in the clear.
            engine::Log::Error("the password could not be encrypted and is not remembered");
            config.Password.clear();
            config.AutoLogin = false;
        }
    }
    else
    {
        config.Password.clear();
        config.AutoLogin = false;
    }
    mServices.Config->SaveConfig();
}

// Sorts the answer into success, two errors the player can act on, and the rest. The error codes
// are compared as received and translated only for display.
void LoginPage::LoginCallback(bool success, const std::string& message)
{
    const ConfigData& config = mServices.Config->GetConfigData();
    if (success)
    {
        // The page is switched to its logged-in state before leaving, so it is already right
        // beneath the verification dialog.
        UpdateUI();
        mServices.Config->SaveConfig();
        if (NeedsNoVerification())
        {
            mServices.Host->ShowPage(MAIN_SCREEN);
        }
        else
        {
            ShowVerifyDialog(NotVerifiedText());
        }
        return;
    }
    // Yes is option 0 and therefore opens the registration through OnWelcomeSelected; No focuses
    // the email field.
    if (message == USER_NOT_FOUND)
    {
        mServices.Host->ShowDialog(
            Format(TranslationDB::Get("We could not find an account with the email address {0} in our records. Do "
                                      "you want to register a new account?"),
                   config.Login),
            {TranslationDB::Get("Yes"), TranslationDB::Get("No")},
            Guarded([this](int index) { OnWelcomeSelected(index); }));
        return;
    }
    if (message == INVALID_CREDENTIALS)
    {
        // The order of these three options is the index that OnWrongPwdDecision tests, so both
        // have to change together.
        mServices.Host->ShowDialog(
            Format(TranslationDB::Get("Incorrect password for account {0}"), config.Login),
            {TranslationDB::Get("Try Again"), TranslationDB::Get("Reset Password"), TranslationDB::Get("Contact Support")},
            Guarded([this](int index) { OnWrongPwdDecision(index); }));
        return;
    }
    // Log lines never carry the e-mail address.
    engine::Log::Error(std::string("Login failed, confirmed = ") + (mServices.Player->IsConfirmed ? "True" : "False") +
                       ", error = " + message);
    mServices.Host->Play(EMenuSound::Deny);
    mServices.Host->QueueMessage(TranslationDB::Get(message) + "\n\n" + SupportNotice());
}

// Index 2 writes to support and 1 opens the reset popup; 0 only tries again. In each case the
// rejected password is cleared, and OnPasswordInput is called because the silent setter does not
// update the colour and the login button.
void LoginPage::OnWrongPwdDecision(int index)
{
    if (index == 2)
    {
        mServices.Host->OpenUrl("mailto:" + mServices.SupportEmail + "?subject=Login%20Issue");
    }
    else if (index == 1)
    {
        mServices.Reset->Open();
    }
    mWidgets.Password->SetTextWithoutNotify("");
    OnPasswordInput();
    FocusPassword();
}

void LoginPage::ShowVerifyDialog(const std::string& text)
{
    // Resend is option 0 and Continue option 1, as OnVerifyDialogDecision expects.
    mServices.Host->ShowDialog(text, {"Resend Email", "Continue"},
                               Guarded([this](int index) { OnVerifyDialogDecision(index); }));
}

void LoginPage::OnVerifyDialogDecision(int index)
{
    if (index == 0)
    {
        mServices.Login->RequestVerificationMail();
        // The main screen follows from the message's callback, not directly, so the notice is not
        // skipped.
        mServices.Host->ShowErrorMessage("The verification email has been sent again.",
                                         Guarded([this] { mServices.Host->ShowPage(MAIN_SCREEN); }));
    }
    else if (index == 1)
    {
        mServices.Host->ShowPage(MAIN_SCREEN);
    }
}

bool LoginPage::NeedsNoVerification() const
{
    // The shared guest account has no mailbox of the player's: telling the guest that a verification mail went out
    // would be untrue, and nothing the guest does could verify it.
    return mServices.Player->IsConfirmed || mServices.Player->IsGuest();
}

std::string LoginPage::NotVerifiedText() const
{
    // The wording is chosen here instead of through the translation table, so every language
    // except German gets the English text.
    if (IsGerman())
    {
        return "Dein Account wurde noch nicht bestätigt. Eine Email mit einem Bestätigungslink wurde an deine Adresse "
               "geschickt. Solange du deinen Account nicht bestätigt hast, sind einige Funktionen des Spiels nicht "
               "verfügbar.";
    }
    return "Your account is not verified yet. An email containing a verification link was sent to your email adress. "
           "Unless you verify your account, some functions of the game are not available for you.";
}

std::string LoginPage::SupportNotice() const
{
    return TranslationDB::Get("If you need assistance, please contact support at: ") + mServices.SupportEmail;
}

// Unlike LoginCallback, a wrong password opens no dialog, since the player did not ask for this
// login: the field is emptied and focused. Other errors are reported as usual.
void LoginPage::AutoLoginCallback(bool success, const std::string& message)
{
    if (success)
    {
        if (NeedsNoVerification())
        {
            mServices.Host->ShowPage(MAIN_SCREEN);
        }
        else
        {
            ShowVerifyDialog(NotVerifiedText());
        }
        return;
    }
    ConfigData& config = mServices.Config->GetConfigData();
    engine::Log::Error(std::string("Autologin failed, confirmed = ") +
                       (mServices.Player->IsConfirmed ? "True" : "False"));
    if (message == INVALID_CREDENTIALS)
    {
        mWidgets.Password->SetTextWithoutNotify("");
        OnPasswordInput();
        FocusPassword();
    }
    else
    {
        mServices.Host->Play(EMenuSound::Deny);
        mServices.Host->QueueMessage(TranslationDB::Get(message) + "\n\n" + SupportNotice());
    }
    // Any failure, not only a wrong password, turns the automatic login off. The toggle is set
    // along with the record, so that the next SaveLoginData reads the same choice from it.
    mWidgets.ToggleRememberLogin->SetIsOnWithoutNotify(false);
    config.AutoLogin = false;
}

void LoginPage::OnRegisterClick()
{
    mServices.Host->Play(EMenuSound::Click);
    mServices.Register->Open(Guarded([this] { RegisterCallback(); }));
}

// An account that is already confirmed skips the verification dialog. Otherwise both answers to
// that dialog lead on to the main screen.
void LoginPage::RegisterCallback()
{
    if (mServices.Player->IsConfirmed)
    {
        mServices.Host->ShowPage(MAIN_SCREEN);
        return;
    }
    ShowVerifyDialog("Welcome to Korveld!\n Please verify your account by clicking the link in the email we have sent "
                     "you. Unless you verify your account, some functions of the game are not available for you.");
}

void LoginPage::OnResetPasswordClick()
{
    mServices.Host->Play(EMenuSound::Click);
    mServices.Reset->Open();
}

void LoginPage::OnChangePasswordClick()
{
    mServices.Host->Play(EMenuSound::Click);
    mServices.Change->Open();
}

void LoginPage::OnLogoutClick()
{
    mServices.Host->Play(EMenuSound::Click);
    mServices.Login->Logout(Guarded([this](bool success, const std::string& message) { LogoutCallback(success, message); }));
}

// A failed logout is reported, but the page is refreshed either way: UpdateUI asks the login
// service for the actual state, so the logged-in view stays if the session does.
void LoginPage::LogoutCallback(bool success, const std::string& message)
{
    if (!success)
    {
        mServices.Host->Play(EMenuSound::Deny);
        mServices.Host->QueueMessage("Logout: " + message);
    }
    const ConfigData& config = mServices.Config->GetConfigData();
    mWidgets.ToggleRememberLogin->SetIsOnWithoutNotify(config.AutoLogin);
    mWidgets.EmailAdress->SetTextWithoutNotify(config.Login);
    // The address is refilled in any case, the password only when it is meant to be remembered. An
    // unreadable one gives an empty field.
    mWidgets.Password->SetTextWithoutNotify(config.AutoLogin ? DecryptedPassword() : std::string());
    OnEmailInput();
    OnPasswordInput();
    UpdateUI();
}

void LoginPage::OnToGameClick()
{
    // Tested at the click, so without a session the button does nothing.
    if (mServices.Login->IsLoggedIn())
    {
        mServices.Host->ShowPage(MAIN_SCREEN);
    }
}

void LoginPage::OnBackClick()
{
    // Keeps what was typed for the next start. While logged in, the record is left as it stands
    // and not overwritten from the form.
    if (!mServices.Login->IsLoggedIn())
    {
        SaveLoginData();
    }
    mServices.Login->QuitApp();
}

void LoginPage::OnServerDropdownChanged(int index)
{
    engine::Log::Info("server changed");
    // The index is stored and saved before the server is looked up. If the lookup finds none, the
    // choice stays in the settings and the login service keeps its current server.
    mServices.Config->GetConfigData().Server = index;
    mServices.Config->SaveConfig();
    if (const ServerDB::ServerConfig* server = mServices.Config->GetServerConfig(); server != nullptr)
    {
        mServices.Login->SelectServer(*server);
    }
}

// The rule itself belongs to the login service; the page only passes on the current text, so the
// colours and the login button follow the same test.
bool LoginPage::EmailValid() const
{
    return mServices.Login->CheckEmailValid(mWidgets.EmailAdress->GetText());
}

bool LoginPage::PasswordValid() const
{
    return mServices.Login->CheckPasswordValid(mWidgets.Password->GetText());
}

void LoginPage::ColourField(engine::InputField* field, bool valid)
{
    ColourByValidity(field, valid, mServices.Host->Colors());
}

// Colours only its own field, but has the login button checked again, as that depends on both.
// Code that changes the text silently has to call this itself.
void LoginPage::OnEmailInput()
{
    ColourField(mWidgets.EmailAdress, EmailValid());
    OnLoginConditionChanged();
}

void LoginPage::OnPasswordInput()
{
    ColourField(mWidgets.Password, PasswordValid());
    OnLoginConditionChanged();
}

// Tests both fields afresh instead of remembering earlier results, so it does not matter which
// field changed last.
void LoginPage::OnLoginConditionChanged()
{
    mWidgets.LoginButton->SetInteractable(EmailValid() && PasswordValid());
}

// Takes the session state from the login service on each call, and shows exactly one of the two
// views. It has to be called after anything that logs in or out.
void LoginPage::UpdateUI()
{
    const bool loggedIn = mServices.Login->IsLoggedIn();
    SetObjectActive(mWidgets.LoggedInUI, loggedIn);
    SetObjectActive(mWidgets.LoggedOutUI, !loggedIn);
    if (mWidgets.LoggedInText != nullptr)
    {
        // A guest login stores an empty address, so the name is written out here; the line would
        // otherwise end after "Logged in as".
        const bool guest = mServices.Player->IsGuest();
        mWidgets.LoggedInText->SetText(TranslationDB::Get("Logged in as") + " " +
                                       (guest ? std::string("Guest") : mServices.Config->GetConfigData().Login));
    }
    // Offered only to players with an account of their own, not to guests.
    SetObjectActive(mWidgets.ChangePasswordObj, loggedIn && !mServices.Player->IsGuest());
}

void LoginPage::FocusEmail()
{
    mWidgets.EmailAdress->Select();
    mWidgets.EmailAdress->ActivateInputField();
}

void LoginPage::FocusPassword()
{
    mWidgets.Password->Select();
    mWidgets.Password->ActivateInputField();
}

} // namespace korveld::menu
