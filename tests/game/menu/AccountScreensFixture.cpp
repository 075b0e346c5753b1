#include "tests/game/menu/AccountScreensFixture.h"

#include "engine/assets/Resources.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiSnapshot.h"
#include "game/menu/ChangePasswordPopup.h"
#include "game/menu/GuestLicensePopup.h"
#include "game/menu/LoginPage.h"
#include "game/menu/RegisterPopup.h"
#include "game/menu/ResetPasswordPopup.h"
#include "game/menu/WelcomePopup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace korveld::menu::testing
{

// ---- FakeLoginController ----

void FakeLoginController::Login(std::string email, std::string password, ResultCallback callback)
{
    Calls.push_back({"Login", email, password});
    Pending.emplace_back("Login", std::move(callback));
}

void FakeLoginController::Register(std::string email, std::string password, std::string nickname, std::string,
                                   ResultCallback callback)
{
    Calls.push_back({"Register", email + "|" + nickname, password});
    Pending.emplace_back("Register", std::move(callback));
}

void FakeLoginController::Logout(ResultCallback callback)
{
    Calls.push_back({"Logout", {}, {}});
    Pending.emplace_back("Logout", std::move(callback));
}

void FakeLoginController::ResetPassword(std::string email, ResultCallback callback)
{
    Calls.push_back({"ResetPassword", email, {}});
    Pending.emplace_back("ResetPassword", std::move(callback));
}

void FakeLoginController::AutoLogin(ResultCallback callback)
{
    Calls.push_back({"AutoLogin", {}, {}});
    Pending.emplace_back("AutoLogin", std::move(callback));
}

void FakeLoginController::GuestLogin(ResultCallback callback)
{
    Calls.push_back({"GuestLogin", {}, {}});
    Pending.emplace_back("GuestLogin", std::move(callback));
}

void FakeLoginController::SelectServer(const ServerDB::ServerConfig&)
{
    Calls.push_back({"SelectServer", {}, {}});
}

engine::Task<BackendReply> FakeLoginController::GetAppConfig()
{
    // Leaves no entry in Calls, so tests that count calls need not allow for it.
    co_return BackendReply(true, "ok");
}

engine::Task<BackendReply> FakeLoginController::ChangePassword(std::string oldPassword, std::string newPassword)
{
    // The reply comes from ChangeReply instead of Pending, so a test has to set ChangeReply before
    // it triggers the change; Answer has no effect here.
    Calls.push_back({"ChangePassword", oldPassword, newPassword});
    co_return ChangeReply;
}

void FakeLoginController::UsernameExists(std::string username, UsernameCallback callback)
{
    Calls.push_back({"UsernameExists", username, {}});
    // The name is kept beside its callback so that AnswerName can hand it back, which lets the
    // popup tell a late answer from a current one.
    PendingNames.emplace_back(username, std::move(callback));
}

bool FakeLoginController::CheckEmailValid(const std::string& email)
{
    const std::size_t at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos && email.back() != '.';
}

bool FakeLoginController::CheckPasswordValid(const std::string& password)
{
    // Both ends are included and bytes are counted: "short" with 5 fails, "schnee2024" with 10
    // passes.
    return password.size() >= 8 && password.size() <= 51;
}

bool FakeLoginController::CheckUsernameValid(const std::string& username)
{
    // The lambda takes unsigned char because isalnum is undefined for negative values, which a
    // plain char above 127 can become.
    return username.size() >= 3 && username.size() <= 20 &&
           std::all_of(username.begin(), username.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool FakeLoginController::IsPasswordCharAllowed(char32_t passwordChar)
{
    // The range test comes first, so isalnum sees nothing above 127. Typing "schnee-2024?"
    // therefore leaves "schnee2024".
    return passwordChar < 128 && (std::isalnum(static_cast<int>(passwordChar)) != 0 || passwordChar == U'!');
}

bool FakeLoginController::Answer(bool success, const std::string& message)
{
    if (Pending.empty())
    {
        return false;
    }
    // The entry is moved out and erased before it runs, because a callback may start another
    // operation and so append to Pending while this one is still in use.
    auto [operation, callback] = std::move(Pending.front());
    Pending.erase(Pending.begin());
    // The session flag is set before the callback, so code inside it already sees IsLoggedIn() as
    // true. AutoLogin is not in this list and leaves the flag alone.
    if (success && LoginCreatesSession && (operation == "Login" || operation == "GuestLogin" || operation == "Register"))
    {
        LoggedIn = true;
    }
    // A failed logout keeps the session as it was.
    if (success && operation == "Logout")
    {
        LoggedIn = false;
    }
    callback(success, message);
    return true;
}

bool FakeLoginController::AnswerName(bool taken)
{
    if (PendingNames.empty())
    {
        return false;
    }
    // Removed before the call for the same reason as in Answer: the callback may queue another
    // check.
    auto [name, callback] = std::move(PendingNames.front());
    PendingNames.erase(PendingNames.begin());
    callback(name, taken);
    return true;
}

std::vector<std::string> FakeLoginController::Operations() const
{
    std::vector<std::string> operations;
    for (const Call& call : Calls)
    {
        operations.push_back(call.Operation);
    }
    return operations;
}

// ---- AccountScreens ----

namespace
{
StringEncryptionSettings TestEncryption()
{
    return {"TestPassHash20Chars0", "TestSaltKey20Chars00", "TestVector16Char"};
}
} // namespace

AccountScreens::AccountScreens(uitest::UiTestHost& host, ILoginController* login, StateService* state)
    : Host(host), mLoginController(login), mEncryption(TestEncryption())
{
    engine::Resources::SetRoot(std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin");
    engine::SpriteLibrary::Reset();
    engine::Theme::Reset();
    // Read after the theme reset, so the colours do not come from a theme an earlier test left
    // behind.
    Screens = ScreenHost(MenuTextColors::FromTheme());
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep parallel test runs out of each other's folder.
    // GoogleTest has a current test only while one is running, so this object must be created
    // inside a test or its fixture.
    mRoot = std::filesystem::temp_directory_path() /
            ("korveld-menu-" + std::to_string(::getpid()) + "-" + std::string(test->test_suite_name()) + "-" + test->name());
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot / "data");
    // Without a state from the caller the rig owns one; a state passed in stays the caller's and
    // must outlive this object.
    if (state == nullptr)
    {
        mOwnState = std::make_unique<StateService>();
        state = mOwnState.get();
    }
    mState = state;

    content::UiLayout ui(engine::Theme::Get());
    Canvas = &ui.Canvas(host.GetScene(), "Account");
    ui.EventSystem(host.GetScene());
    engine::RectTransform& root = *Canvas->GetRectTransform();
    LoginWidgets = content::account::BuildLoginPage(ui, root, {"Local server"});
    WelcomeWidgets = content::account::BuildWelcomePopup(ui, root);
    LicenseWidgets = content::account::BuildGuestLicensePopup(ui, root);
    RegisterWidgets = content::account::BuildRegisterPopup(ui, root);
    ResetWidgets = content::account::BuildResetPasswordPopup(ui, root);
    ChangeWidgets = content::account::BuildChangePasswordPopup(ui, root);
    // Comes last because it needs the folder, the state and all the widget sets.
    LoadSettings();
}

AccountScreens::~AccountScreens()
{
    // Needed although the members are smart pointers: mConfigService is declared after the
    // screens, so default destruction would free it while they still point to it.
    ReleaseScreens();
    std::filesystem::remove_all(mRoot);
}

// Login goes first since it was given pointers to the popups and the config service. The config
// service goes last because License points into its ConfigData.
void AccountScreens::ReleaseScreens()
{
    // The screens go before their widgets and settings.
    Login.reset();
    Register.reset();
    Reset.reset();
    Change.reset();
    Welcome.reset();
    License.reset();
    mConfigService.reset();
}

void AccountScreens::LoadSettings()
{
    ReleaseScreens();
    // New objects read the same paths, so what a test finds after a restart was written to disk.
    // The player state in mState is not rebuilt and carries over.
    mPrefs = std::make_unique<engine::Prefs>(mRoot / "prefs.json");
    (void)mPrefs->Load();
    mCredentials = std::make_unique<engine::CredentialStore>(mRoot / "credentials");
    (void)mCredentials->Load();
    mConfigService = std::make_unique<ConfigService>(*mPrefs, mRoot / "data", mCredentials.get());
    mConfigService->Init(mState);
    mConfigService->LoadConfig();

    // The popup takes its time from the engine's frame clock, so a test moves the name check
    // forward with Host.Wait instead of sleeping.
    Register = std::make_unique<RegisterPopup>(
        RegisterWidgets, &Screens, mLoginController,
        [] { return engine::Time::Current().FrameRealtime(); },
        "support@korveld.test");
    Reset = std::make_unique<ResetPasswordPopup>(ResetWidgets, &Screens, mLoginController);
    Change = std::make_unique<ChangePasswordPopup>(ChangeWidgets, &Screens, mLoginController,
                                                   &Host.Loop().GetScheduler());
    Welcome = std::make_unique<WelcomePopup>(WelcomeWidgets, &Screens);
    // Points into the data of the current config service, so this popup cannot be kept across a
    // reload.
    License = std::make_unique<GuestLicensePopup>(LicenseWidgets, &Screens, &Config());
    // The login page is built after the popups because it takes their raw pointers.
    LoginPage::Services services;
    services.Host = &Screens;
    services.Login = mLoginController;
    services.Config = mConfigService.get();
    services.Player = &mState->PlayerState;
    services.Encryption = &mEncryption;
    services.Register = Register.get();
    services.Reset = Reset.get();
    services.Change = Change.get();
    services.Welcome = Welcome.get();
    services.License = License.get();
    services.Version = "1.4.217";
    services.SupportEmail = "support@korveld.test";
    Login = std::make_unique<LoginPage>(LoginWidgets, services);
}

void AccountScreens::Restart()
{
    // A new start has a fresh form.
    LoginWidgets.EmailAdress->SetTextWithoutNotify("");
    // Cleared without notifying, since the old login page is still bound to these fields until
    // LoadSettings releases it. Text seen after a restart thus comes from the stored settings.
    LoginWidgets.Password->SetTextWithoutNotify("");
    LoginWidgets.ToggleRememberLogin->SetIsOnWithoutNotify(false);
    LoadSettings();
}

void AccountScreens::Picture(const std::string& name)
{
    // A toggle clicked just before fades its mark in; the picture shows it settled.
    Host.Wait(engine::Toggle::FADE_SECONDS + uitest::UiTestHost::FRAME_SECONDS);
    const engine::Color background = engine::Theme::Get().GetColor("background.page");
    auto written = engine::UiSnapshot::WritePng(*Canvas, uitest::ArtifactFolder() / (name + ".png"), 1280, 720,
                                                background);
    // A fatal assertion returns from this function only; the calling test carries on with a
    // failure recorded.
    ASSERT_TRUE(written) << written.Error();
}

} // namespace korveld::menu::testing
