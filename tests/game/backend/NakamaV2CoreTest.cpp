/*
 * Drives the backend client through its failure paths: choosing nodes, logging in and registering,
 * waiting for the network, restoring sessions and making calls without one. Each test builds a
 * core from the rig's environment and a server entry, then runs the returned task on the rig until
 * it ends. Results are read from the reply, the node index and the captured log, so the exact log
 * texts matter here. The rig also holds what a core works with, such as stored credentials, the
 * network flag and the clock, and tests change these to set the scene.
 */
#include "game/backend/NakamaV2Core.h"

#include "engine/core/Log.h"
#include "game/backend/StatsAggregator.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/backend/TestTokens.h"

#include <gtest/gtest.h>

#include <set>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::BackendRig;
using Result = NakamaV2Core::EAssertSessionResult;

/// The client without any server: nothing listens on the entry's port, so every request is refused at once.
class NakamaV2CoreTest : public ::testing::Test
{
protected:
    // The rig is named after the running test. The entry has two hosts, and the expected numbers
    // of tries and node positions below rest on that.
    NakamaV2CoreTest()
        : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name()),
          mEntry(BackendRig::Entry({"127.0.0.1", "127.0.0.2"}, BackendRig::UnusedPort()))
    {
    }

    // A task that does not end is reported as a test failure and replaced by a failed reply, so
    // that the caller can go on comparing texts without reading an empty optional.
    BackendReply Await(engine::Task<BackendReply> task)
    {
        auto reply = mRig.Run(std::move(task));
        EXPECT_TRUE(reply.has_value()) << "the call did not end";
        return reply.value_or(BackendReply(false, "did not end"));
    }

    // Counts the lines that hold the fragment, each line once however often it occurs in it.
    static std::size_t CountLines(const LogCapture& log, std::string_view fragment)
    {
        std::size_t count = 0;
        for (const auto& line : log.Lines())
        {
            count += line.text.find(fragment) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    BackendRig mRig;
    ServerDB::ServerConfig mEntry;
};

TEST_F(NakamaV2CoreTest, AppVersionIsTheLastPartOfTheVersionText)
{
    // Empty parts at the end are skipped, so "2.0." gives "0". Where no part is left, as in "..."
    // or an empty text, the answer is "invalid".
    const std::pair<const char*, const char*> cases[] = {
        {"2.0.118", "118"}, {"118", "118"}, {"1.2.3.4", "4"}, {"2.0.", "0"}, {"", "invalid"}, {"...", "invalid"},
    };
    for (const auto& [version, expected] : cases)
    {
        EXPECT_EQ(NakamaV2Core::AppVersionOf(version), expected) << version;
    }
}

TEST_F(NakamaV2CoreTest, FirstNodeIsRandomAndEveryLaterChoiceTheNextOne)
{
    std::set<std::int32_t> firstNodes;
    // The seeds are fixed, so the test gives the same result on each run while still covering both
    // nodes.
    for (std::uint64_t seed = 1; seed <= 16; ++seed)
    {
        auto core = mRig.MakeCore(&mEntry, seed);
        ASSERT_GE(core->GetServerNode(), 0);
        ASSERT_LT(core->GetServerNode(), 2);
        firstNodes.insert(core->GetServerNode());
    }
    EXPECT_EQ(firstNodes.size(), 2u);

    auto core = mRig.MakeCore(&mEntry);
    const std::int32_t first = core->GetServerNode();
    core->SelectServer(mEntry);
    // Each choice moves on by one and wraps at the number of hosts: with two hosts, 0 becomes 1
    // and 1 becomes 0, which is 1 - first.
    EXPECT_EQ(core->GetServerNode(), 1 - first);
    core->SelectServer(mEntry);
    EXPECT_EQ(core->GetServerNode(), first);

    // Another entry keeps a valid index and moves one on; an index beyond its hosts starts afresh at random.
    ServerDB::ServerConfig three = BackendRig::Entry({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, mEntry.Port);
    core->SelectServer(three);
    // The index is 0 or 1 here, so with three hosts the next one is 1 or 2 and no wrap is needed.
    EXPECT_EQ(core->GetServerNode(), first + 1);
    ServerDB::ServerConfig one = BackendRig::Entry({"127.0.0.1"}, mEntry.Port);
    core->SelectServer(one);
    // The index was 1 or 2, both beyond a single host. The fresh random choice can then give
    // nothing but 0.
    EXPECT_EQ(core->GetServerNode(), 0);

    LogCapture log;
    core->SelectServer(BackendRig::Entry({}, mEntry.Port));
    // With no hosts there is no valid index, and -1 marks that.
    EXPECT_EQ(core->GetServerNode(), -1);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "server entry test has no host name"));
}

