#pragma once

#include "game/menu/MenuPopup.h"
#include "game/menu/ScreenHost.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class Dropdown;
class GameObject;
class InputField;
class Text;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
class ConfigService;
class ILoginController;
class PlayerData;
class StringEncryption;
} // namespace korveld

namespace korveld::menu
{

class ChangePasswordPopup;
class GuestLicensePopup;
class RegisterPopup;
class ResetPasswordPopup;
class WelcomePopup;

/// The menu's start page: e-mail login, the remembered login with the automatic login on later starts, the
/// guest login after the terms were accepted, registration, password reset and change, logout, the dialog for
/// unverified accounts, and quitting on back. All account work goes through the login controller; the remembered
/// password is kept encrypted and the settings keep it in the credential store only.
class LoginPage
{
public:
    static constexpr const char* MAIN_SCREEN = "MainScreenBase";
    static constexpr const char* USER_NOT_FOUND = "User account not found.";
    static constexpr const char* INVALID_CREDENTIALS = "Invalid credentials.";

    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        engine::InputField* EmailAdress = nullptr;
        engine::InputField* Password = nullptr;
        engine::Text* VersionText = nullptr;
        engine::Toggle* ToggleRememberLogin = nullptr;
        engine::GameObject* DevUI = nullptr;
        engine::Dropdown* ServerDropdown = nullptr;
        engine::Text* LoggedInText = nullptr;
        engine::GameObject* LoggedInUI = nullptr;
        engine::GameObject* LoggedOutUI = nullptr;
        /// Optional.
        engine::GameObject* ChangePasswordObj = nullptr;
        engine::Button* LoginButton = nullptr;
        engine::Button* GuestButton = nullptr;
        engine::Button* RegisterButton = nullptr;
        engine::Button* ResetPasswordButton = nullptr;
        engine::Button* ChangePasswordButton = nullptr;
        engine::Button* LogoutButton = nullptr;
        engine::Button* ToGameButton = nullptr;
    };

    struct Services
    {
        ScreenHost* Host = nullptr;
        ILoginController* Login = nullptr;
        ConfigService* Config = nullptr;
        PlayerData* Player = nullptr;
        const StringEncryption* Encryption = nullptr;
        RegisterPopup* Register = nullptr;
        ResetPasswordPopup* Reset = nullptr;
        ChangePasswordPopup* Change = nullptr;
        WelcomePopup* Welcome = nullptr;
        GuestLicensePopup* License = nullptr;
        std::string Version;
        std::string SupportEmail;
    };

    /// Binds the controls and hides the developer panel.
    LoginPage(Widgets widgets, Services services);

    /// Fills the form from the settings; a forward opening also decides on the welcome popup or the automatic login.
    void Open(bool back);

    void OnLoginClick();
    void OnGuestLoginClick();
    void OnRegisterClick();
    void OnResetPasswordClick();
    void OnChangePasswordClick();
    void OnLogoutClick();
    void OnToGameClick();
    void OnBackClick();
    void OnServerDropdownChanged(int index);
    void OnEmailInput();
    void OnPasswordInput();

    bool EmailValid() const;
    bool PasswordValid() const;
    std::string NotVerifiedText() const;
    /// Whether the logged-in account goes to the main screen without the verification dialog: a confirmed
    /// account, or the shared guest account.
    bool NeedsNoVerification() const;
    /// The support line shown under every unexpected failure.
    std::string SupportNotice() const;

private:
    void UpdateUI();
    void SaveLoginData();
    void OnAppParametersUpdated();
    void OnLoginConditionChanged();
    void LoginCallback(bool success, const std::string& message);
    void AutoLoginCallback(bool success, const std::string& message);
    void LogoutCallback(bool success, const std::string& message);
    void RegisterCallback();
    void OnWelcomeSelected(int index);
    void OnWrongPwdDecision(int index);
    void OnVerifyDialogDecision(int index);
    void ShowVerifyDialog(const std::string& text);
    void FocusEmail();
    void FocusPassword();
    std::string DecryptedPassword() const;
    void ColourField(engine::InputField* field, bool valid);
    /// A callback into this page that does nothing once the page is gone.
    template <class F> auto Guarded(F f);

    Widgets mWidgets;
    Services mServices;
    ListenerSet mListeners;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace korveld::menu
