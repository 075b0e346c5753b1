// The game-server client against the local game server, started by each test on an ephemeral loopback port in
// test mode: accounts, sessions, RPC round trips, storage, notifications, and every failure the server's fault
// switches produce. Each call must end as the client promises, with the call lock free and its callback called
// exactly once.
#include "engine/core/Log.h"
#include "game/backend/NakamaV2Core.h"
#include "game/backend/StatsAggregator.h"
#include "game/core/InstallationSettings.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::BackendRig;
using Json = nlohmann::json;
using Result = NakamaV2Core::EAssertSessionResult;

// EMAIL and PASSWORD are also the secrets LogIsClean searches the log for. A test that logs in
// with other credentials has to check the log for those itself, as the guest test does.
constexpr const char* EMAIL = "anna.berg@example.com";
constexpr const char* PASSWORD = "s3cretpass";
constexpr const char* NAME = "anna";

class NakamaV2CoreServerTest : public ::testing::Test
{
protected:
    NakamaV2CoreServerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // The server signs tokens on its own clock; the client's Unix time starts level with it and then moves
        // only when a test moves it.
        mRig.UnixNow =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
    }

    // The start check sits here because a fatal assertion needs a function returning void, which a
    // constructor is not. When it fails, GoogleTest skips the test body, so nothing asks a server
    // that is not running for its keys.
    void SetUp() override
    {
        ASSERT_TRUE(mServer.IsRunning()) << mServer.Log();
        mEntry = Entry({"127.0.0.1"});
        mCore = MakeCore(mEntry);
    }

    // Every host gets the port of this test's one server, so a host where that server does not
    // listen acts as a dead node. The keys are read from the running server, not written down
    // here.
    ServerDB::ServerConfig Entry(std::vector<std::string> hosts) const
    {
        ServerDB::ServerConfig entry = BackendRig::Entry(std::move(hosts), static_cast<std::uint32_t>(mServer.Port()));
        entry.ServerKey = mServer.ServerKey();
        entry.HttpKey = mServer.HttpKey();
        return entry;
    }

    // Each core made here shares the rig's player state and stored credentials. A second core
    // therefore behaves like a newly started client of the same installation, which is how the
    // tests check session restore. The seed also decides the node a core starts on when its entry
    // lists several hosts.
    std::unique_ptr<NakamaV2Core> MakeCore(const ServerDB::ServerConfig& entry, std::uint64_t seed = 1,
                                           double timeoutSeconds = NakamaV2Core::DEFAULT_REQUEST_TIMEOUT_SECONDS)
    {
        auto env = mRig.Environment(seed);
        env.RequestTimeoutSeconds = timeoutSeconds;
        auto core = std::make_unique<NakamaV2Core>(env);
        core->Init(mRig.State.get(), &entry, [this](const std::string& reason) { mCriticalErrors.push_back(reason); },
                   {}, {});
        return core;
    }

    // A task that does not end is recorded as a non-fatal failure and replaced by an unsuccessful
    // reply, so callers can read the result without checking for an empty optional.
    BackendReply Await(engine::Task<BackendReply> task)
    {
        auto reply = mRig.Run(std::move(task));
        EXPECT_TRUE(reply.has_value()) << "the call did not end";
        return reply.value_or(BackendReply(false, "did not end"));
    }

    // A fatal assertion returns only from the function it stands in. When registration fails, the
    // failure is recorded here and the calling test still runs on.
    void Register()
    {
        BackendReply reply = Await(mCore->RegisterEmailPassword(EMAIL, PASSWORD, NAME));
        ASSERT_TRUE(reply.Success()) << reply.Message();
    }

    // Changes the server's state through its test routes: accounts, faults, clock, notifications.
    // A status other than 200 counts as a failure, so a mistyped setup does not pass for a client
    // fault.
    void Control(const std::string& path, const Json& body)
    {
        test::HttpResult result = mServer.TestControl(path, body);
        ASSERT_EQ(result.Status, 200) << path << ": " << result.Body;
    }

    /// The server's log of requests whose path starts with `prefix` (and that name `rpc`, when given).
    std::vector<Json> Requests(const std::string& prefix, const std::string& rpc = "") const
    {
        std::vector<Json> out;
        const Json all = mServer.Get("/test/requests").Json.value("requests", Json::array());
        for (const Json& request : all)
        {
            const std::string path = request.value("path", "");
            // Searching backwards from position 0 can match only at the start, which makes this a
            // starts-with test. The prefix "/v2/account" therefore also selects
            // "/v2/account/authenticate". An empty rpc switches off the second condition.
            if (path.rfind(prefix, 0) == 0 && (rpc.empty() || request.value("rpc", "") == rpc))
            {
                out.push_back(request);
            }
        }
        return out;
    }
    // Tests call this right before the step they measure, so that the counts from Requests leave
    // out setup traffic such as the registration.
    void ClearRequests() { (void)mServer.Delete("/test/requests"); }

    /// True when no log line carries a secret or the player's address.
    bool LogIsClean(const LogCapture& log) const
    {
        // Only the token stored at this moment is looked for. A test that replaces its token and
        // then calls this does not search for the earlier one.
        const std::string token = mRig.Credentials->Get(NakamaV2Core::KEY_SESSION_ID).value_or("no token");
        for (const std::string& secret :
             {std::string(EMAIL), std::string(PASSWORD), mServer.ServerKey(), mServer.HttpKey(), token})
        {
            if (log.Contains(secret))
            {
                // The message leaves out the secret itself, which would otherwise end up in the
                // test output.
                ADD_FAILURE() << "a log line holds a secret";
                return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order, so the declaration order matters. The core goes
    // before the entry and the rig whose addresses it was given in Init, and the server process
    // goes last, after the client that talks to it.
    test::ServerProcess mServer;
    BackendRig mRig;
    ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::vector<std::string> mCriticalErrors;
};

/// Counts the callbacks of one call form and keeps their answers.
struct CallbackProbe
{
    // A list instead of a single slot, so that a callback called twice shows up as a size of 2 and
    // does not overwrite the first answer.
    std::vector<std::pair<bool, std::string>> answers;
    IBackendService::ResultCallback Callback()
    {
        // The callback holds a pointer to this probe, so the probe must stay alive and in place
        // until the call has answered. The tests pump until then before the probe leaves scope.
        return [this](bool ok, const std::string& text) { answers.emplace_back(ok, text); };
    }
};

TEST_F(NakamaV2CoreServerTest, RegistersLogsInRestoresAndLogsOut)
{
    LogCapture log;
    StatsAggregator stats;
    mCore->SetStatsAggregator(&stats);
    Register();
    PlayerData& player = mRig.State->PlayerState;
    EXPECT_EQ(player.Name.value_or(""), NAME);
    EXPECT_EQ(player.PlayerId.value_or("").size(), 36u);
    EXPECT_FALSE(player.IsConfirmed);
    EXPECT_TRUE(mCore->IsLoggedIn());
    EXPECT_TRUE(mCore->WasLoggedIn());
    const std::optional<std::string> token = mRig.Credentials->Get(NakamaV2Core::KEY_SESSION_ID);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(stats.GetAll().at(0).Name, "register");

    // The same address with another password is someone else's account.
    auto other = MakeCore(mEntry);
    // These three refusals go through a core that shares the credential store with mCore. They
    // must leave the stored token alone, because the restore further down depends on it.
    EXPECT_EQ(Await(other->RegisterEmailPassword(EMAIL, "another-pass", "anna2")).Message(), "Account already exists.");
    EXPECT_EQ(Await(other->LoginEmailPassword(EMAIL, "another-pass")).Message(), "Invalid credentials.");
    EXPECT_EQ(Await(other->LoginEmailPassword("nobody@example.com", PASSWORD)).Message(), "User account not found.");

    // A new client restores the session from the stored token: no authentication, only the account is read.
    ClearRequests();
    // The player state is shared between cores and still holds what Register filled in. Clearing
    // it proves that the name checked below was read again by the restoring client.
    player.Name.reset();
    player.PlayerId.reset();
    Control("account", {{"email", EMAIL}, {"verified", true}});
    auto restored = MakeCore(mEntry);
    BackendReply cached = Await(restored->TryLoginByCachedSession());
    EXPECT_TRUE(cached.Success()) << cached.Message();
    EXPECT_EQ(cached.Message(), "ok");
    EXPECT_TRUE(restored->IsLoggedIn());
    EXPECT_EQ(player.Name.value_or(""), NAME);
    EXPECT_TRUE(player.IsConfirmed);
    EXPECT_TRUE(Requests("/v2/account/authenticate").empty());
    // The prefix also matches the authentication path, so a count of 1 means a single account read
    // and nothing else below that path.
    EXPECT_EQ(Requests("/v2/account").size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "session successfully restored, expireTime: "));

    Control("account", {{"email", EMAIL}, {"verified", false}});
    EXPECT_TRUE(Await(restored->RefreshAccount()).Success());
    EXPECT_FALSE(player.IsConfirmed);

    restored->Logout();
    EXPECT_FALSE(mRig.Credentials->Get(NakamaV2Core::KEY_SESSION_ID).has_value());
    // Logout on one core removed the token from the shared store, so a new core has nothing to
    // restore and reports the same text as for an expired session. The temporary core lives until
    // the end of this statement, long enough for Await to finish.
    EXPECT_EQ(Await(MakeCore(mEntry)->TryLoginByCachedSession()).Message(), "session expired");

    BackendReply login = Await(mCore->LoginEmailPassword(EMAIL, PASSWORD));
    EXPECT_TRUE(login.Success()) << login.Message();
    EXPECT_TRUE(LogIsClean(log));
}

TEST_F(NakamaV2CoreServerTest, TheSharedGuestAccountComesFromTheInstallationSettings)
{
    // The server makes the guest account (named "Guest") on its first start and writes its credentials into the
    // installation settings it leaves for the game.
    const InstallationSettings settings = InstallationSettings::LoadFromFile(mServer.InstallationFile());
    ASSERT_FALSE(settings.GuestUser.empty());
    ASSERT_FALSE(settings.GuestPass.empty());
    mRig.State->PlayerState.Name.reset();
    LogCapture log;
    BackendReply reply = Await(mCore->LoginEmailPassword(settings.GuestUser, settings.GuestPass));
    EXPECT_TRUE(reply.Success()) << reply.Message();
    EXPECT_TRUE(mRig.State->PlayerState.IsGuest());
    // LogIsClean knows only the fixture's own account, so the guest credentials are checked
    // directly.
    EXPECT_FALSE(log.Contains(settings.GuestUser));
    EXPECT_FALSE(log.Contains(settings.GuestPass));
}

TEST_F(NakamaV2CoreServerTest, ASuspendedAccountIsReportedAsSuch)
{
    Register();
    mCore->Logout();
    Control("account", {{"email", EMAIL}, {"banned", true}});
    // The server answers banned accounts in one of two ways; only the older one is the suspension text the game
    // knows, the newer one passes through as the server wrote it.
    const std::pair<bool, const char*> cases[] = {
        {true, "This user account has been suspended."},
        {false, "User account banned."},
    };
    for (const auto& [legacy, message] : cases)
    {
        Control("settings", {{"legacy_banned_reply", legacy}});
        ClearRequests();
        EXPECT_EQ(Await(mCore->LoginEmailPassword(EMAIL, PASSWORD)).Message(), message);
        // Read before the register call below, which may add its own authentication request. One
        // request means that the refusal ended the login without another attempt.
        EXPECT_EQ(Requests("/v2/account/authenticate").size(), 1u);
        EXPECT_EQ(Await(mCore->RegisterEmailPassword(EMAIL, PASSWORD, NAME)).Message(), message);
        EXPECT_FALSE(mCore->IsLoggedIn());
    }
}

TEST_F(NakamaV2CoreServerTest, RpcRoundTripsCarryTheirPayloadAndAppversion)
{
    Register();
    StatsAggregator stats;
    mCore->SetStatsAggregator(&stats);
    // Mixes characters that JSON must escape, a two-byte UTF-8 character and text that looks like
    // JSON itself. The last must come back as a plain string, not as a nested object.
    const std::string nasty = "quote \" backslash \\ newline \n tab \t <tag> & \xc3\xa9 {\"nested\": [1]}";
    BackendReply reply = Await(mCore->CallRpcAsync(
        "ping", RpcParams::Create().Add("name", nasty).Add("count", 100).Add("ids", RpcParams::TextList{"a", "b"})));
    ASSERT_TRUE(reply.Success()) << reply.Message();
    const Json echoed = Json::parse(reply.Message());
    EXPECT_EQ(echoed["name"], nasty);
    // The number was added as 100 and arrives as the text "100", while the list stays a JSON
    // array. The appversion checked next was not added by the test; the client puts it in.
    EXPECT_EQ(echoed["count"], "100");
    EXPECT_EQ(echoed["appversion"], "118");
    EXPECT_EQ(echoed["ids"], Json::array({"a", "b"}));

    // A ready text travels exactly as given, without appversion.
    EXPECT_EQ(Await(mCore->CallRpcAsync("ping", "{ }")).Message(), "{ }");
    EXPECT_EQ(Await(mCore->CallRpcAsync("ping", "")).Message(), "");

    CallbackProbe probe;
    mCore->CallRpc("ping", "{}", probe.Callback());
    mCore->CallRpc("ping", "{}");
    // The probe belongs to the first call only. The second has no callback, so a free call lock is
    // the sign that it has ended too.
    mRig.PumpUntil([&] { return !probe.answers.empty() && !mCore->IsCallLockTaken(); });
    ASSERT_EQ(probe.answers.size(), 1u);
    EXPECT_EQ(probe.answers[0], std::make_pair(true, std::string("{}")));

    const auto series = stats.GetAll();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Name, "ping");
    // Five values for five calls: one with RpcParams, two with ready text and two in the callback
    // form. They all fall into one series because the series is named after the RPC.
    EXPECT_EQ(series[0].Values().size(), 5u);

    // The RPC made with the installation's HTTP key needs no session and no lock.
    mCore->Logout();
    EXPECT_EQ(Await(mCore->CallHttpAsync("ping", "{\"k\": 1}")).Message(), "{\"k\": 1}");
    ServerDB::ServerConfig wrongKey = mEntry;
    wrongKey.HttpKey = "wrong";
    mCore->SelectServer(wrongKey);
    // A wrong HTTP key gives the caller the same general text as a failed connection, not the
    // server's own answer.
    EXPECT_EQ(Await(mCore->CallHttpAsync("ping", "{}")).Message(), "Could not connect to server");
}

