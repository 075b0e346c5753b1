// The login controller against a scripted backend and a loopback page server: the login, guest and registration
// flows with their follow-up loads, the application configuration as it is applied, the password change and
// reset, the user-name check, and the validity rules.
#include "game/backend/controllers/LoginControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/platform/StandInStoreClient.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/PurchaseControllerNakama.h"
#include "game/core/ConfigService.h"
#include "game/core/InstallationSettings.h"
#include "game/core/StateService.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/ServerDB.h"
#include "game/model/util/StringEncryption.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/backend/PageServer.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using testing::PageServer;
using Json = nlohmann::json;

// Also the name under which the login shows up in RpcOrder, as the scripted backend records the
// address as the call's name.
constexpr const char* EMAIL = "anna.berg@example.com";
constexpr const char* PASSWORD = "s3cretpass";
// Item 23 is the one the tests look for afterwards to see that the inventory reply reached the
// player's state.
constexpr const char* STARTER = R"([{"itemid":"0"},{"itemid":"1"},{"itemid":"23","count":"2"}])";
// Statistic "0" with 12 is read back as StartsDownhill, and the single challenge with flags "4"
// and running "1" ends up as an active entry of the Official list.
constexpr const char* APPCONFIG = R"({"stats":[{"statid":"0","value":"12"},{"statid":"4","value":"300"}],)"
                                  R"("config":[{"key":"CurrentSeason","value":"3"}],)"
                                  R"("challenges":[{"id":"c1","name":"Cup","running":"1","flags":"4","status":"0"}],)"
                                  R"("adplacements":[]})";

using Answers = testing::ResultRecorder;

/// A bcrypt check of `text` against `hash`.
bool HashMatches(const std::string& text, const std::string& hash)
{
    // The structure starts zeroed, as crypt_r expects before its first use. A bcrypt hash carries
    // its own cost and salt, so passing the hash as the setting repeats the same calculation, and
    // equal text gives the equal string. A null result, from a setting crypt_r cannot use, counts
    // as no match.
    crypt_data data{};
    const char* again = crypt_r(text.c_str(), hash.c_str(), &data);
    return again != nullptr && hash == again;
}

// Sets up the login controller beside the player and shop controllers on one rig. A test scripts
// the backend's replies first, then calls mLogin, lets frames run through Settle or Await, and at
// last reads the shared state or the list of recorded calls.
class LoginControllerTest : public ::testing::Test
{
protected:
    LoginControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // The tests that look at the remembered password build their own StringEncryption from
        // InstallationSettings::Current(), so the values installed here are the ones both sides
        // use.
        InstallationSettings settings;
        settings.EncryptionPassword = "Kv9tA1qE9xHu9Ad3Ve7F";
        settings.EncryptionSalt = "Sa1tSa1tSa1tSa1tSa1t";
        settings.EncryptionIv = "0123456789abcdef";
        InstallationSettings::Install(settings);
        mRig.Add(std::make_unique<PlayerControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        // The rig takes the controller over through the unique_ptr; mLogin and mShop are plain
        // pointers that must not be deleted here.
        mLogin = mRig.Add(std::make_unique<LoginControllerNakamaV1>(mRig.Environment()));
        mShop = mRig.Add(std::make_unique<PurchaseControllerNakama>(&mStore));
        // Loading categories come and go while a login runs and none is left at its end, so their
        // names have to be collected at each change. The same name may be collected more than
        // once, which is why the tests search the list and do not compare it as a whole.
        mRig.State().LoadingState->RegisterLoadingStateChangeCallback(
            [this]
            {
                for (const auto& category : mRig.State().LoadingState->GetCategories())
                {
                    mLoadingSeen.push_back(category.Name);
                }
            });
    }

    // A reference into the rig's server list, so that a test can change the page addresses between
    // two calls of the same controller.
    ServerDB::ServerConfig& Entry() { return mRig.Servers->ServerConfigs[0]; }

    /// Runs a callback operation until its callback came, then a few frames more (a second call would show).
    void Settle(const Answers& answers)
    {
        // A failed ASSERT in a helper only leaves the helper, not the test. That is why the
        // callers assert the number of answers again before they look at the first one.
        ASSERT_TRUE(mRig.PumpUntil([&] { return !answers.calls.empty(); }, 400));
        for (int i = 0; i < 5; ++i)
        {
            mRig.Frame();
        }
    }

