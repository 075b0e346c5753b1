// The login page and the account popups on the headless loop, with a login controller stand-in that answers when
// the test says: the form typed with mouse and keyboard, the remembered login in the credential store and the
// automatic login on the next start, the answers to every failure, the guest's terms, registration with the
// debounced name check, password reset and change, logout; pictures of every screen.

#include "tests/game/menu/AccountScreensFixture.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/ChangePasswordPopup.h"
#include "game/menu/GuestLicensePopup.h"
#include "game/menu/LoginPage.h"
#include "game/menu/RegisterPopup.h"
#include "game/menu/ResetPasswordPopup.h"
#include "game/menu/WelcomePopup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korveld::menu::testing
{
namespace
{

using engine::KeyCode;
using engine::LogCapture;

constexpr const char* EMAIL = "zoe@korveld.test";
// Ten letters and digits: long enough for CheckPasswordValid and free of characters the password
// filter drops, so typing it by keyboard yields the same text.
constexpr const char* PASSWORD = "schnee2024";

// A file that cannot be opened gives an empty string, so a check that something is absent means
// little unless another check shows the file was read.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Members are destroyed in reverse order, so the screens go before the login controller and the
// host they point to. Keep screens declared after both.
class AccountScreensTest : public ::testing::Test
{
protected:
    // First start is switched off here because it would show the welcome popup in place of the
    // automatic login; the first-start test turns it on again.
    AccountScreensTest()
    {
        screens.Config().FirstStart = false;
        host.Frame();
    }

    // A null object counts as inactive, so EXPECT_FALSE(Active(...)) also passes for a widget that
    // was not built.
    bool Active(engine::GameObject* object) const { return object != nullptr && object->IsActiveInHierarchy(); }
    // Goes through a real click and key events, so the field's character filter applies. Text is
    // added to what the field holds: "zoe@korveld" followed by ".test" gives the full address.
    void TypeInto(engine::InputField* field, const std::string& text)
    {
        drive.Click(*field->GetGameObject());
        host.Flush();
        drive.Type(text);
        host.Flush(1);
    }

    uitest::UiTestHost host{1280, 720};
    uitest::UiDriver drive{host};
    FakeLoginController login;
    AccountScreens screens{host, &login};
    // Stays valid across Restart, which replaces the screens but keeps the widgets.
    LoginPage::Widgets& page = screens.LoginWidgets;
};

// Follows one remembered login through two starts: typed and stored, answered, then repeated from
// disk without input. The log is captured throughout, so neither the password nor its encrypted
// form may show up in it.
TEST_F(AccountScreensTest, RememberedLoginIsKeptEncryptedInTheCredentialStoreAndLogsInOnTheNextStart)
{
    LogCapture log;
    screens.Login->Open(false);
    host.Frame();
    EXPECT_EQ(login.Calls.size(), 0u); // nothing remembered yet: no automatic login
    EXPECT_FALSE(page.LoginButton->IsInteractable());
    EXPECT_FALSE(Active(page.DevUI));

    TypeInto(page.EmailAdress, EMAIL);
    TypeInto(page.Password, PASSWORD);
    EXPECT_TRUE(page.LoginButton->IsInteractable());
    drive.Click(*page.ToggleRememberLogin->GetGameObject());
    host.Flush();
    EXPECT_TRUE(page.ToggleRememberLogin->IsOn());
    screens.Picture("login_form");

    drive.Click(*page.LoginButton->GetGameObject());
    host.Flush();
    // The controller has been called but not answered yet, so the storage checks below show what
    // is saved while the login is still pending.
    ASSERT_EQ(login.Operations(), std::vector<std::string>{"Login"});
    EXPECT_EQ(login.Calls[0].First, EMAIL);
    EXPECT_EQ(login.Calls[0].Second, PASSWORD);
    // Stored before the answer: the address in the preferences, the password encrypted in the credential store.
    EXPECT_TRUE(screens.Config().AutoLogin);
    const std::string stored = screens.Credentials().Get(engine::CredentialStore::PASSWORD).value_or("");
    // Guards the next check, because searching an empty string for the password would succeed for
    // the wrong reason.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(PASSWORD), std::string::npos);
    EXPECT_EQ(screens.Encryption().Decrypt(stored).Value(), PASSWORD);
    const std::string prefs = ReadFile(screens.PrefsFile());
    // Finding the address proves the file was written and read, which gives the two absence checks
    // below their meaning.
    EXPECT_NE(prefs.find(EMAIL), std::string::npos);
    EXPECT_EQ(prefs.find(stored), std::string::npos);
    EXPECT_EQ(prefs.find(PASSWORD), std::string::npos);

    // Set before the answer, since an unconfirmed player would get the verification dialog instead
    // of the main screen.
    screens.Player().IsConfirmed = true;
    ASSERT_TRUE(login.Answer(true, "ok"));
    EXPECT_EQ(screens.Screens.CurrentPage(), LoginPage::MAIN_SCREEN);
    EXPECT_TRUE(Active(page.LoggedInUI));
    EXPECT_FALSE(Active(page.LoggedOutUI));
    EXPECT_EQ(page.LoggedInText->GetText(), std::string("Logged in as ") + EMAIL);
    EXPECT_TRUE(Active(page.ChangePasswordObj));
    screens.Picture("login_logged_in");
    EXPECT_FALSE(log.Contains(PASSWORD));
    EXPECT_FALSE(log.Contains(stored));

    // The next start: settings read again, the page opened forward logs in by itself.
    login.LoggedIn = false;
    screens.Restart();
    screens.Login->Open(false);
    // One call from the click and one from opening the page. The automatic login goes through
    // Login with the decrypted password, not through AutoLogin.
    ASSERT_EQ(login.Calls.size(), 2u);
    EXPECT_EQ(login.Calls[1].Operation, "Login");
    EXPECT_EQ(login.Calls[1].First, EMAIL);
    EXPECT_EQ(login.Calls[1].Second, PASSWORD);
    EXPECT_EQ(page.EmailAdress->GetText(), EMAIL);
    EXPECT_TRUE(page.ToggleRememberLogin->IsOn());
    ASSERT_TRUE(login.Answer(true, "ok"));
    // One page for each of the two successful answers.
    EXPECT_EQ(screens.Screens.PagesShown().size(), 2u);

    // Coming back from the main screen only focuses the form.
    screens.Login->Open(true);
    EXPECT_EQ(login.Calls.size(), 2u);
}

TEST_F(AccountScreensTest, LoginWithoutRememberStoresNoPasswordAndAChangedPasswordStopsTheAutomaticLogin)
{
    screens.Login->Open(false);
    page.EmailAdress->SetText(EMAIL);
    page.Password->SetText(PASSWORD);
    // The handler is called directly with the switch off, so AutoLogin must stay false and the
    // credential store empty.
    screens.Login->OnLoginClick();
    EXPECT_FALSE(screens.Config().AutoLogin);
    EXPECT_FALSE(screens.Credentials().Get(engine::CredentialStore::PASSWORD).has_value());
    // Empties Pending before the restart; answers go oldest first, so a leftover entry would take
    // the answer meant for the later login.
    login.Answer(false, "Could not reach the server");
    screens.Restart();
    screens.Login->Open(false);
    EXPECT_EQ(login.Calls.size(), 1u);
    EXPECT_EQ(page.EmailAdress->GetText(), ""); // the switch was off: the form starts empty

    // Remembered, then the password changed elsewhere: the automatic login fails quietly.
    page.EmailAdress->SetText(EMAIL);
    page.Password->SetText(PASSWORD);
    page.ToggleRememberLogin->SetIsOn(true);
    screens.Login->OnLoginClick();
    login.Answer(true, "ok");
    login.LoggedIn = false;
    screens.Restart();
    // Captured from here on, so the log checks cover just the automatic login and its failure.
    LogCapture log;
    screens.Login->Open(false);
    ASSERT_EQ(login.Calls.back().Operation, "Login");
    // Counted before the answer, so an equal count afterwards shows that the failure added no
    // message.
    const std::size_t messages = screens.Screens.Messages().size();
    // The same text that opens a dialog after a typed login here clears the password, the switch
    // and AutoLogin, so the next start will not try the outdated password again.
    login.Answer(false, LoginPage::INVALID_CREDENTIALS);
    EXPECT_EQ(page.Password->GetText(), "");
    EXPECT_FALSE(page.ToggleRememberLogin->IsOn());
    EXPECT_FALSE(screens.Config().AutoLogin);
    EXPECT_EQ(screens.Screens.Messages().size(), messages);
    EXPECT_TRUE(log.Contains("Autologin failed, confirmed = False"));
    EXPECT_FALSE(log.Contains(EMAIL));
    EXPECT_FALSE(log.Contains(PASSWORD));
}

TEST_F(AccountScreensTest, EveryLoginFailureShowsItsAnswerAndKeepsWhatWasTyped)
{
    // One row is a failure text, the option picked in its dialog, and the state expected
    // afterwards. dialogStart is compared as a prefix, and a null url means that no link is
    // checked.
    struct Case
    {
        const char* message;
        int answer;
        const char* dialogStart;
        bool passwordKept;
        bool resetOpens;
        bool registerOpens;
        const char* url;
    };
    // An unknown account keeps the password, and option 0 leads to registration. A wrong password
    // is cleared whichever option is picked: 0 just closes, 1 opens the reset popup, 2 opens a
    // mail to support.
    const Case cases[] = {
        {LoginPage::USER_NOT_FOUND, 0, "We could not find an account with the email address zoe@korveld.test", true,
         false, true, nullptr},
        {LoginPage::USER_NOT_FOUND, 1, "We could not find an account", true, false, false, nullptr},
        {LoginPage::INVALID_CREDENTIALS, 0, "Incorrect password for account zoe@korveld.test", false, false, false,
         nullptr},
        {LoginPage::INVALID_CREDENTIALS, 1, "Incorrect password", false, true, false, nullptr},
        {LoginPage::INVALID_CREDENTIALS, 2, "Incorrect password", false, false, false,
         "mailto:support@korveld.test?subject=Login%20Issue"},
    };
    screens.Login->Open(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message) + " answered " + std::to_string(c.answer));
        page.EmailAdress->SetText(EMAIL);
        page.Password->SetText(PASSWORD);
        screens.Login->OnLoginClick();
        login.Answer(false, c.message);
        const ScreenHost::Dialog* dialog = screens.Screens.FrontDialog();
        ASSERT_NE(dialog, nullptr);
        // rfind with position 0 can match only at the start, so this is a prefix test; the dialog
        // text is printed on failure.
        EXPECT_EQ(dialog->Text.rfind(c.dialogStart, 0), 0u) << dialog->Text;
        EXPECT_EQ(page.Password->GetText(), PASSWORD); // until the dialog is answered
        screens.Screens.AnswerDialog(c.answer);
        EXPECT_EQ(page.EmailAdress->GetText(), EMAIL);
        EXPECT_EQ(page.Password->GetText(), c.passwordKept ? PASSWORD : "");
        EXPECT_EQ(screens.Reset->IsOpen(), c.resetOpens);
        EXPECT_EQ(screens.Register->IsOpen(), c.registerOpens);
        if (c.url != nullptr)
        {
            EXPECT_EQ(screens.Screens.Urls().back(), c.url);
        }
        // Both popups are cancelled after each row, open or not, so that the next row starts with
        // them closed.
        screens.Reset->OnCancelClick();
        screens.Register->OnCancelClick();
    }

    // The server down (or any other text): the message with the support notice, the form as typed.
    LogCapture log;
    // The last row cleared the password but left the address, so only the password is set again.
    page.Password->SetText(PASSWORD);
    screens.Login->OnLoginClick();
    login.Answer(false, "Could not connect to the server");
    ASSERT_FALSE(screens.Screens.Messages().empty());
    // A text the page does not treat specially is shown unchanged, followed by a blank line and
    // the support notice.
    EXPECT_EQ(screens.Screens.Messages().back(),
              "Could not connect to the server\n\nIf you need assistance, please contact support at: "
              "support@korveld.test");
    EXPECT_EQ(screens.Screens.Sounds().back(), EMenuSound::Deny);
    EXPECT_EQ(page.EmailAdress->GetText(), EMAIL);
    EXPECT_EQ(page.Password->GetText(), PASSWORD);
    EXPECT_TRUE(log.Contains("Login failed, confirmed = False, error = Could not connect to the server"));
    EXPECT_FALSE(log.Contains(EMAIL));
    EXPECT_FALSE(login.IsLoggedIn());
}