TEST_F(NakamaV2CoreServerTest, CallsRunOneAtATime)
{
    Register();
    std::vector<int> order;
    std::size_t mostInFlight = 0;
    // Shared ownership lets a running coroutine keep its result slot alive even if a failed
    // assertion ends the test early.
    auto first = std::make_shared<std::optional<BackendReply>>();
    auto second = std::make_shared<std::optional<BackendReply>>();
    // The reference to order lives in the lambda object, not in the coroutine's frame. The lambda
    // therefore has to outlive both tasks, which is why it is a named local and not a temporary
    // passed to Start.
    auto run = [&order](engine::Task<BackendReply> call, int id,
                        std::shared_ptr<std::optional<BackendReply>> into) -> engine::Task<void>
    {
        into->emplace(co_await std::move(call));
        order.push_back(id);
    };
    // Started in the same frame.
    mRig.Host.GetScheduler().Start(run(mCore->CallRpcAsync("ping", "{\"n\": 1}"), 1, first));
    mRig.Host.GetScheduler().Start(run(mCore->SetPlayerData("outfit", "{\"n\": 2}"), 2, second));
    mRig.PumpUntil(
        [&]
        {
            // Sampled whenever the condition is checked, so two requests overlapping at such a
            // moment would raise the maximum to 2.
            mostInFlight = std::max(mostInFlight, mRig.Http->ActiveCount());
            return second->has_value();
        });
    ASSERT_TRUE(first->has_value() && second->has_value());
    EXPECT_EQ(mostInFlight, 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE((*first)->Success());
    EXPECT_TRUE((*second)->Success());
    EXPECT_FALSE(mCore->IsCallLockTaken());
}

TEST_F(NakamaV2CoreServerTest, PlayerStorageReadsWhatWasWritten)
{
    Register();
    LogCapture log;
    BackendReply empty = Await(mCore->GetPlayerData("outfit"));
    // Reading a key that was never written is a success with empty text. Callers must tell "no
    // data" from a failure by the flag, not by the message.
    EXPECT_TRUE(empty.Success());
    EXPECT_EQ(empty.Message(), "");

    const std::string outfit = R"({"dress":"3","helmet":"7","color1":"255,0,0","country":"AT","sex":"0"})";
    BackendReply written = Await(mCore->SetPlayerData("outfit", outfit));
    EXPECT_EQ(written.Message(), "ok");
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "wrote 1 storage objects"));
    BackendReply read = Await(mCore->GetPlayerData("outfit"));
    ASSERT_TRUE(read.Success()) << read.Message();
    // The server may re-serialise the object; its content is what was written.
    EXPECT_EQ(Json::parse(read.Message()), Json::parse(outfit));
    const auto objects = Requests("/v2/storage");
    ASSERT_FALSE(objects.empty());

    // Text that is not a JSON object must be refused, with the reason after a fixed prefix. The
    // check below that the lock is free matters because this path ends with an exception being
    // caught.
    BackendReply refused = Await(mCore->SetPlayerData("outfit", "not an object"));
    EXPECT_FALSE(refused.Success());
    EXPECT_EQ(refused.Message().rfind("Could not save player data. Error: ", 0), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "exception while saving player data."));
    EXPECT_FALSE(mCore->IsCallLockTaken());
}

