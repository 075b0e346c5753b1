// The login page and the account popups with the real login controller on the local game server: the first
// start's welcome, a remembered login that logs in by itself on the next start, the guest, registration with the
// server's name check, the failures (a taken name, a wrong password, an unknown address, a stopped server) that
// show their message and keep the form, password reset and change, and logout from the main screen.
#include "tests/game/menu/account/AccountServerFixture.h"

#include "engine/core/Log.h"
#include "engine/prefs/CredentialStore.h"
#include "game/menu/main/MainScreenClassic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korveld::menutest
{
namespace
{

using menu::LoginPage;
using menu::MainScreenClassic;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class AccountServerTest : public AccountServerFixture
{
};

TEST_F(AccountServerTest, ARememberedLoginReachesTheMainScreenAndLogsInByItselfOnTheNextStart)
{
    const test::Player skier = sClient->Register("remembered_skier");
    engine::LogCapture log;
    Start();
    // The first start greets the player; "Login" leads to the form.
    auto* welcome = Menu().GetPopup<menu::WelcomeScreen>();
    ASSERT_TRUE(WaitFor([&] { return welcome->IsOpen(); }));
    Click(welcome->Widgets.LoginButton);
    EXPECT_FALSE(welcome->IsOpen());

    LogIn(skier.Email, skier.Password, true);
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    EXPECT_TRUE(NakamaV2Service::Get()->IsLoggedIn());
    EXPECT_EQ(Player().PlayerId, skier.Id);
    EXPECT_EQ(Player().Name, skier.Name);
    mMenu->Snapshot("account_server_main_screen");

    // Kept for the next start: the address in the preferences, the password only encrypted in the credential store.
    Quit();
    const std::string prefs = ReadFile(mSaved / "data" / "prefs.json");
    EXPECT_EQ(prefs.find(skier.Password), std::string::npos);
    EXPECT_FALSE(log.Contains(skier.Password));
    EXPECT_FALSE(log.Contains(skier.Email));

    Start();
    EXPECT_FALSE(Menu().GetPopup<menu::WelcomeScreen>()->IsOpeningOrOpen());
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    EXPECT_EQ(Player().PlayerId, skier.Id);
    EXPECT_TRUE(Config().AutoLogin);
}

TEST_F(AccountServerTest, TheGuestAcceptsTheTermsOnceAndPlaysOnTheSharedAccount)
{
    Start();
    Click(Menu().GetPopup<menu::WelcomeScreen>()->Widgets.LoginButton);
    Click(Form().GuestButton);
    auto* terms = Menu().GetPopup<menu::GuestLicenseScreen>();
    ASSERT_TRUE(WaitFor([&] { return terms->IsOpen(); }));
    Click(terms->Widgets.ToggleTOS);
    Click(terms->Widgets.ToggleDP);
    Click(terms->Widgets.ButtonContinue);
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    EXPECT_TRUE(Player().IsGuest());
    EXPECT_TRUE(Config().LicenseAccepted);
    EXPECT_FALSE(Config().AutoLogin);

    // The next start remembers the terms, not the guest: the form waits, and the guest button logs in at once.
    Quit();
    Start();
    EXPECT_FALSE(Menu().GetPopup<menu::WelcomeScreen>()->IsOpeningOrOpen());
    mMenu->Flush();
    EXPECT_EQ(Menu().GetActivePage(), Login());
    Click(Form().GuestButton);
    // The popup of this start: the first start's menu is gone with its popups.
    EXPECT_FALSE(Menu().GetPopup<menu::GuestLicenseScreen>()->IsOpeningOrOpen());
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
}

TEST_F(AccountServerTest, RegistrationChecksTheNameOnTheServerAndCreatesTheAccount)
{
    const test::Player taken = sClient->Register("takenname");
    Start();
    // The welcome's first option registers.
    Click(Menu().GetPopup<menu::WelcomeScreen>()->Widgets.RegisterButton);
    auto* popup = Menu().GetPopup<menu::RegisterScreen>();
    ASSERT_TRUE(WaitFor([&] { return popup->IsOpen(); }));
    const menu::RegisterPopup::Widgets& w = popup->Widgets;
    const std::string email = "new_skier@example.com";
    const std::string password = "schnee2024";
    TypeInto(w.EMailAdress, email);
    TypeInto(w.Password, password);
    Click(w.ToggleDP);
    Click(w.ToggleTOS);

    // A taken name: the server's check says so, the button stays off and what was typed stays.
    TypeInto(w.Username, taken.Name);
    ASSERT_TRUE(WaitFor([&] { return w.UsernameInfoText->GetText() == "Username is not available."; }))
        << w.UsernameInfoText->GetText();
    EXPECT_FALSE(w.ButtonRegister->IsInteractable());
    EXPECT_EQ(w.EMailAdress->GetText(), email);
    EXPECT_EQ(w.Password->GetText(), password);
    mMenu->Snapshot("account_server_register_taken");

    TypeInto(w.Username, "freshskier");
    ASSERT_TRUE(WaitFor([&] { return !popup->Screen()->IsCheckingUsername() && w.ButtonRegister->IsInteractable(); }));
    EXPECT_EQ(w.UsernameInfoText->GetText(), "Username is ok");
    Click(w.ButtonRegister);
    // A new account is not verified yet: the welcome-and-verify dialog, then the main screen.
    EXPECT_EQ(DialogText().rfind("Welcome to Korveld!", 0), 0u);
    AnswerDialog(1);
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    EXPECT_EQ(Player().Name, "freshskier");
    EXPECT_TRUE(sServer->Login(email, password, false).has_value());
}

TEST_F(AccountServerTest, EveryLoginFailureShowsItsAnswerAndKeepsWhatWasTyped)
{
    const test::Player skier = sClient->Register("careless_skier");
    test::ServerProcess stopped;
    ASSERT_TRUE(stopped.IsRunning()) << stopped.Log();
    const InstallationSettings stoppedInstallation = InstallationSettings::LoadFromFile(stopped.InstallationFile());
    stopped.Stop();
    struct Case
    {
        const char* name;
        std::string email;
        std::string password;
        bool serverStopped;
        /// The start of the dialog's text, or of the message's when `dialog` is false.
        std::string answer;
        bool dialog;
    };
    const Case cases[] = {
        {"wrong password", skier.Email, "wrongpass1", false, "Incorrect password for account " + skier.Email, true},
        {"unknown address", "nobody@example.com", skier.Password, false,
         "We could not find an account with the email address nobody@example.com", true},
        {"stopped server", skier.Email, skier.Password, true, "", false},
    };
    const InstallationSettings running = mInstallation;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        mInstallation = c.serverStopped ? stoppedInstallation : running;
        Start();
        Menu().ClosePopups(); // the welcome
        mMenu->Flush();
        LogIn(c.email, c.password, false);
        const std::string answer = c.dialog ? DialogText() : Message();
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
        if (!c.dialog)
        {
            EXPECT_NE(answer.find("If you need assistance, please contact support at: "), std::string::npos) << answer;
        }
        EXPECT_EQ(Menu().GetActivePage(), Login());
        EXPECT_FALSE(NakamaV2Service::Get()->IsLoggedIn());
        EXPECT_EQ(Form().EmailAdress->GetText(), c.email);
        EXPECT_EQ(Form().Password->GetText(), c.password);
        EXPECT_FALSE(log.Contains(c.email));
        EXPECT_FALSE(log.Contains(c.password));
        if (c.dialog)
        {
            mMenu->Snapshot(std::string("account_server_") + (c.password == skier.Password ? "unknown" : "wrong"));
            AnswerDialog(1);
        }
        QuitAndForget();
    }
}

TEST_F(AccountServerTest, PasswordResetAndChangeOnTheServer)
{
    test::Player skier = sClient->Register("forgetful_skier");
    Start();
    Menu().ClosePopups();
    mMenu->Flush();

    Click(Form().ResetPasswordButton);
    auto* reset = Menu().GetPopup<menu::ResetPasswordScreen>();
    ASSERT_TRUE(WaitFor([&] { return reset->IsOpen(); }));
    TypeInto(reset->Widgets.EmailAdress, skier.Email);
    Click(reset->Widgets.ResetButton);
    EXPECT_EQ(DialogText(), "A password reset message has been sent to your email account");
    AnswerDialog(0);
    EXPECT_FALSE(reset->IsOpeningOrOpen());

    // The change is offered on the login page while logged in; the server takes the new password.
    LogIn(skier.Email, skier.Password, true);
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    Click(dynamic_cast<MainScreenClassic*>(Menu().GetActivePage())->Buttons.Logout);
    ASSERT_TRUE(WaitFor([&] { return Menu().GetActivePage() == Login(); }));
    mMenu->Flush();
    auto* change = Menu().GetPopup<menu::ChangePasswordScreen>();
    const std::string changed = "neuerschnee1";
    struct Attempt
    {
        std::string oldPassword;
        bool changes;
        std::string answer;
    };
    const Attempt attempts[] = {
        {"notmypassword", false, "Old password does not match"},
        {skier.Password, true, "Your password has been changed"},
    };
    for (const Attempt& a : attempts)
    {
        SCOPED_TRACE(a.answer);
        Click(Form().ChangePasswordButton);
        ASSERT_TRUE(WaitFor([&] { return change->IsOpen(); }));
        TypeInto(change->Widgets.InputOldPassword, a.oldPassword);
        TypeInto(change->Widgets.InputNewPassword, changed);
        Click(change->Widgets.ChangeButton);
        if (a.changes)
        {
            EXPECT_EQ(DialogText(), a.answer);
            AnswerDialog(0);
        }
        else
        {
            EXPECT_EQ(Message(), a.answer);
        }
        EXPECT_EQ(sServer->Login(skier.Email, changed, false).has_value(), a.changes);
        EXPECT_EQ(sServer->Login(skier.Email, skier.Password, false).has_value(), !a.changes);
    }

    // The remembered login follows the change: the next start logs in with the new password.
    Quit();
    Start();
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    EXPECT_EQ(Player().PlayerId, skier.Id);
}

TEST_F(AccountServerTest, LogoutFromTheLoginPageEndsTheSessionAndRefillsTheForm)
{
    const test::Player skier = sClient->Register("leaving_skier");
    Start();
    Menu().ClosePopups();
    mMenu->Flush();
    LogIn(skier.Email, skier.Password, true);
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());

    // The main screen's logout leads back to the login page, still logged in.
    Click(dynamic_cast<MainScreenClassic*>(Menu().GetActivePage())->Buttons.Logout);
    ASSERT_TRUE(WaitFor([&] { return Menu().GetActivePage() == Login(); }));
    mMenu->Flush();
    EXPECT_TRUE(Form().LoggedInUI->IsActiveInHierarchy());
    EXPECT_EQ(Form().LoggedInText->GetText(), "Logged in as " + skier.Email);
    mMenu->Snapshot("account_server_logged_in");

    Click(Form().LogoutButton);
    ASSERT_TRUE(WaitFor([&] { return !NakamaV2Service::Get()->IsLoggedIn(); }));
    mMenu->Flush();
    EXPECT_FALSE(Form().LoggedInUI->IsActiveInHierarchy());
    EXPECT_TRUE(Form().LoggedOutUI->IsActiveInHierarchy());
    EXPECT_EQ(Form().EmailAdress->GetText(), skier.Email);
    EXPECT_EQ(Form().Password->GetText(), skier.Password);
    // Logged out, the login page is where the game stays.
    Click(Form().ToGameButton);
    EXPECT_EQ(Menu().GetActivePage(), Login());
}

} // namespace
} // namespace korveld::menutest