TEST_F(AccountScreensTest, UnverifiedAccountGetsTheVerificationDialog)
{
    screens.Login->Open(false);
    page.EmailAdress->SetText(EMAIL);
    page.Password->SetText(PASSWORD);
    screens.Login->OnLoginClick();
    // The player is left unconfirmed, so a successful answer alone does not lead to the main
    // screen.
    login.Answer(true, "ok");
    ASSERT_NE(screens.Screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.Screens.FrontDialog()->Options, (std::vector<std::string>{"Resend Email", "Continue"}));
    EXPECT_TRUE(screens.Screens.PagesShown().empty());
    // Answers are indexes into Options: 0 is "Resend Email", 1 would be "Continue".
    screens.Screens.AnswerDialog(0);
    EXPECT_EQ(login.Operations().back(), "RequestVerificationMail");
    EXPECT_TRUE(screens.Screens.PagesShown().empty()); // until the notice is closed
    screens.Screens.CloseErrorMessage();
    EXPECT_EQ(screens.Screens.CurrentPage(), LoginPage::MAIN_SCREEN);
}

TEST_F(AccountScreensTest, FirstStartShowsTheWelcomeInsteadOfTheAutomaticLogin)
{
    // A complete remembered login is set up as well, so the missing call below can only be
    // explained by the first start taking precedence.
    screens.Config().FirstStart = true;
    screens.Config().AutoLogin = true;
    screens.Config().Login = EMAIL;
    // Config holds the password in encrypted form, as the page stores it, so a plain value here
    // would not be a valid remembered login.
    screens.Config().Password = screens.Encryption().Encrypt(PASSWORD).Value();
    screens.Login->Open(false);
    EXPECT_TRUE(screens.Login != nullptr && screens.Welcome->IsOpen());
    EXPECT_TRUE(login.Calls.empty());
    EXPECT_EQ(screens.WelcomeWidgets.WelcomeText->GetText(), WelcomePopup::WelcomeString(false));
    screens.Picture("welcome_popup");
    drive.Click(*screens.WelcomeWidgets.RegisterButton->GetGameObject());
    host.Flush();
    EXPECT_FALSE(screens.Welcome->IsOpen());
    EXPECT_TRUE(screens.Register->IsOpen());
}