TEST_F(NakamaV2CoreServerTest, NotificationsAreListedOnePageAtATimeAndDeleted)
{
    Register();
    // The server lists oldest first; its clock moves between the later ones so their order is fixed.
    Control("notify", {{"email", EMAIL}, {"count", 146}, {"code", 201}, {"subject", "Join request"}});
    for (int code : {150, 200, 204, 230})
    {
        Control("clock", {{"advance_ms", 1000}});
        Control("notify", {{"email", EMAIL}, {"count", 1}, {"code", code}, {"subject", "code"}});
    }
    // There are 146 + 4 = 150 notifications now, more than one page. The list therefore stops at
    // 100 entries, all of them join requests because those are the oldest.
    CallbackProbe probe;
    mCore->GetNotifications(probe.Callback());
    mRig.PumpUntil([&] { return !probe.answers.empty(); });
    ASSERT_EQ(probe.answers.size(), 1u);
    EXPECT_EQ(probe.answers[0], std::make_pair(true, std::string("ok")));
    auto& list = mRig.State->PlayerState.Notifications;
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0].Subject, "Join request");
    EXPECT_EQ(list[0].NotificationType, ENotificationType::RequestParticipation);
    EXPECT_EQ(list[0].CreationDate.kind, DateTimeKind::Utc);
    EXPECT_GT(list[0].CreationDate.ticks, 0);

    // Delete without callback: gone from the player's list and from the server.
    const std::string firstId = list[0].Id;
    mCore->DeleteNotification(firstId);
    // This form of delete reports nothing back, so the test watches the player's list shrink from
    // 100 to 99 and waits for the lock to be released.
    mRig.PumpUntil([&] { return list.size() == 99u && !mCore->IsCallLockTaken(); });
    EXPECT_EQ(list.size(), 99u);
    // After the first delete, 145 join requests and 4 others remain. The first pass gets a page of
    // 100 join requests and deletes them all, leaving 45 + 4. The second pass gets those 49,
    // deletes the 45 and leaves the 4 checked at the end.
    for (int i = 0; i < 2; ++i)
    {
        // Two more pages' worth removed so the codes at the end come into the first page.
        auto page = mRig.Run(mCore->GetNotifications());
        // The outer optional tells whether the task ended, the inner one whether the listing
        // succeeded.
        ASSERT_TRUE(page.has_value() && page->has_value());
        for (const Notification& n : **page)
        {
            EXPECT_NE(n.Id, firstId);
            if (n.Subject == "Join request")
            {
                CallbackProbe deleted;
                mCore->DeleteNotification(n.Id, deleted.Callback());
                mRig.PumpUntil([&] { return !deleted.answers.empty(); });
                ASSERT_EQ(deleted.answers.size(), 1u);
                EXPECT_EQ(deleted.answers[0], std::make_pair(true, std::string()));
            }
        }
    }
    auto last = mRig.Run(mCore->GetNotifications());
    ASSERT_TRUE(last.has_value() && last->has_value());
    ASSERT_EQ((*last)->size(), 4u);
    // Codes 150 and 200 both become System, though Code keeps the original 150. Code 204 has a
    // type of its own, and 230 is carried as its bare number in the enum, so code that switches
    // over the type must expect values without a name.
    EXPECT_EQ((**last)[0].NotificationType, ENotificationType::System);
    EXPECT_EQ((**last)[0].Code, 150);
    EXPECT_EQ((**last)[1].NotificationType, ENotificationType::System);
    EXPECT_EQ((**last)[2].NotificationType, ENotificationType::AwardedRacePoints);
    EXPECT_EQ(static_cast<int>((**last)[3].NotificationType), 230);
    EXPECT_FALSE(mCore->IsCallLockTaken());
}