    // Runs the task on the rig's frames until it ends. A task that does not end in time is
    // recorded as a failure and turned into an unsuccessful reply, so the test can go on reading a
    // reply without touching an empty optional.
    BackendReply Await(engine::Task<BackendReply> task)
    {
        auto reply = mRig.Run(std::move(task), 400);
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(BackendReply(false, "did not end"));
    }

    // Gives the recorded calls in the order they were made, each by its name or, where it has
    // none, by its operation. "Init" entries are left out, so the expected lists start with the
    // first real request.
    std::vector<std::string> RpcOrder() const
    {
        std::vector<std::string> order;
        for (const auto& call : mRig.Server.Calls)
        {
            if (call.Operation != "Init")
            {
                order.push_back(call.Name.empty() ? call.Operation : call.Name);
            }
        }
        return order;
    }

    ControllerRig mRig;
    engine::StandInStoreClient mStore;
    LoginControllerNakamaV1* mLogin = nullptr;
    PurchaseControllerNakama* mShop = nullptr;
    std::vector<std::string> mLoadingSeen;
};

// Follows one login from the request to the end of its follow-up loads, with a local statistic
// waiting so that the hand-over to the server's figures can be seen.
TEST_F(LoginControllerTest, LoginLoadsConfigurationInventoryAndShopAndReportsOnce)
{
    mRig.Server.Reply("appconfig", true, APPCONFIG);
    mRig.Server.Reply("inventory_get", true, STARTER);
    mRig.State().PlayerState.UnsavedStats.SetStartsDownhill(2);
    Answers answers;
    mLogin->Login(EMAIL, PASSWORD, answers.Callback());
    Settle(answers);

    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], std::make_pair(true, std::string("ok")));
    // The order matters as well as the content: the login comes first, then the configuration,
    // then the inventory, and the two outfit requests come last.
    EXPECT_EQ(RpcOrder(), (std::vector<std::string>{EMAIL, "appconfig", "inventory_get", "outfit", "outfit"}));
    StateService& state = mRig.State();
    EXPECT_TRUE(state.ConfigState.LicenseAccepted);
    // The reply spells the key "CurrentSeason", so finding it in lower case shows that keys are
    // matched without regard to case.
    EXPECT_EQ(state.AppConfig.Get("currentseason").value_or(""), "3");
    // The server's 12 stands as it is. The 2 that waited locally is not added on top, which would
    // give 14, and it is gone from the unsaved set after the reply.
    EXPECT_EQ(state.PlayerState.SavedStats.StartsDownhill(), 12);
    EXPECT_TRUE(state.PlayerState.UnsavedStats.GetDict().empty());
    EXPECT_TRUE(state.PlayerState.Inventory.HasItem(23));
    ASSERT_EQ(state.ChallengeOverview.Official.size(), 1u);
    EXPECT_TRUE(state.ChallengeOverview.Official[0].Active);
    // The shop was set up after the inventory.
    EXPECT_NE(mShop->GetLog().find("Initializing Store"), std::string::npos);
    // Only the presence of each category is checked, not its place or how often it was seen.
    for (const char* category : {"Logging in", "Getting Player Data", "Retrieving App Data"})
    {
        EXPECT_NE(std::find(mLoadingSeen.begin(), mLoadingSeen.end(), category), mLoadingSeen.end()) << category;
    }
    EXPECT_FALSE(state.LoadingState->IsLoading());
}

// A refused login passes the server's text on unchanged and stops the chain: the login stays the
// only request, the licence flag stays unset and no loading category remains.
TEST_F(LoginControllerTest, FailedLoginReportsTheTextAndLoadsNothing)
{
    mRig.Server.LoginReplies.emplace_back(false, "This user account has been suspended.");
    Answers answers;
    mLogin->Login(EMAIL, PASSWORD, answers.Callback());
    Settle(answers);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], std::make_pair(false, std::string("This user account has been suspended.")));
    EXPECT_EQ(RpcOrder(), std::vector<std::string>{EMAIL});
    EXPECT_FALSE(mRig.State().ConfigState.LicenseAccepted);
    EXPECT_FALSE(mRig.State().LoadingState->IsLoading());
}