// Runs the guest login three times: terms cancelled, terms accepted, and after a restart with the
// acceptance already stored.
TEST_F(AccountScreensTest, GuestLoginNeedsTheTermsOnceAndClearsTheRememberedLogin)
{
    screens.Login->Open(false);
    page.EmailAdress->SetText(EMAIL);
    page.Password->SetText(PASSWORD);
    // Switched on so that the test can see the guest login turn it off.
    page.ToggleRememberLogin->SetIsOn(true);

    // Cancelled in the terms popup: no login and nothing stored.
    screens.Login->OnGuestLoginClick();
    ASSERT_TRUE(screens.License->IsOpen());
    EXPECT_FALSE(screens.LicenseWidgets.ButtonContinue->IsInteractable());
    screens.Picture("guest_license_popup");
    screens.License->OnCancelClick();
    EXPECT_TRUE(login.Calls.empty());
    EXPECT_FALSE(screens.Config().LicenseAccepted);
    // The form is emptied even though the terms were cancelled and no login was sent.
    EXPECT_EQ(page.EmailAdress->GetText(), "");
    EXPECT_FALSE(page.ToggleRememberLogin->IsOn());

    // Accepted: both switches, continue, the guest login; the acceptance is stored.
    screens.Login->OnGuestLoginClick();
    screens.LicenseWidgets.ToggleTOS->SetIsOn(true);
    // One switch is not enough; Continue needs both.
    EXPECT_FALSE(screens.LicenseWidgets.ButtonContinue->IsInteractable());
    screens.LicenseWidgets.ToggleDP->SetIsOn(true);
    EXPECT_TRUE(screens.LicenseWidgets.ButtonContinue->IsInteractable());
    screens.License->OnContinueClick();
    EXPECT_EQ(login.Operations(), std::vector<std::string>{"GuestLogin"});
    EXPECT_TRUE(screens.Config().LicenseAccepted);
    EXPECT_EQ(screens.Config().Login, "");
    EXPECT_FALSE(screens.Credentials().Get(engine::CredentialStore::PASSWORD).has_value());
    screens.Player().Name = std::string(PlayerData::GUEST_NAME);
    screens.Player().IsConfirmed = true;
    login.Answer(true, "ok");
    EXPECT_EQ(page.LoggedInText->GetText(), "Logged in as Guest");
    EXPECT_FALSE(Active(page.ChangePasswordObj));

    // Later: no terms popup, and the popup always starts with both switches off.
    login.LoggedIn = false;
    screens.Restart();
    EXPECT_TRUE(screens.Config().LicenseAccepted);
    // Opened as a return to the page, which does not trigger the automatic login.
    screens.Login->Open(true);
    screens.Login->OnGuestLoginClick();
    EXPECT_FALSE(screens.License->IsOpen());
    EXPECT_EQ(login.Operations().back(), "GuestLogin");
    // The widgets survived the restart with both switches still on from the acceptance above, so
    // finding them off shows that Open resets them.
    screens.License->Open({});
    EXPECT_FALSE(screens.LicenseWidgets.ToggleDP->IsOn());
    EXPECT_FALSE(screens.LicenseWidgets.ToggleTOS->IsOn());
}