TEST_F(NakamaV2CoreServerTest, EveryFailureOfAnRpcEndsTheCallWithItsMessage)
{
    Register();
    // The expectation is a predicate because not every message is fixed. Some are exact, one has a
    // fixed start followed by the parser's text, and the connection failures only have to say
    // something.
    struct Case
    {
        const char* name;
        Json fault;
        std::function<bool(const std::string&)> expected;
    };
    // The returned lambda copies the text, since it is called long after this helper's parameter
    // is gone.
    auto is = [](std::string text) { return [text](const std::string& message) { return message == text; }; };
    auto startsWith = [](std::string text)
    { return [text](const std::string& message) { return message.rfind(text, 0) == 0; }; };
    auto anyText = [](const std::string& message) { return !message.empty(); };
    const Case cases[] = {
        {"error reply", {{"kind", "error"}, {"code", 3}, {"message", "bad input"}}, is("bad input")},
        {"5xx with an HTML page",
         {{"kind", "error"}, {"status", 502}, {"html", true}},
         is("the server is unavailable (HTTP 502)")},
        {"stall past the time-out", {{"kind", "stall"}, {"stall_ms", 120000}}, is("request timed out after 5 s")},
        {"dropped connection", {{"kind", "drop"}}, anyText},
        {"malformed body", {{"kind", "malformed"}}, startsWith("could not read the server's reply: ")},
        {"truncated body", {{"kind", "truncated"}}, anyText},
    };
    // The new core has a five second time-out, which also appears in the expected message, and far
    // less than the server's stall of 120 seconds. It starts without a session, so it has to log
    // in before the faults begin.
    mCore = MakeCore(mEntry, 1, 5.0);
    ASSERT_TRUE(Await(mCore->LoginEmailPassword(EMAIL, PASSWORD)).Success());
    // Larger frames make the time-out pass in about ten frames of 0.5 s.
    mRig.FrameSeconds = 0.5;
    for (const Case& c : cases)
    {
        Json fault = c.fault;
        fault["target"] = "ping";
        // The fault is used up by one request, so the ping at the end of each round meets a
        // healthy server.
        fault["times"] = 1;
        Control("fault", fault);
        ClearRequests();
        LogCapture log;
        CallbackProbe probe;
        mCore->CallRpc("ping", "{}", probe.Callback());
        mRig.PumpUntil([&] { return !probe.answers.empty(); }, 2000);
        // The condition never holds, so this simply runs on to its limit. It gives a wrongly
        // repeated callback the chance to arrive before the answers are counted.
        mRig.PumpUntil([] { return false; }, 4);
        ASSERT_EQ(probe.answers.size(), 1u) << c.name;
        EXPECT_FALSE(probe.answers[0].first) << c.name;
        EXPECT_TRUE(c.expected(probe.answers[0].second)) << c.name << ": " << probe.answers[0].second;
        EXPECT_FALSE(mCore->IsCallLockTaken()) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "exception when calling ping: ")) << c.name;
        // Not retried: only a rejected token earns a second try.
        EXPECT_LE(Requests("/v2/rpc", "ping").size(), 1u) << c.name;
        // A request that timed out must also be dropped by the HTTP layer, not left running behind
        // the finished call.
        EXPECT_EQ(mRig.Http->ActiveCount(), 0u) << c.name;
        // The client is usable afterwards.
        EXPECT_TRUE(Await(mCore->CallRpcAsync("ping", "{}")).Success()) << c.name;
    }
}