TEST_F(LoginControllerTest, AFailedConfigurationDoesNotFailTheLoginAndKeepsTheUnsentStatistics)
{
    // Two ways to fail: the request itself is refused, or it succeeds with text that is valid JSON
    // but an array where an object is needed. The second round logs in again on the same rig.
    for (const auto& [ok, reply] : std::vector<std::pair<bool, std::string>>{{false, "Internal error"}, {true, "[1,2]"}})
    {
        SCOPED_TRACE(reply);
        mRig.Server.Reply("appconfig", ok, reply);
        mRig.Server.Reply("inventory_get", true, STARTER);
        Answers answers;
        mLogin->Login(EMAIL, PASSWORD, answers.Callback());
        Settle(answers);
        ASSERT_EQ(answers.calls.size(), 1u);
        EXPECT_TRUE(answers.calls[0].first);
        // The inventory is still loaded after the configuration has failed, so one follow-up load
        // does not depend on the success of the one before.
        EXPECT_TRUE(mRig.State().PlayerState.Inventory.HasItem(23));

        // The statistics not yet sent stay for the next request.
        mRig.State().PlayerState.UnsavedStats.SetFinishesSuperG(4);
        // The login above had its own scripted reply; this one is for the direct GetAppConfig
        // call, whose result, unlike that within the login, is the failure itself.
        mRig.Server.Reply("appconfig", ok, reply);
        const BackendReply failed = Await(mLogin->GetAppConfig());
        EXPECT_FALSE(failed.Success());
        // A refused request keeps the server's own text, while a reply that cannot be used gets
        // the controller's text, as the server has reported no error in that case.
        EXPECT_EQ(failed.Message(), ok ? "could not read the server's reply" : "Internal error");
        EXPECT_EQ(mRig.State().PlayerState.UnsavedStats.FinishesSuperG(), 4);
    }
}