TEST_F(AccountScreensTest, RegistrationChecksTheNameHalfASecondAfterTheLastChangeAndLogsInOnSuccess)
{
    screens.Login->Open(false);
    screens.Login->OnRegisterClick();
    ASSERT_TRUE(screens.Register->IsOpen());
    const RegisterPopup::Widgets& w = screens.RegisterWidgets;
    EXPECT_EQ(w.UsernameInfoText->GetText(), "Username must be between 3 and 20 characters.");
    EXPECT_FALSE(w.ButtonRegister->IsInteractable());

    // Keystrokes 0.4 s apart send nothing; the check goes out 0.5 s after the last one, for the last name.
    for (const char* name : {"Zoe", "Zoe7", "Zoe77"})
    {
        w.Username->SetText(name);
        host.Wait(0.4f);
    }
    EXPECT_TRUE(login.PendingNames.empty());
    // The names were set at 0, 0.4 and 0.8 s, and the loop ended at 1.2 s, 0.4 s after the last
    // one. Another 0.2 s makes 0.6 s, past the half second, so exactly one check goes out.
    host.Wait(0.2f);
    ASSERT_EQ(login.PendingNames.size(), 1u);
    EXPECT_EQ(login.PendingNames[0].first, "Zoe77");
    EXPECT_TRUE(screens.Register->IsCheckingUsername());
    EXPECT_TRUE(Active(w.UpdatingImageRect->GetGameObject()));
    screens.Picture("register_popup_checking");
    // The argument means taken, so true is the refusal.
    login.AnswerName(true);
    host.Frame();
    EXPECT_EQ(w.UsernameInfoText->GetText(), "Username is not available.");
    EXPECT_FALSE(Active(w.UpdatingImageRect->GetGameObject()));

    // Taken keeps the button inactive even with everything else right, until the name is edited.
    w.EMailAdress->SetText(EMAIL);
    TypeInto(w.Password, "schnee-2024?"); // '-' and '?' are not allowed and never reach the field
    EXPECT_EQ(w.Password->GetText(), "schnee2024");
    w.ToggleDP->SetIsOn(true);
    w.ToggleTOS->SetIsOn(true);
    EXPECT_FALSE(w.ButtonRegister->IsInteractable());
    // An edit discards the verdict on the old name. The button becomes active at once, before the
    // new name has been checked.
    w.Username->SetText("Zoe78");
    EXPECT_EQ(w.UsernameInfoText->GetText(), "Username is ok");
    EXPECT_TRUE(w.ButtonRegister->IsInteractable());
    // A late answer for an older name only stops the indicator.
    host.Wait(0.6f);
    // The wait above sent the check for Zoe78, which is still open when the name changes. The
    // answer then says Zoe78 is taken, and that must not block Zoe79.
    w.Username->SetText("Zoe79");
    login.AnswerName(true);
    EXPECT_TRUE(w.ButtonRegister->IsInteractable());
    screens.Picture("register_popup");

    // Withdrawing one consent is enough to block the button while everything else is valid.
    w.ToggleDP->SetIsOn(false);
    EXPECT_FALSE(w.ButtonRegister->IsInteractable());
    w.ToggleDP->SetIsOn(true);
    drive.Click(*w.ButtonRegister->GetGameObject());
    host.Flush();
    ASSERT_EQ(login.Calls.back().Operation, "Register");
    EXPECT_EQ(login.Calls.back().First, std::string(EMAIL) + "|Zoe79");
    login.Answer(true, "ok");
    EXPECT_FALSE(screens.Register->IsOpen());
    // Not confirmed yet: the welcome-and-verify dialog, then the main screen.
    ASSERT_NE(screens.Screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.Screens.FrontDialog()->Text.rfind("Welcome to Korveld!", 0), 0u);
    screens.Screens.AnswerDialog(1);
    EXPECT_EQ(screens.Screens.CurrentPage(), LoginPage::MAIN_SCREEN);
}