TEST_F(NakamaV2CoreServerTest, ARejectedTokenIsRetriedWithAFreshLogin)
{
    Register();
    LogCapture log;
    // The client's token has not reached its expiry time, so the client can learn only from the
    // server's refusal that it is useless. That is why the ping below is sent twice, with one
    // login in between.
    Control("sessions/invalidate", Json::object());
    ClearRequests();
    BackendReply reply = Await(mCore->CallRpcAsync("ping", "{\"a\": 1}"));
    EXPECT_TRUE(reply.Success()) << reply.Message();
    EXPECT_EQ(Requests("/v2/rpc", "ping").size(), 2u);
    EXPECT_EQ(Requests("/v2/account/authenticate").size(), 1u);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "trying to re-login"));

    // A server that rejects every token: three tries, two fresh logins, then the server's text.
    Control("fault",
            {{"target", "ping"}, {"kind", "error"}, {"code", 16}, {"status", 401}, {"message", "Auth token invalid"}});
    ClearRequests();
    // The fault set above has no "times" entry, so it applies to each try. With a limit of 1 the
    // second try would succeed.
    BackendReply rejected = Await(mCore->CallRpcAsync("ping", "{}"));
    EXPECT_FALSE(rejected.Success());
    EXPECT_EQ(rejected.Message(), "Auth token invalid");
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Auth token invalid, giving up after 3 retries"));
    EXPECT_EQ(Requests("/v2/account/authenticate").size(), 2u);
    EXPECT_FALSE(mCore->IsCallLockTaken());
    EXPECT_TRUE(LogIsClean(log));
}