TEST_F(NakamaV2CoreTest, NodesThatRefuseConnectionsAreTriedOnceEachThenTheLoginGivesUp)
{
    auto core = mRig.MakeCore(&mEntry);
    StatsAggregator stats;
    core->SetStatsAggregator(&stats);
    const std::int32_t first = core->GetServerNode();
    {
        LogCapture log;
        BackendReply reply = Await(core->LoginEmailPassword("anna@example.org", "secret-pass"));
        EXPECT_FALSE(reply.Success());
        EXPECT_EQ(reply.Message(), "could not establish connection to server");
        // One failure line for each of the two nodes. Each failure also moves on by one node, so
        // after two of them the index is back at its start.
        EXPECT_EQ(CountLines(log, "login failed with exception: "), 2u);
        EXPECT_TRUE(log.Contains(LogLevel::Info, ", Transport"));
        EXPECT_EQ(core->GetServerNode(), first);
        EXPECT_FALSE(log.Contains("anna@example.org"));
        EXPECT_FALSE(log.Contains("secret-pass"));
        EXPECT_FALSE(log.Contains("test-server-key"));
    }
    {
        LogCapture log;
        BackendReply reply = Await(core->RegisterEmailPassword("anna@example.org", "secret-pass", "anna"));
        EXPECT_EQ(reply.Message(), "could not establish connection to server");
        // A registration makes three tries, one more than there are nodes. Three moves over two
        // nodes end on the other node, which is why the index is now 1 - first.
        EXPECT_EQ(CountLines(log, "register failed with exception: "), 3u);
        EXPECT_EQ(core->GetServerNode(), 1 - first);
    }
    // Only a login that gave up on every node records its time.
    const auto series = stats.GetAll();
    // The registration failed too but added no series of its own.
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Name, "login");
    EXPECT_FALSE(core->IsLoggedIn());
    EXPECT_FALSE(core->WasLoggedIn());
}

TEST_F(NakamaV2CoreTest, ANodeThatNeverAnswersEndsInTheTimeOutAndTheNextNodeIsTried)
{
    // The port is open but gives no answer, so the connection is not refused and the time-out has
    // to end the request.
    testing::SilentListener silent;
    ServerDB::ServerConfig entry = BackendRig::Entry({"127.0.0.1"}, silent.Port());
    auto env = mRig.Environment();
    env.RequestTimeoutSeconds = 4.0;
    NakamaV2Core core(env);
    core.Init(mRig.State.get(), &entry, {}, {}, {});
    // Half-second frames make the four seconds pass in few steps. The time-out can be noticed no
    // finer than a frame, so the upper bound below allows two frames more: 4.0 + 2 * 0.5 = 5.0.
    mRig.FrameSeconds = 0.5;
    LogCapture log;
    const double start = mRig.Host.GetClock().NowSeconds();
    BackendReply reply = Await(core.LoginEmailPassword("anna@example.org", "secret-pass"));
    EXPECT_EQ(reply.Message(), "could not establish connection to server");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "login failed with exception: request timed out after 4 s, Transport"));
    const double elapsed = mRig.Host.GetClock().NowSeconds() - start;
    EXPECT_GE(elapsed, 4.0);
    EXPECT_LE(elapsed, 5.0);
    // The timed-out request must be gone from the HTTP client as well, not merely given up by the
    // login.
    EXPECT_EQ(mRig.Http->ActiveCount(), 0u);
}