// Prepares a value in each place that the reply can touch, so that both what is replaced and what
// must stay can be seen after one call.
TEST_F(LoginControllerTest, ConfigurationReplyIsAppliedPartByPart)
{
    StateService& state = mRig.State();
    // The saved 7 has to outlast the call: neither the unsaved zero set below nor anything in the
    // reply may replace it.
    state.PlayerState.SavedStats.SetFinishesDownhill(7);
    state.PlayerState.UnsavedStats.SetStartsSuperG(5);
    state.PlayerState.UnsavedStats.SetFinishesDownhill(0);
    // Set in one spelling and answered as "forumurl", so the new address must replace this entry
    // instead of standing beside it.
    state.AppConfig.Set("ForumURL", "https://forum.example");
    // The controller's placements are read back through mRig.Adverts further down, which proves
    // something only if the global database is the same object.
    ASSERT_EQ(AdDefinitionDB::Get(), mRig.Adverts);
    // A placement for slot 1, which the reply does not mention; it must still be found afterwards.
    mRig.Adverts->AddEntry(1, "", "", -1, "", "https://ads.example/a.png");
    // The statistics include a zero and a negative id, and the settings include an empty key. The
    // challenges carry the flags 0 to 3 and 5 to 7, and two placements share slot 2 and area 0, so
    // that their order decides.
    mRig.Server.Reply(
        "appconfig", true,
        R"({"stats":[{"statid":"1","value":"9"},{"statid":"2","value":"0"},{"statid":"-1","value":"3"}],)"
        R"("config":[{"key":"OnSale","value":"pack1"},{"key":"","value":"x"},{"key":"forumurl","value":"https://f.example"}],)"
        R"("challenges":[{"id":"a","flags":"0"},{"id":"b","flags":"1"},{"id":"c","flags":"2"},{"id":"d","flags":"3"},)"
        R"({"id":"e","flags":"5"},{"id":"f","flags":"6"},{"id":"g","flags":"7"}],)"
        R"("adplacements":[{"slotid":"2","areaid":"0","url":"https%3A%2F%2Fads.example%2Fone+two.png"},)"
        R"({"slotid":"2","areaid":"0","url":"https://ads.example/later.png"},{"slotid":"-1","url":"https://x"}]})");
    const BackendReply reply = Await(mLogin->GetAppConfig());
    ASSERT_TRUE(reply.Success()) << reply.Message();

    // Only positive unsaved statistics were sent, each as "id" and "val".
    const Json sent = Json::parse(mRig.Server.LastPayload("appconfig"));
    EXPECT_EQ(sent["stats"], Json::parse(R"([{"id": "1", "val": "5"}])"));
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the device text open.
    EXPECT_EQ(sent["device"].get<std::string>().rfind("PC - ", 0), 0u);

    EXPECT_TRUE(state.PlayerState.UnsavedStats.GetDict().empty());
    // Statistic "1" went out as 5 and came back as 9. The server's figure replaces the local one;
    // it is not added to it, which would give 14.
    EXPECT_EQ(state.PlayerState.SavedStats.StartsSuperG(), 9);
    EXPECT_EQ(state.PlayerState.SavedStats.FinishesDownhill(), 7);
    EXPECT_EQ(state.AppConfig.Get("OnSale").value_or(""), "pack1");
    EXPECT_EQ(state.AppConfig.Get("ForumURL").value_or(""), "https://f.example");
    // A reference, not a copy: the check after the second reply uses it again to see that the
    // lists have been emptied.
    const ChallengeOverview& overview = state.ChallengeOverview;
    // The sizes add up to 1 + 2 + 1 + 1 + 1 = 6 for seven challenges, so at least one of them
    // belongs to none of these lists.
    EXPECT_EQ(overview.Community.size(), 1u);
    EXPECT_EQ(overview.Featured.size(), 2u);
    EXPECT_EQ(overview.Official.size(), 1u);
    EXPECT_EQ(overview.Collections.size(), 1u);
    EXPECT_EQ(overview.Tutorials.size(), 1u);
    // The later address of the same placement wins; a negative slot is ignored.
    EXPECT_EQ(mRig.Adverts->GetMatch(2, "", "", 0, ""), "https://ads.example/later.png");
    EXPECT_EQ(mRig.Adverts->GetMatch(1, "", "", 0, ""), "https://ads.example/a.png");

    // A reply without any of the four arrays clears the unsaved statistics and the overview only.
    state.PlayerState.UnsavedStats.SetStartsSuperG(1);
    mRig.Server.Reply("appconfig", true, "{}");
    ASSERT_TRUE(Await(mLogin->GetAppConfig()).Success());
    EXPECT_TRUE(state.PlayerState.UnsavedStats.GetDict().empty());
    EXPECT_EQ(state.PlayerState.SavedStats.StartsSuperG(), 9);
    EXPECT_TRUE(overview.Community.empty() && overview.Featured.empty() && overview.Official.empty());
    EXPECT_EQ(state.AppConfig.Get("OnSale").value_or(""), "pack1");
    EXPECT_EQ(mRig.Adverts->GetMatch(2, "", "", 0, ""), "https://ads.example/later.png");
}

// GuestLogin takes no account from its caller. It reads the address and password from the
// application configuration, so both keys have to be set before the call.
TEST_F(LoginControllerTest, GuestLoginUsesTheInstallationsGuestAccount)
{
    mRig.State().AppConfig.Set("GuestUser", "guest@example.com");
    mRig.State().AppConfig.Set("GuestPass", "guestpass1");
    mRig.Server.Reply("appconfig", true, "{}");
    mRig.Server.Reply("inventory_get", true, STARTER);
    Answers answers;
    mLogin->GuestLogin(answers.Callback());
    Settle(answers);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].first);
    ASSERT_FALSE(mRig.Server.OperationCalls("LoginEmailPassword").empty());
    EXPECT_EQ(mRig.Server.OperationCalls("LoginEmailPassword")[0].Name, "guest@example.com");
    // A guest goes through the same loads as a normal login, but unlike there the licence does not
    // count as accepted.
    EXPECT_FALSE(mRig.State().ConfigState.LicenseAccepted);
}