TEST_F(NakamaV2CoreServerTest, AnExpiredTokenLeadsToARelogin)
{
    Register();
    LogCapture log;
    // Both clocks move past the token's expiry.
    const std::int64_t expiry = mCore->Session()->ExpireTime();
    // Moves to one second past the expiry. With the time at 1000 and the expiry at 4600 the step
    // is 3601, giving 4601. The server needs the same step, in milliseconds, because it signs the
    // new token on its own clock; otherwise the client would find that token expired as well.
    const std::int64_t step = expiry + 1 - mRig.UnixNow;
    mRig.UnixNow += step;
    Control("clock", {{"advance_ms", step * 1000}});
    ClearRequests();
    BackendReply reply = Await(mCore->CallRpcAsync("ping", "{}"));
    EXPECT_TRUE(reply.Success()) << reply.Message();
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "could not restore previous session"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "re-login successful, token expireTime: "));
    EXPECT_EQ(Requests("/v2/account/authenticate").size(), 1u);
    // The client notices the expiry by itself and logs in first, so the ping goes out once. A
    // token refused by the server costs two.
    EXPECT_EQ(Requests("/v2/rpc", "ping").size(), 1u);
    EXPECT_GT(mCore->Session()->ExpireTime(), expiry);
}

TEST_F(NakamaV2CoreServerTest, PauseAndResumeRestoreOrLogInAgain)
{
    Register();
    LogCapture log;
    // Pausing drops the session held in memory but keeps the stored token, which the first resume
    // below uses.
    mCore->OnApplicationPause(true);
    EXPECT_FALSE(mCore->IsLoggedIn());
    EXPECT_EQ(mCore->Session(), nullptr);

    // Still-valid token: restored on resume, no new login.
    ClearRequests();
    mCore->OnApplicationPause(false);
    EXPECT_TRUE(mRig.PumpUntil([&] { return mCore->IsLoggedIn(); }));
    EXPECT_TRUE(Requests("/v2/account/authenticate").empty());

    // Expired token: the remembered login is used.
    mCore->OnApplicationPause(true);
    mRig.UnixNow += 24 * 3600;
    // One day is 86,400,000 ms, which still fits a 32-bit int. From 25 days on this product would
    // overflow and need a wider type.
    Control("clock", {{"advance_ms", 24 * 3600 * 1000}});
    ClearRequests();
    mCore->OnApplicationPause(false);
    EXPECT_TRUE(mRig.PumpUntil([&] { return mCore->IsLoggedIn(); }));
    EXPECT_EQ(Requests("/v2/account/authenticate").size(), 1u);

    // Neither works any more: the owner hears of it once.
    mCore->OnApplicationPause(true);
    // Both ways back are closed at once: revoking the sessions makes the stored token useless, and
    // the ban makes the remembered login fail.
    Control("account", {{"email", EMAIL}, {"banned", true}, {"revoke_sessions", true}});
    mCore->OnApplicationPause(false);
    EXPECT_TRUE(mRig.PumpUntil([&] { return !mCriticalErrors.empty(); }));
    // Runs a few more rounds so that a second report to the owner would be seen by the comparison
    // below.
    mRig.PumpUntil([] { return false; }, 10);
    EXPECT_EQ(mCriticalErrors, std::vector<std::string>{"could not reestablish session"});
    EXPECT_FALSE(mCore->IsLoggedIn());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "reconnect: could not restore session"));
    EXPECT_TRUE(LogIsClean(log));
}