TEST_F(NakamaV2CoreTest, InputIsCheckedBeforeTheNetworkInTheirOrder)
{
    mRig.NetworkUp = false;
    int asked = 0;
    auto core = std::make_unique<NakamaV2Core>(mRig.Environment());
    core->Init(mRig.State.get(), &mEntry, {}, {},
               [&asked]() -> engine::Task<bool>
               {
                   // Answering false means not to wait for the network, so the call ends at once
                   // with the offline message.
                   ++asked;
                   co_return false;
               });
    struct Case
    {
        const char* email;
        const char* password;
        const char* username;
        const char* message;
    };
    const Case logins[] = {
        {"", "", nullptr, "Email is empty"},
        {"anna@example.org", "", nullptr, "Password is empty"},
        {"anna@example.org", "pw", nullptr, "No internet connection available"},
    };
    // The user name is checked before the password: with both empty, the message is about the
    // name.
    const Case registrations[] = {
        {"", "", "", "Email is empty"},
        {"anna@example.org", "", "", "User name is empty"},
        {"anna@example.org", "", "anna", "Password is empty"},
        {"anna@example.org", "pw", "anna", "No internet connection available"},
    };
    for (const Case& c : logins)
    {
        EXPECT_EQ(Await(core->LoginEmailPassword(c.email, c.password)).Message(), c.message);
    }
    for (const Case& c : registrations)
    {
        EXPECT_EQ(Await(core->RegisterEmailPassword(c.email, c.password, c.username)).Message(), c.message);
    }
    // Only the two calls that passed their checks asked about the network.
    EXPECT_EQ(asked, 2);

    // The network is still down, yet the reply is not the offline message. A missing server entry
    // is therefore noticed before the network is looked at.
    NakamaV2Core unconnected(mRig.Environment());
    unconnected.Init(mRig.State.get(), nullptr, {}, {}, {});
    EXPECT_EQ(Await(unconnected.LoginEmailPassword("anna@example.org", "pw")).Message(), "Internal network error");
}

TEST_F(NakamaV2CoreTest, WhileOfflineTheOwnerIsAskedEverySecondUntilTheNetworkIsBack)
{
    mRig.NetworkUp = false;
    std::vector<double> askedAt;
    auto core = std::make_unique<NakamaV2Core>(mRig.Environment());
    core->Init(mRig.State.get(), &mEntry, {}, {},
               [this, &askedAt]() -> engine::Task<bool>
               {
                   askedAt.push_back(mRig.Host.GetClock().NowSeconds());
                   // The third question brings the network back. The answer true means to keep
                   // waiting, so the loop ends because of the network and not because of the
                   // owner.
                   if (askedAt.size() == 3)
                   {
                       mRig.NetworkUp = true;
                   }
                   co_return true;
               });
    LogCapture log;
    BackendReply reply = Await(core->LoginEmailPassword("anna@example.org", "pw"));
    // Back online, the login went on to the (refusing) nodes.
    EXPECT_EQ(reply.Message(), "could not establish connection to server");
    ASSERT_EQ(askedAt.size(), 3u);
    for (std::size_t i = 1; i < askedAt.size(); ++i)
    {
        EXPECT_GE(askedAt[i] - askedAt[i - 1], 1.0);
        // The wait is checked once a frame, so it may run over the second a little; two frames are
        // allowed.
        EXPECT_LE(askedAt[i] - askedAt[i - 1], 1.0 + mRig.FrameSeconds * 2);
    }
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "no internet connection"));
}