TEST_F(AccountScreensTest, FailedRegistrationClosesWithTheMessageAndTheSupportAddress)
{
    LogCapture log;
    screens.Login->OnRegisterClick();
    const RegisterPopup::Widgets& w = screens.RegisterWidgets;
    w.Username->SetText("Zoe77");
    w.EMailAdress->SetText(EMAIL);
    w.Password->SetText(PASSWORD);
    // Calling the handler directly bypasses the button, which is why the two consent switches can
    // stay off here.
    screens.Register->OnRegisterClick();
    login.Answer(false, "Username is already in use.");
    EXPECT_FALSE(screens.Register->IsOpen());
    ASSERT_FALSE(screens.Screens.Messages().empty());
    // Wording and spacing differ from the login failure: one line break here, a blank line there.
    EXPECT_EQ(screens.Screens.Messages().back(),
              "Username is already in use.\nPlease contact support at: support@korveld.test");
    EXPECT_TRUE(screens.Screens.PagesShown().empty());
    // The log may name the user, but the checks below keep the address and password out of it.
    EXPECT_TRUE(log.Contains("Register failed for user: Zoe77 with error: Username is already"));
    EXPECT_FALSE(log.Contains(EMAIL));
    EXPECT_FALSE(log.Contains(PASSWORD));
}