TEST_F(NakamaV2CoreServerTest, AssertionsMeetWithoutWaitingWhenASessionIsThere)
{
    Register();
    // The time-out must be longer than the five seconds a second assertion waits, so that the
    // first is still hanging when that wait runs out. It must also be finite, since it is what
    // finally ends the stalled login.
    mCore = MakeCore(mEntry, 1, 20.0);
    ASSERT_TRUE(Await(mCore->LoginEmailPassword(EMAIL, PASSWORD)).Success());
    // A forced assertion that hangs in its re-login (the server holds authentication).
    Control("fault", {{"target", "authenticate"}, {"kind", "stall"}, {"stall_ms", 120000}, {"times", 1}});
    auto forced = std::make_shared<std::optional<Result>>();
    auto capture = [](engine::Task<Result> task, std::shared_ptr<std::optional<Result>> into) -> engine::Task<void>
    { into->emplace(co_await std::move(task)); };
    mRig.Host.GetScheduler().Start(capture(mCore->AssertSession(true), forced));
    mRig.Frame();
    ASSERT_TRUE(mCore->IsAssertingSession());

    // With the session still held, a plain assertion answers at once.
    auto plain = std::make_shared<std::optional<Result>>();
    mRig.Host.GetScheduler().Start(capture(mCore->AssertSession(false), plain));
    // No frame is pumped between Start and this check, so the answer must come before the task
    // suspends for the first time.
    ASSERT_TRUE(plain->has_value());
    EXPECT_EQ(**plain, Result::Succeeded);

    // A second forced one waits up to 5 s of focused time, then goes on by itself.
    LogCapture log;
    mRig.FrameSeconds = 0.5;
    auto second = std::make_shared<std::optional<Result>>();
    const double start = mRig.Host.GetClock().NowSeconds();
    mRig.Host.GetScheduler().Start(capture(mCore->AssertSession(true), second));
    EXPECT_TRUE(mRig.PumpUntil([&] { return log.Contains("Timeout when waiting for another AssertSession"); }));
    // Measured on the rig's clock, which advances by frames, so the wait costs little real time.
    // The single stalled login has used up the fault, and the second assertion's own login gets
    // through.
    EXPECT_GE(mRig.Host.GetClock().NowSeconds() - start, NakamaV2Core::ASSERT_WAIT_SECONDS);
    // The first assertion only has to end, whatever its result; only the second must succeed.
    EXPECT_TRUE(mRig.PumpUntil([&] { return forced->has_value() && second->has_value(); }));
    EXPECT_EQ(**second, Result::Succeeded);
}