TEST_F(NakamaV2CoreTest, OfflineWithoutAnOwnerToAskLogsOut)
{
    (void)mRig.Credentials->Set(NakamaV2Core::KEY_SESSION_ID, testing::MakeTestToken(R"({"uid":"u","exp":1})"));
    auto core = mRig.MakeCore(&mEntry);
    mRig.NetworkUp = false;
    LogCapture log;
    EXPECT_EQ(Await(core->RegisterEmailPassword("anna@example.org", "pw", "anna")).Message(),
              "No internet connection available");
    // With nobody to ask, the client gives up and logs out, which also deletes the stored token
    // that was set before the core was made.
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "logging out"));
    EXPECT_FALSE(mRig.Credentials->Get(NakamaV2Core::KEY_SESSION_ID).has_value());
}

TEST_F(NakamaV2CoreTest, CallsWithoutASessionSendNothingAndLeaveTheLockFree)
{
    auto core = mRig.MakeCore(&mEntry);
    LogCapture log;
    struct Case
    {
        const char* name;
        std::function<engine::Task<BackendReply>()> call;
        const char* message;
    };
    // The message depends on the kind of call: a storage read and the cached login have their own
    // texts, the others say "no session". The lambdas hold the core by reference and start the
    // call when the loop reaches them, so each case begins after the one before has ended.
    const Case cases[] = {
        {"rpc text", [&] { return core->CallRpcAsync("track_get", "{}"); }, "no session"},
        {"rpc set", [&] { return core->CallRpcAsync("track_get", RpcParams::Create().Add("trackid", "t")); },
         "no session"},
        {"storage read", [&] { return core->GetPlayerData("outfit"); }, "Could not establish session"},
        {"storage write", [&] { return core->SetPlayerData("outfit", "{}"); }, "no session"},
        {"account", [&] { return core->RefreshAccount(); }, "no session"},
        {"cached session", [&] { return core->TryLoginByCachedSession(); }, "session expired"},
    };
    for (const Case& c : cases)
    {
        BackendReply reply = Await(c.call());
        EXPECT_FALSE(reply.Success()) << c.name;
        EXPECT_EQ(reply.Message(), c.message) << c.name;
        // Checked after each call, so that a failure path which keeps the lock is reported under
        // the name of its own case.
        EXPECT_FALSE(core->IsCallLockTaken()) << c.name;
    }
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "can not re-login, no credentials available"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not establish session"));
    EXPECT_EQ(mRig.Http->ActiveCount(), 0u);

    // The callback forms call back exactly once with the same failure.
    std::vector<std::pair<bool, std::string>> answers;
    auto record = [&answers](bool ok, const std::string& text) { answers.emplace_back(ok, text); };
    core->CallRpc("track_get", "{}", record);
    core->GetNotifications(record);
    core->DeleteNotification("n1", record);
    // The outer optional is empty if the task did not end, the inner one if no list could be read.
    // The call has to end and still bring no list.
    std::optional<std::optional<IBackendService::NotificationList>> listed = mRig.Run(core->GetNotifications());
    ASSERT_TRUE(listed.has_value());
    EXPECT_FALSE(listed->has_value());
    // The condition is never true, so the rig pumps up to its limit. This gives a second, unwanted
    // callback the time to arrive before the answers are counted.
    mRig.PumpUntil([] { return false; }, 20);
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& [ok, text] : answers)
    {
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, "no session");
    }
    EXPECT_FALSE(core->IsCallLockTaken());
}

TEST_F(NakamaV2CoreTest, ASetThatAlreadyNamesAppversionIsNotSent)
{
    auto core = mRig.MakeCore(&mEntry);
    LogCapture log;
    // The set names appversion once, so the second one in the error is the one the core adds
    // itself. Callers must leave that name out.
    BackendReply reply = Await(core->CallRpcAsync("track_get", RpcParams::Create().Add("appversion", "1")));
    EXPECT_FALSE(reply.Success());
    EXPECT_EQ(reply.Message(), "parameter appversion added twice");
    // Refused before the session check: nothing about sessions was even tried.
    EXPECT_FALSE(log.Contains("could not establish session"));

    RpcParams twice = RpcParams::Create();
    // A name given twice by the caller is refused in the same way, with the error the set recorded
    // while it was being built.
    twice.Add("id", "a").Add("id", "b");
    EXPECT_EQ(Await(core->CallRpcAsync("track_get", twice)).Message(), "parameter id added twice");
}

