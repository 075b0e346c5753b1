#pragma once

// The account screens built with their layout into a headless test scene, bound to a login controller stand-in
// (or a real one) and to settings in a temporary folder; pictures of the screens for people to look at.

#include "apps/contentbuilder/AccountContent.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "game/backend/api/ILoginController.h"
#include "game/core/ConfigService.h"
#include "game/core/StateService.h"
#include "game/menu/ScreenHost.h"
#include "game/model/util/StringEncryption.h"
#include "tests/support/ui/UiTestHost.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korveld::menu::testing
{

/// A login controller that records its calls and answers when the test says so.
class FakeLoginController : public ILoginController
{
public:
    struct Call
    {
        std::string Operation;
        std::string First;
        std::string Second;
    };

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void Login(std::string email, std::string password, ResultCallback callback) override;
    void Register(std::string email, std::string password, std::string nickname, std::string country,
                  ResultCallback callback) override;
    void Logout(ResultCallback callback) override;
    void ResetPassword(std::string email, ResultCallback callback) override;
    void AutoLogin(ResultCallback callback) override;
    void GuestLogin(ResultCallback callback) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    bool IsLoggedIn() override { return LoggedIn; }
    engine::Task<BackendReply> GetAppConfig() override;
    engine::Task<BackendReply> ChangePassword(std::string oldPassword, std::string newPassword) override;
    void RequestVerificationMail() override { Calls.push_back({"RequestVerificationMail", {}, {}}); }
    void QuitApp() override { Calls.push_back({"QuitApp", {}, {}}); }
    void UsernameExists(std::string username, UsernameCallback callback) override;
    bool CheckEmailValid(const std::string& email) override;
    bool CheckPasswordValid(const std::string& password) override;
    bool CheckUsernameValid(const std::string& username) override;
    bool IsPasswordCharAllowed(char32_t passwordChar) override;

    /// Answers the oldest pending result callback.
    bool Answer(bool success, const std::string& message);
    /// Answers the oldest pending name check.
    bool AnswerName(bool taken);
    std::vector<std::string> Operations() const;

    std::vector<Call> Calls;
    bool LoggedIn = false;
    /// Whether a successful login makes a session.
    bool LoginCreatesSession = true;
    BackendReply ChangeReply{true, "ok"};
    std::vector<std::pair<std::string, ResultCallback>> Pending;
    std::vector<std::pair<std::string, UsernameCallback>> PendingNames;
};

/// The screens, their host and the settings of one test.
class AccountScreens
{
public:
    explicit AccountScreens(uitest::UiTestHost& host, ILoginController* login, StateService* state = nullptr);
    ~AccountScreens();

    /// Settings read again from the same files, as on the next start of the game.
    void Restart();
    /// A picture of the screens' canvas (build/<preset>/artifacts/ui/<name>.png).
    void Picture(const std::string& name);

    ConfigData& Config() { return mConfigService->GetConfigData(); }
    PlayerData& Player() { return mState->PlayerState; }
    const StringEncryption& Encryption() const { return mEncryption; }
    engine::CredentialStore& Credentials() { return *mCredentials; }
    std::filesystem::path PrefsFile() const { return mRoot / "prefs.json"; }

    uitest::UiTestHost& Host;
    ScreenHost Screens;
    engine::Canvas* Canvas = nullptr;
    LoginPage::Widgets LoginWidgets;
    RegisterPopup::Widgets RegisterWidgets;
    ResetPasswordPopup::Widgets ResetWidgets;
    ChangePasswordPopup::Widgets ChangeWidgets;
    WelcomePopup::Widgets WelcomeWidgets;
    GuestLicensePopup::Widgets LicenseWidgets;
    std::unique_ptr<RegisterPopup> Register;
    std::unique_ptr<ResetPasswordPopup> Reset;
    std::unique_ptr<ChangePasswordPopup> Change;
    std::unique_ptr<WelcomePopup> Welcome;
    std::unique_ptr<GuestLicensePopup> License;
    std::unique_ptr<LoginPage> Login;

private:
    void ReleaseScreens();
    void LoadSettings();

    std::filesystem::path mRoot;
    ILoginController* mLoginController = nullptr;
    std::unique_ptr<StateService> mOwnState;
    StateService* mState = nullptr;
    std::unique_ptr<engine::Prefs> mPrefs;
    std::unique_ptr<engine::CredentialStore> mCredentials;
    std::unique_ptr<ConfigService> mConfigService;
    StringEncryption mEncryption;
};

} // namespace korveld::menu::testing