TEST_F(NakamaV2CoreServerTest, ANodeThatIsDownIsPassedOver)
{
    // Node 1 is a loopback address the server does not listen on: connections there are refused.
    const ServerDB::ServerConfig entry = Entry({"127.0.0.1", "127.0.0.2"});
    std::uint64_t seed = 1;
    // The starting node depends on the seed, so this looks for the first seed that starts on the
    // dead node. The cores below are built with the same seed and must start there too.
    while (MakeCore(entry, seed)->GetServerNode() != 1)
    {
        ++seed;
    }
    auto core = MakeCore(entry, seed);
    LogCapture log;
    BackendReply registered = Await(core->RegisterEmailPassword(EMAIL, PASSWORD, NAME));
    EXPECT_TRUE(registered.Success()) << registered.Message();
    EXPECT_EQ(core->GetServerNode(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "register failed with exception: "));

    auto again = MakeCore(entry, seed);
    // The move to node 0 belonged to the earlier core alone. A new core starts from its seed
    // again, so the login has to get past the dead node by itself.
    ASSERT_EQ(again->GetServerNode(), 1);
    log.Clear();
    BackendReply login = Await(again->LoginEmailPassword(EMAIL, PASSWORD));
    EXPECT_TRUE(login.Success()) << login.Message();
    EXPECT_EQ(again->GetServerNode(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, ", Transport"));
    // Later calls stay on the node the login settled on and do not try the dead one first.
    EXPECT_TRUE(Await(again->CallRpcAsync("ping", "{}")).Success());

    // A server answer is not a node failure: the login ends there, on the node it reached.
    log.Clear();
    EXPECT_EQ(Await(again->LoginEmailPassword(EMAIL, "wrong-password")).Message(), "Invalid credentials.");
    EXPECT_EQ(again->GetServerNode(), 0);
    EXPECT_FALSE(log.Contains(", Transport"));
}

} // namespace
} // namespace korveld