TEST_F(NakamaV2CoreTest, LogoutForgetsLoginAndTokenAndAResumeThenDoesNothing)
{
    (void)mRig.Credentials->Set(NakamaV2Core::KEY_SESSION_ID, testing::MakeTestToken(R"({"uid":"u","exp":1})"));
    auto core = mRig.MakeCore(&mEntry);
    int called = 0;
    core->Logout(
        [&called](bool ok, const std::string& text)
        {
            ++called;
            EXPECT_TRUE(ok);
            EXPECT_EQ(text, "ok");
        });
    // Nothing is pumped between the call and this check, so Logout has to call back before it
    // returns.
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(mRig.Credentials->Get(NakamaV2Core::KEY_SESSION_ID).has_value());

    LogCapture log;
    EXPECT_EQ(mRig.Run(core->AssertSession(false)), Result::CouldNotReestablish);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "no previous session available"));
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "trying to assert session, but not logged in"));
    log.Clear();
    core->OnApplicationPause(true);
    // A resume would reconnect a client that was logged in. After the logout there is nothing to
    // resume, so the log must stay free of it.
    core->OnApplicationPause(false);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "disconnecting due to application pause"));
    EXPECT_FALSE(log.Contains("reconnect"));
}

TEST_F(NakamaV2CoreTest, AStoredTokenWhoseAccountCannotBeReadIsNotASession)
{
    // A token that is valid as far as the client can tell, but the server that should confirm it is gone.
    (void)mRig.Credentials->Set(NakamaV2Core::KEY_SESSION_ID,
                                testing::MakeTestToken(R"({"uid":"u1","usn":"anna","exp":1999999999})"));
    auto core = mRig.MakeCore(&mEntry);
    LogCapture log;
    // The expiry lies far in the future, so the token passes the local check and the account is
    // requested. That request is refused, and a token nobody confirmed does not count as a login.
    EXPECT_EQ(mRig.Run(core->AssertSession(false)), Result::CouldNotReestablish);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "trying to restore from auth token. no previous session available."));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "could not get account data, session restore failed: "));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "could not restore previous session"));
    EXPECT_FALSE(core->IsLoggedIn());
    // The mark for a running session check must be cleared on failure too.
    EXPECT_FALSE(core->IsAssertingSession());

    // An expired or unreadable token is not even tried.
    for (const std::string& token : {testing::MakeTestToken(R"({"uid":"u1","exp":1})"), std::string("garbage")})
    {
        (void)mRig.Credentials->Set(NakamaV2Core::KEY_SESSION_ID, token);
        log.Clear();
        EXPECT_EQ(mRig.Run(core->AssertSession(false)), Result::CouldNotReestablish);
        // Without this line the request for the account was not made: the expired and the
        // unreadable token are both stopped by the local check.
        EXPECT_FALSE(log.Contains("could not get account data"));
        EXPECT_FALSE(log.Contains(token));
    }
}

TEST_F(NakamaV2CoreTest, HttpKeyRpcTriesEveryNodeThenGivesUp)
{
    auto core = mRig.MakeCore(&mEntry);
    const std::int32_t first = core->GetServerNode();
    LogCapture log;
    // This call goes through although there is no session and no login before it.
    BackendReply reply = Await(core->CallHttpAsync("appconfig", "{}"));
    EXPECT_EQ(reply.Message(), "Could not connect to server");
    // One warning for each node tried. After two moves over two nodes the index is back where it
    // began.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_EQ(core->GetServerNode(), first);
    EXPECT_FALSE(log.Contains("test-http-key"));
}

} // namespace
} // namespace korveld