TEST_F(AccountScreensTest, PasswordResetAndChange)
{
    screens.Login->OnResetPasswordClick();
    ASSERT_TRUE(screens.Reset->IsOpen());
    const ResetPasswordPopup::Widgets& r = screens.ResetWidgets;
    EXPECT_FALSE(r.ResetButton->IsInteractable());
    // Has an '@' but no dot after it, so CheckEmailValid refuses it; typing ".test" into the same
    // field completes the address.
    TypeInto(r.EmailAdress, "zoe@korveld");
    EXPECT_FALSE(r.ResetButton->IsInteractable());
    TypeInto(r.EmailAdress, ".test");
    EXPECT_TRUE(r.ResetButton->IsInteractable());
    screens.Picture("reset_password_popup");
    drive.Click(*r.ResetButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(login.Calls.back().Operation, "ResetPassword");
    EXPECT_EQ(login.Calls.back().First, EMAIL);
    login.Answer(true, "ok");
    EXPECT_FALSE(screens.Reset->IsOpen());
    ASSERT_NE(screens.Screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.Screens.FrontDialog()->Text, "A password reset message has been sent to your email account");
    screens.Screens.AnswerDialog(0);

    // Reopened: empty and inactive; an address that fails the check sends nothing.
    screens.Reset->Open();
    EXPECT_EQ(r.EmailAdress->GetText(), "");
    EXPECT_FALSE(r.ResetButton->IsInteractable());
    // Counted first, so an equal count after the click shows that the empty address was stopped
    // before reaching the controller.
    const std::size_t calls = login.Calls.size();
    screens.Reset->OnResetClick();
    EXPECT_EQ(login.Calls.size(), calls);
    EXPECT_EQ(screens.Screens.Messages().back(), "Invalid Emailaddress");
    EXPECT_FALSE(screens.Reset->IsOpen());

    // Change: the button is not gated; the controller's answer decides.
    const ChangePasswordPopup::Widgets& c = screens.ChangeWidgets;
    screens.Change->Open();
    screens.Picture("change_password_popup");
    c.InputOldPassword->SetText(PASSWORD);
    // Five characters would fail CheckPasswordValid, yet the button stays active and the text
    // reaches the controller.
    c.InputNewPassword->SetText("short");
    EXPECT_TRUE(c.ChangeButton->IsInteractable());
    login.ChangeReply = BackendReply(false, "Password too short");
    screens.Change->OnChangeClick();
    // ChangePassword returns a task, so a frame is run before its result is checked.
    host.Frame();
    EXPECT_EQ(login.Calls.back().Operation, "ChangePassword");
    EXPECT_EQ(login.Calls.back().Second, "short");
    EXPECT_FALSE(screens.Change->IsOpen());
    EXPECT_EQ(screens.Screens.Messages().back(), "Password too short");

    screens.Change->Open();
    // Reopening starts with an empty form; the old password from the failed attempt is not kept.
    EXPECT_EQ(c.InputOldPassword->GetText(), "");
    c.InputOldPassword->SetText(PASSWORD);
    c.InputNewPassword->SetText("neuerschnee");
    login.ChangeReply = BackendReply(true, "ok");
    screens.Change->OnChangeClick();
    host.Frame();
    ASSERT_NE(screens.Screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.Screens.FrontDialog()->Text, "Your password has been changed");
}

TEST_F(AccountScreensTest, LogoutRefillsTheFormAndBackQuits)
{
    screens.Login->Open(false);
    page.EmailAdress->SetText(EMAIL);
    page.Password->SetText(PASSWORD);
    // Remembering matters here: the stored address and password are what refill the form after the
    // logout.
    page.ToggleRememberLogin->SetIsOn(true);
    screens.Player().IsConfirmed = true;
    screens.Login->OnLoginClick();
    login.Answer(true, "ok");
    screens.Login->Open(true);
    EXPECT_TRUE(Active(page.LoggedInUI));

    // Back while logged in quits without storing the form.
    page.EmailAdress->SetTextWithoutNotify("typed@korveld.test");
    screens.Login->OnBackClick();
    EXPECT_EQ(login.Operations().back(), "QuitApp");
    // Still the remembered address and not the text put in the field, so quitting while logged in
    // did not save the form.
    EXPECT_EQ(screens.Config().Login, EMAIL);

    screens.Login->OnLogoutClick();
    login.Answer(true, "ok");
    EXPECT_FALSE(Active(page.LoggedInUI));
    EXPECT_TRUE(Active(page.LoggedOutUI));
    // The stored address has replaced the text put in the field above.
    EXPECT_EQ(page.EmailAdress->GetText(), EMAIL);
    EXPECT_EQ(page.Password->GetText(), PASSWORD);

    // A refused logout shows the controller's text with "Logout: " in front.
    screens.Login->OnLogoutClick();
    login.Answer(false, "no session");
    EXPECT_EQ(screens.Screens.Messages().back(), "Logout: no session");

    // Back while logged out stores the typed address first.
    page.EmailAdress->SetText("other@korveld.test");
    screens.Login->OnBackClick();
    EXPECT_EQ(screens.Config().Login, "other@korveld.test");
}

} // namespace
} // namespace korveld::menu::testing