TEST_F(LoginControllerTest, RegistrationRemembersTheLoginAndAsksForTheVerificationMail)
{
    // The unconfirmed account is what leads to the request for the verification mail. The name
    // differs from the registered "anna" only in case.
    mRig.Server.AccountConfirmed = false;
    mRig.Server.AccountName = "Anna";
    mRig.Server.Reply("appconfig", true, "{}");
    mRig.Server.Reply("inventory_get", true, STARTER);
    mRig.Server.Reply("player_verify_create", true, R"({"result":"1"})");
    // Capturing has to begin before Register, as the checks below look for lines written during
    // the call and also for lines that must be absent.
    LogCapture log;
    Answers answers;
    mLogin->Register(EMAIL, PASSWORD, "anna", "AT", answers.Callback());
    Settle(answers);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].first);
    const ConfigData& settings = mRig.State().ConfigState;
    EXPECT_TRUE(settings.AutoLogin);
    EXPECT_EQ(settings.Login, EMAIL);
    // The remembered password is kept encrypted. Comparing it with the plain text shows that it
    // was changed, and decrypting it with the installed settings shows that it can be used again
    // for the automatic login.
    EXPECT_NE(settings.Password, PASSWORD);
    const InstallationSettings& installed = InstallationSettings::Current();
    StringEncryption crypto({installed.EncryptionPassword, installed.EncryptionSalt, installed.EncryptionIv});
    EXPECT_EQ(crypto.Decrypt(settings.Password).Value(), PASSWORD);
    EXPECT_EQ(mRig.Server.RpcCount("player_verify_create"), 1);
    EXPECT_EQ(mRig.Server.LastPayload("player_verify_create"), "{}");
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "mail reply: True, message = {\"result\":\"1\"}"));
    // The same name in another case is no difference; the password never reaches the log.
    EXPECT_FALSE(log.Contains("already registered"));
    EXPECT_FALSE(log.Contains(PASSWORD));
    EXPECT_TRUE(settings.LicenseAccepted);

    // Now the server knows the account under a name that differs in more than case. The
    // registration goes on, the server's name wins over the one asked for, and the log names both.
    mRig.Server.AccountName = "annaB";
    mRig.Server.Reply("appconfig", true, "{}");
    mRig.Server.Reply("inventory_get", true, STARTER);
    Answers again;
    mLogin->Register(EMAIL, PASSWORD, "anna", "AT", again.Callback());
    Settle(again);
    EXPECT_EQ(mRig.State().PlayerState.Name.value_or(""), "annaB");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "already registered with nickname on server annaB re-registered with "
                                              "player name anna"));
}

// The login data is stored only after the server has accepted the account, so a refusal leaves
// both fields empty and starts no follow-up load.
TEST_F(LoginControllerTest, FailedRegistrationRemembersNothing)
{
    mRig.Server.LoginReplies.emplace_back(false, "Account already exists.");
    Answers answers;
    mLogin->Register(EMAIL, PASSWORD, "anna", "AT", answers.Callback());
    Settle(answers);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], std::make_pair(false, std::string("Account already exists.")));
    EXPECT_TRUE(mRig.State().ConfigState.Login.empty());
    EXPECT_TRUE(mRig.State().ConfigState.Password.empty());
    EXPECT_EQ(mRig.Server.RpcCount("appconfig"), 0);
}

// The waiting statistics go into the preferences under a key made with the player's id, so they
// have to be written before the id is cleared.
TEST_F(LoginControllerTest, LogoutStoresTheStatisticsAndForgetsThePlayer)
{
    PlayerData& player = mRig.State().PlayerState;
    player.Name = "anna";
    player.PlayerId = "3f2a6c1e-8b7d-4e9a-a1c2-5d6e7f809a1b";
    player.UnsavedStats.SetStartsDownhill(3);
    Answers answers;
    mLogin->Logout(answers.Callback());
    // No frames are run in between: Logout calls back before it returns.
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], std::make_pair(true, std::string("ok")));
    // The optional must hold an empty text. If it had been reset instead, value_or would give "x"
    // and the check would fail.
    EXPECT_EQ(player.Name.value_or("x"), "");
    EXPECT_EQ(player.PlayerId.value_or("x"), "");
    EXPECT_TRUE(player.UnsavedStats.GetDict().empty());
    EXPECT_EQ(mRig.Preferences.GetInt("Stats_3f2a6c1e-8b7d-4e9a-a1c2-5d6e7f809a1b_DownhillStarts", 0), 3);
}

// Takes the change through its three starting points: a remembered password that differs, none
// remembered, and one that matches. The requests add up over the whole test, so the later counts
// include the earlier attempts.
TEST_F(LoginControllerTest, PasswordChangeProvesTheOldPasswordFirst)
{
    ConfigData& settings = mRig.State().ConfigState;
    const InstallationSettings& installed = InstallationSettings::Current();
    StringEncryption crypto({installed.EncryptionPassword, installed.EncryptionSalt, installed.EncryptionIv});

    // A remembered password that differs fails without any request.
    settings.Password = crypto.Encrypt(PASSWORD).Value();
    settings.AutoLogin = true;
    BackendReply reply = Await(mLogin->ChangePassword("wrongpass1", "newpass123"));
    EXPECT_FALSE(reply.Success());
    EXPECT_EQ(reply.Message(), "Old password does not match");
    EXPECT_TRUE(mRig.Server.OperationCalls("Reauthenticate").empty());

    // Without a remembered password the server decides: a refused login is the same answer.
    settings.Password.clear();
    mRig.Server.ReauthReplies.emplace_back(false, "Invalid credentials.");
    reply = Await(mLogin->ChangePassword("wrongpass1", "newpass123"));
    // The server's own "Invalid credentials." is not passed on, so the player reads the same text
    // whichever side found the mismatch. No change is requested either.
    EXPECT_EQ(reply.Message(), "Old password does not match");
    EXPECT_EQ(mRig.Server.RpcCount("change_password"), 0);

    // Proven: both hashes go out, the remembered password becomes the new one, and the login is renewed.
    settings.Password = crypto.Encrypt(PASSWORD).Value();
    mRig.Server.Reply("change_password", true, R"({"result":"1"})");
    reply = Await(mLogin->ChangePassword(PASSWORD, "newpass123"));
    ASSERT_TRUE(reply.Success()) << reply.Message();
    EXPECT_EQ(reply.Message(), R"({"result":"1"})");
    const Json sent = Json::parse(mRig.Server.LastPayload("change_password"));
    const std::string oldHash = sent.at("oldHash");
    const std::string newHash = sent.at("newHash");
    // The prefix stands for bcrypt with cost 11, that is 2^11 = 2048 rounds. The salt is part of
    // what follows, so the hashes cannot be compared with a fixed text and are checked through
    // HashMatches instead.
    EXPECT_EQ(oldHash.rfind("$2a$11$", 0), 0u);
    EXPECT_TRUE(HashMatches(PASSWORD, oldHash));
    EXPECT_TRUE(HashMatches("newpass123", newHash));
    EXPECT_EQ(crypto.Decrypt(settings.Password).Value(), "newpass123");
    // The first attempt made no such request and the second made one, which leaves two for the
    // successful change.
    EXPECT_EQ(mRig.Server.OperationCalls("Reauthenticate").size(), 3u);
}

// The reset goes to a web page and not through the backend. Its address is a template whose places
// are filled with the mail address, the hash of it and the server's name.
TEST_F(LoginControllerTest, PasswordResetAsksThePageWithTheAddressAndItsHash)
{
    PageServer pages;
    pages.Serve("/account/reset", {200, "If the address is known, a mail is on its way."});
    pages.Serve("/broken/reset", {500, "oops"});
    struct Case
    {
        const char* name;
        std::string url;
        std::pair<bool, std::string> answer;
    };
    // A good page's text becomes the answer itself and an error status becomes a text of its own.
    // An empty template is reported like a network failure, although there is no page to ask.
    const std::vector<Case> cases = {
        {"page answers", pages.Url("/account/reset?mail={0}&hash={1}&server={2}"),
         {true, "If the address is known, a mail is on its way."}},
        {"page fails", pages.Url("/broken/reset?mail={0}"), {false, "http error: HTTP 500"}},
        {"no page", "", {false, "could not reach server, network error: no password reset page"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same controller serves all cases, so the address must be read from the server entry
        // at each call.
        Entry().PasswordResetUrl = c.url;
        Answers answers;
        mLogin->ResetPassword("anna+ski@example.com", answers.Callback());
        Settle(answers);
        ASSERT_EQ(answers.calls.size(), 1u);
        EXPECT_EQ(answers.calls[0], c.answer);
    }
    const auto requests = pages.Requests();
    ASSERT_FALSE(requests.empty());
    // The cases run in order, so the first request belongs to the first case, the one whose
    // template has all three places. A bare "+" in a query is commonly read as a blank, so its
    // return shows that the address was escaped.
    EXPECT_EQ(requests[0].Query.at("mail"), "anna+ski@example.com");
    EXPECT_TRUE(HashMatches("anna+ski@example.com", requests[0].Query.at("hash")));
    EXPECT_EQ(requests[0].Query.at("server"), "live");

    // A server that never answers runs into the 5 s time-out of the loop's clock.
    testing::SilentListener silent;
    Entry().PasswordResetUrl = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/reset?mail={0}";
    Answers answers;
    mLogin->ResetPassword(EMAIL, answers.Callback());
    Settle(answers);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0].second, "could not reach server, network error: request timed out after 5 s");
}

// The answer is only whether the name is taken; there is no separate error result. Whatever does
// not clearly say "taken" is therefore reported as false.
TEST_F(LoginControllerTest, UserNameCheckAnswersOnceAndEveryFailureCountsAsFree)
{
    PageServer pages;
    // The reply is JSON within JSON: "payload" holds a text that has to be parsed a second time to
    // reach "result". "true" counts as taken there and "0" as free.
    pages.Serve("/taken", {200, R"({"payload":"{\"result\":\"true\"}"})", "application/json"});
    pages.Serve("/free", {200, R"({"payload":"{\"result\":\"0\"}"})", "application/json"});
    // The result would say "taken", but it stands outside a payload and so counts for nothing.
    pages.Serve("/bare", {200, R"({"result":"1"})", "application/json"});
    pages.Serve("/error", {503, "down"});
    const std::vector<std::pair<std::string, bool>> cases = {
        {pages.Url("/taken?name={0}&server={1}"), true},
        {pages.Url("/free?name={0}"), false},
        {pages.Url("/bare?name={0}"), false},
        {pages.Url("/error?name={0}"), false},
        {"http://127.0.0.1:" + std::to_string(testing::BackendRig::UnusedPort()) + "/x?name={0}", false},
    };
    Entry().Live = true;
    for (const auto& [url, taken] : cases)
    {
        SCOPED_TRACE(url);
        Entry().UserCheckUrl = url;
        // A new list for each case; the callback writes to it by reference, so the wait below has
        // to see the call before the list goes out of scope.
        std::vector<std::pair<std::string, bool>> calls;
        mLogin->UsernameExists("Anna 1", [&](const std::string& name, bool isTaken) { calls.emplace_back(name, isTaken); });
        ASSERT_TRUE(mRig.PumpUntil([&] { return !calls.empty(); }, 400));
        // One more frame gives a second call the chance to show before the calls are counted.
        mRig.Frame();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_pair(std::string("Anna 1"), taken));
    }
    // The first request is that of "/taken", whose template also asks for the server. The blank in
    // the name has to survive the escaping.
    EXPECT_EQ(pages.Requests().at(0).Query.at("name"), "Anna 1");
    EXPECT_EQ(pages.Requests().at(0).Query.at("server"), "live");
}

TEST_F(LoginControllerTest, ValidityRules)
{
    // The pairs sit on both sides of each limit: 7 characters fail and 8 pass, 51 pass and 52
    // fail. A blank is refused, and so is "!", which does not occur in the long list of accepted
    // signs. Letters with accents are accepted.
    const std::vector<std::pair<std::string, bool>> passwords = {
        {"abc1234", false},           {"abcd1234", true},  {"abcd 234", false}, {"abcd!234", false},
        {"§$%&/()=?{[]}+*#,.-;:_<>|@€µ", true},                                   {std::string(51, 'a'), true},
        {std::string(52, 'a'), false}, {"Ünïcödé8", true},
    };
    for (const auto& [password, valid] : passwords)
    {
        EXPECT_EQ(mLogin->CheckPasswordValid(password), valid) << password;
    }
    // Names run from 3 to 20 characters. Blanks and hyphens are refused, while letters beyond
    // ASCII, as in "Åsa1", are allowed.
    const std::vector<std::pair<std::string, bool>> names = {
        {"ab", false}, {"abc", true}, {std::string(20, 'x'), true}, {std::string(21, 'x'), false},
        {"an na", false}, {"an-na", false}, {"Åsa1", true},
    };
    for (const auto& [name, valid] : names)
    {
        EXPECT_EQ(mLogin->CheckUsernameValid(name), valid) << name;
    }
    EXPECT_TRUE(mLogin->CheckEmailValid(EMAIL));
    EXPECT_FALSE(mLogin->CheckEmailValid("anna@example"));
    // A place with a number beyond the values, here {9}, or with something other than a number,
    // here {x}, stays in the text as it was.
    EXPECT_EQ(LoginControllerNakamaV1::FillTemplate("a={0}&b={1}&{2}&{9}&{x}", {"1", "2", "3"}), "a=1&b=2&3&{9}&{x}");
}

} // namespace
} // namespace korveld
