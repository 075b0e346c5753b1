// The online controllers on the game-server client against the local game server, started by each test on an
// ephemeral loopback port in test mode with its first-start data: the login and registration flows with the
// application configuration, the outfit in player storage, competitions created and joined, rankings, join
// requests answered through notifications, the news feed with its pictures and item codes; and the failures the
// server's fault switches produce. Every callback is answered exactly once and a failure leaves the player's data
// as it was.
#include "engine/core/Log.h"
#include "engine/platform/StandInStoreClient.h"
#include "game/backend/NakamaV2Core.h"
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"
#include "game/backend/controllers/LoginControllerNakamaV1.h"
#include "game/backend/controllers/MainScreenControllerNakamaV1.h"
#include "game/backend/controllers/NotificationControllerNakamaV1.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"
#include "game/backend/controllers/PurchaseControllerNakama.h"
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"
#include "game/core/InstallationSettings.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/ServerDB.h"
#include "game/model/util/TimeConverter.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fstream>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using testing::ResultRecorder;
using Json = nlohmann::json;

// Shared by the accounts that Register and AddPeer create; the login test also searches the log
// for it.
constexpr const char* PASSWORD = "s3cretpass";
// This id and the next must match the server's first-start data: uploads, events and the news link
// refer to the downhill, the details test to the cup.
constexpr const char* DOWNHILL = "5a3f0c1e-0d0a-4c0e-8a01-000000000001";
constexpr const char* OPENING_CUP = "7c1d2e3f-4a5b-4c6d-8e7f-000000000101";
// 86,400,000 milliseconds; the LL suffix keeps products such as 3 * DAY_MS in 64 bits.
constexpr std::int64_t DAY_MS = 24LL * 3600 * 1000;

/// The server's item catalogue, so outfit repairs see the item types the server hands out.
std::vector<PlayerItem> ServerCatalogue()
{
    std::ifstream file(std::string(KORVELD_SOURCE_DIR) + "/content/server/items.json");
    const Json root = Json::parse(file, nullptr, false);
    std::vector<PlayerItem> items;
    for (const Json& entry : root.value("items", Json::array()))
    {
        PlayerItem item;
        item.Id = entry.value("id", -1);
        item.Name = entry.value("name", "");
        // The file's type numbers are taken over as enum values, so the two numberings have to
        // agree.
        item.OutfitPart = static_cast<EPlayerItemType>(entry.value("type", 0));
        // Derived from the id, so that items with different ids get different asset names: id 7
        // gives asset7.
        item.AssetName = "asset" + std::to_string(item.Id);
        items.push_back(std::move(item));
    }
    return items;
}

/// Another player, on the same frame loop: a client of its own (with its own credential store, so the sessions
/// never mix) and the competition and notification controllers bound to it and to a state of its own.
struct Peer
{
    Peer(ControllerRig& rig, const ServerDB::ServerConfig& entry, const std::string& name)
        : Credentials(rig.Backend.Root / (name + ".credentials")), Challenges(rig.Environment()),
          Notes(&rig.Backend.Host.GetScheduler())
    {
        (void)Credentials.Load();
        // The peer starts from the rig's own environment and replaces just the credential store,
        // so it is driven by the same frames as the test's player.
        NakamaV2Core::Environment env = rig.Backend.Environment();
        env.Credentials = &Credentials;
        Core = std::make_unique<NakamaV2Core>(env);
        // The client is set up with the peer's state before the two controllers are bound to it;
        // both then work on that state and not on the rig's.
        Core->Init(&State, &entry, {}, {}, {});
        Challenges.Init(Core.get(), &State);
        Notes.Init(Core.get(), &State);
    }

    // The order of these members matters. The client holds pointers to the credentials and the
    // state, and the controllers hold pointers to the client, so destruction in reverse order
    // takes the users away before what they use.
    engine::CredentialStore Credentials;
    StateService State;
    std::unique_ptr<NakamaV2Core> Core;
    ChallengesControllerNakamaV1 Challenges;
    NotificationControllerNakamaV1 Notes;
};

/// The player of a test on one device (the rig's state, loop and controllers, registered in the bootstrap's
/// order on a real client), the local server, and other players as peers.
class OnlineControllersServerTest : public ::testing::Test
{
protected:
    OnlineControllersServerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // Builds the player's side in dependency order: the running server, its settings and guest
    // account, the item catalogue, the client, the registry, and then the controllers. A fatal
    // failure here keeps the test body from running, so the tests can rely on all of it being in
    // place.
    void SetUp() override
    {
        ASSERT_TRUE(mServer.IsRunning()) << mServer.Log();
        // The server hashes passwords and mail addresses with bcrypt, which takes real time on a loaded machine:
        // a quiet frame waits as long as its clock step, so the client's time-outs never pass faster than real time.
        mRig.Backend.PollMilliseconds = static_cast<int>(mRig.Backend.FrameSeconds * 1000.0);
        // The server process runs on the machine's clock, so the client's clock is set from the
        // same source, in whole seconds.
        mRig.Backend.UnixNow =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The controllers' clock is set to real time as well. RunningEvent derives its window from
        // it, and the server has to find that window open.
        mRig.Now = OnlineEnvironment::SystemUtcNow();
        // The settings come from the file the server process provides, so that they fit the server
        // started for this test with its own port.
        const InstallationSettings settings = InstallationSettings::LoadFromFile(mServer.InstallationFile());
        InstallationSettings::Install(settings);
        ASSERT_FALSE(settings.Servers.empty());
        // Kept as a member because this client and the peers' clients are given its address when
        // they are set up.
        mEntry = settings.Servers[0];
        mRig.Servers->ServerConfigs = {mEntry};
        // GuestLogin needs an account that exists on the server, so the guest's name and password
        // are taken from the server's settings into the application configuration.
        mRig.State().AppConfig.Set("GuestUser", settings.GuestUser);
        mRig.State().AppConfig.Set("GuestPass", settings.GuestPass);
        mRig.Items->Items = ServerCatalogue();
        // The lookup is built from Items, so it has to follow the assignment above.
        mRig.Items->InitLookup();
        // Stops the test early if the catalogue came out short; the outfit checks depend on its
        // item types.
        ASSERT_GT(mRig.Items->Items.size(), 24u);
        mCore = std::make_unique<NakamaV2Core>(mRig.Backend.Environment());
        mCore->Init(mRig.Backend.State.get(), &mEntry, {}, {}, {});
        // The registry receives the client and the state before the first controller is added. The
        // additions below keep the bootstrap's order.
        mRig.Registry().Init(nullptr, mCore.get(), mRig.Backend.State.get(), mRig.Config);
        mPlayers = mRig.Add(std::make_unique<PlayerControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        mLogin = mRig.Add(std::make_unique<LoginControllerNakamaV1>(mRig.Environment()));
        mMain = mRig.Add(std::make_unique<MainScreenControllerNakamaV1>(mRig.Environment()));
        mScreen = mRig.Add(std::make_unique<PlayerScreenControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        mScores = mRig.Add(std::make_unique<ScoreboardControllerNakamaV1>());
        mChallenges = mRig.Add(std::make_unique<ChallengesControllerNakamaV1>(mRig.Environment()));
        mNotes = mRig.Add(std::make_unique<NotificationControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        mRig.Add(std::make_unique<PurchaseControllerNakama>(&mStore));
    }

    void TearDown() override
    {
        // The controllers hold tasks that reach the clients: they go first.
        mPeers.clear();
        // The raw controller pointers of this fixture must not be used after this call. The
        // client, the rig and the server are members and are still alive while the controllers go.
        ControllerManager::Reset();
    }

    PlayerData& Player() { return mRig.State().PlayerState; }

    /// Runs a callback operation: its answers once the first one arrived and a few frames more.
    template <class Start> ResultRecorder Answer(Start start, int maxFrames = 600)
    {
        ResultRecorder answers;
        start(answers.Callback());
        EXPECT_TRUE(mRig.PumpUntil([&] { return !answers.calls.empty(); }, maxFrames)) << "no answer";
        // The extra frames give a wrongly repeated answer time to show up; returning at the first
        // answer would hide it.
        for (int i = 0; i < 5; ++i)
        {
            mRig.Frame();
        }
        EXPECT_EQ(answers.calls.size(), 1u) << "answered more than once";
        // The expectations above do not stop the test, and callers read calls[0] at once, so a
        // missing answer is replaced by a failed one.
        if (answers.calls.empty())
        {
            answers.calls.emplace_back(false, "no answer");
        }
        return answers;
    }

    // Runs a client task for at most 600 frames. A task that has not ended by then is reported and
    // turned into a failed reply, so callers can handle the result like a refusal by the server.
    BackendReply Await(engine::Task<BackendReply> task)
    {
        auto reply = mRig.Run(std::move(task), 600);
        EXPECT_TRUE(reply.has_value()) << "did not end";
        return reply.value_or(BackendReply(false, "did not end"));
    }

    // Registers through the login controller, which also leaves the player logged in. A failed
    // assertion ends this helper and not the calling test, whose later checks then fail as well.
    void Register(const std::string& email, const std::string& name)
    {
        const ResultRecorder answers = Answer([&](auto callback) { mLogin->Register(email, PASSWORD, name, "AT", callback); });
        ASSERT_TRUE(answers.calls[0].first) << answers.calls[0].second;
    }

    // Creates another player with an account of their own on the server. The returned reference
    // stays valid when more peers are added, because the vector holds pointers and growing it does
    // not move the peers themselves; TearDown ends their life.
    Peer& AddPeer(const std::string& email, const std::string& name, bool verified)
    {
        mPeers.push_back(std::make_unique<Peer>(mRig, mEntry, name));
        Peer& peer = *mPeers.back();
        const BackendReply registered = Await(peer.Core->RegisterEmailPassword(email, PASSWORD, name));
        EXPECT_TRUE(registered.Success()) << registered.Message();
        if (verified)
        {
            // Verify changes the account on the server alone; the refresh that follows brings the
            // change to the peer's client.
            Verify(email);
            EXPECT_TRUE(Await(peer.Core->RefreshAccount()).Success());
        }
        return peer;
    }

    // Sends a command to the server's test interface. A status other than 200 is a failure of the
    // test's own preparation, and the reply's body is shown with it.
    void Control(const std::string& path, const Json& body)
    {
        test::HttpResult result = mServer.TestControl(path, body);
        ASSERT_EQ(result.Status, 200) << path << ": " << result.Body;
    }
    // Makes the server misbehave for the named call. The switch is set for one time unless told
    // otherwise, which is why the tests that loop over several kinds set it again before each
    // request.
    void Fault(const std::string& target, const std::string& kind, int times = 1)
    {
        Control("fault", {{"target", target}, {"kind", kind}, {"times", times}});
    }
    // The address goes into a JSON body here and is written plainly, unlike in Mails below.
    void Verify(const std::string& email) { Control("account", {{"email", email}, {"verified", true}}); }
    // The address becomes part of a query string, so the caller passes it percent-encoded, as in
    // ida%40example.com. A reply without a mail list counts as no mails.
    Json Mails(const std::string& encodedEmail)
    {
        return mServer.Get("/test/mail?email=" + encodedEmail).Json.value("mails", Json::array());
    }

    /// An event from a minute ago to three days ahead on the sample downhill.
    ChallengeEvent RunningEvent() const
    {
        // Unix times are in milliseconds here: the start lies 60,000 before now and the end
        // 259,200,000 after it, so the event is already running when the competition is published.
        const std::int64_t now = TimeConverter::ToUnixTimestamp(mRig.Now);
        ChallengeEvent event;
        event.Start = TimeConverter::FromUnixTimestamp(now - 60 * 1000);
        event.End = TimeConverter::FromUnixTimestamp(now + 3 * DAY_MS);
        event.AddRaceEntry("", DOWNHILL, "Sample Downhill", TrackRaceType::Downhill, 0, 0);
        return event;
    }

    // Asks to take part and returns the single result. It works on the interface, so the same
    // helper serves the test's player and the peers. An empty code is used where admission goes by
    // request.
    EJoinRequestResult Join(IChallengesController& challenges, const std::string& id, const std::string& code)
    {
        std::vector<EJoinRequestResult> results;
        challenges.RequestParticipation(id, code, [&](EJoinRequestResult result, const std::string&) { results.push_back(result); });
        EXPECT_TRUE(mRig.PumpUntil([&] { return !results.empty(); }, 600));
        // One more frame, so that a second answer would be counted by the check below.
        mRig.Frame();
        EXPECT_EQ(results.size(), 1u);
        // Error stands in for a missing answer, so that the caller's comparison fails instead of
        // reading an empty vector.
        return results.empty() ? EJoinRequestResult::Error : results[0];
    }

    // Declared first and so destroyed last: the clients below may still reach for the server while
    // they are taken down.
    test::ServerProcess mServer;
    ControllerRig mRig;
    engine::StandInStoreClient mStore;
    ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::vector<std::unique_ptr<Peer>> mPeers;
    // These point at controllers handed over to the rig in SetUp and own nothing.
    PlayerControllerNakamaV1* mPlayers = nullptr;
    LoginControllerNakamaV1* mLogin = nullptr;
    MainScreenControllerNakamaV1* mMain = nullptr;
    PlayerScreenControllerNakamaV1* mScreen = nullptr;
    ScoreboardControllerNakamaV1* mScores = nullptr;
    ChallengesControllerNakamaV1* mChallenges = nullptr;
    NotificationControllerNakamaV1* mNotes = nullptr;
};

// Logs in to an account made a moment earlier and checks what one login brings along: the
// configuration, the competition overview, the inventory and an outfit the player really owns.
TEST_F(OnlineControllersServerTest, LoginAppliesTheApplicationConfigurationAndLoadsInventoryAndOutfit)
{
    // Registration already logs the player in, so the logout that follows is needed for Login to
    // start without a session.
    Register("anna.berg@example.com", "anna");
    mLogin->Logout({});
    ASSERT_FALSE(mCore->IsLoggedIn());

    // The capture starts after the registration, so the checks for the password and the address at
    // the end cover the login alone.
    LogCapture log;
    const ResultRecorder answers =
        Answer([&](auto callback) { mLogin->Login("anna.berg@example.com", PASSWORD, callback); });
    ASSERT_EQ(answers.calls[0], std::make_pair(true, std::string("ok")));
    StateService& state = mRig.State();
    EXPECT_EQ(state.AppConfig.Get("CurrentSeason").value_or(""), "1");
    EXPECT_FALSE(state.AppConfig.Get("TrainerId").value_or("").empty());
    EXPECT_FALSE(state.ChallengeOverview.Official.empty());
    EXPECT_FALSE(state.ChallengeOverview.Collections.empty());
    EXPECT_FALSE(state.ChallengeOverview.Tutorials.empty());
    EXPECT_EQ(mPlayers->Creationpoints(), 3);
    // The starter outfit was repaired from the inventory, stored, and reads back as it is.
    const PlayerOutfitDefinition& outfit = state.PlayerState.Settings.PlayerOutfit;
    // A part that is not in the inventory would mean that the repair left something the player
    // cannot wear.
    for (EPlayerItemType part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        EXPECT_TRUE(state.PlayerState.Inventory.HasItem(outfit.GetPart(part))) << ToString(part);
    }
    // Read straight from the server rather than from the state, to show that the repaired outfit
    // was really stored.
    const BackendReply stored = Await(mCore->GetPlayerData("outfit"));
    ASSERT_TRUE(stored.Success());
    // The server keeps the stored text as JSON, so it reads back with its members in its own order.
    EXPECT_EQ(Json::parse(stored.Message()), Json::parse(outfit.ToJson()));
    // The login has to release the loading state before it counts as finished.
    EXPECT_FALSE(state.LoadingState->IsLoading());
    EXPECT_FALSE(log.Contains(PASSWORD));
    EXPECT_FALSE(log.Contains("anna.berg@example.com"));
}

// Takes one device from the guest account to an account of its own. The guest is refused the
// creation of competitions, and the registration afterwards has to clear the guest mark and store
// the login for the next start.
TEST_F(OnlineControllersServerTest, GuestThenRegistration)
{
    const ResultRecorder guest = Answer([&](auto callback) { mLogin->GuestLogin(callback); });
    ASSERT_TRUE(guest.calls[0].first) << guest.calls[0].second;
    EXPECT_TRUE(Player().IsGuest());
    const ResultRecorder creation = Answer([&](auto callback) { mChallenges->CheckIfChallengeCreationIsAllowed(callback); });
    EXPECT_EQ(creation.calls[0], std::make_pair(false, std::string("Guests are not allowed to create challenges.")));

    // Ends the guest's session, so that the registration does not start from it.
    mLogin->Logout({});
    Register("ben.ski@example.com", "benski");
    EXPECT_EQ(Player().Name.value_or(""), "benski");
    EXPECT_FALSE(Player().IsGuest());
    EXPECT_TRUE(mRig.State().ConfigState.AutoLogin);
    EXPECT_EQ(mRig.State().ConfigState.Login, "ben.ski@example.com");
    // The unconfirmed account asked for its verification mail.
    EXPECT_TRUE(mRig.PumpUntil([&] { return !Mails("ben.ski%40example.com").empty(); }, 200));
}

TEST_F(OnlineControllersServerTest, EditedOutfitIsStoredAndReadBackUnchanged)
{
    Register("cleo@example.com", "cleo");
    // A reference into the player's state. The login further down writes to the same object, so
    // the last checks see what was loaded from the server.
    PlayerOutfitDefinition& outfit = Player().Settings.PlayerOutfit;
    outfit.StartNumber = 77;
    outfit.CountryCode = "CH";
    outfit.Sex = PlayerOutfitDefinition::ESex::Female;
    // Colours are stored as bytes: these are exact.
    outfit.PrimaryColor = engine::Color(26 / 255.0f, 128 / 255.0f, 230 / 255.0f, 1.0f);
    // Leaving the player scene is the step that stores the outfit; without it the login would
    // bring back the old one.
    ASSERT_TRUE(mRig.RunToEnd(mScreen->UnloadPlayerScene(), 600));
    const std::string saved = outfit.ToJson();

    // Logged in again (the outfit in memory spoiled meanwhile), the stored outfit reads back as it was saved.
    mLogin->Logout({});
    // Spoiling two values makes sure that equality at the end comes from the server and not from
    // what was left in memory.
    outfit.StartNumber = 5;
    outfit.CountryCode = "AT";
    const ResultRecorder login = Answer([&](auto callback) { mLogin->Login("cleo@example.com", PASSWORD, callback); });
    ASSERT_TRUE(login.calls[0].first);
    EXPECT_EQ(outfit.ToJson(), saved);
    // 128 / 255 is about 0.50196, and times 255 it rounds back to 128, so the byte survived the
    // way to the server and back.
    EXPECT_EQ(std::lround(outfit.PrimaryColor.g * 255.0f), 128);
}

// Follows two ways into a competition. One player joins with a code; in the other part the test's
// player asks to join and the creator accepts through a notification. The peers have states of
// their own, so a change made by one player shows up for another after that one has fetched again.
TEST_F(OnlineControllersServerTest, CompetitionCreatedJoinedByCodeAndByRequestWithTheCreatorConfirming)
{
    Register("dora@example.com", "dora");
    // A new account is unconfirmed. It is verified on the server first and then refreshed, because
    // the client learns of the change from the refresh.
    Verify("dora@example.com");
    ASSERT_TRUE(Await(mCore->RefreshAccount()).Success());
    ASSERT_TRUE(Player().IsConfirmed);
    const ResultRecorder allowed = Answer([&](auto callback) { mChallenges->CheckIfChallengeCreationIsAllowed(callback); });
    ASSERT_TRUE(allowed.calls[0].first) << allowed.calls[0].second;

    auto record = mChallenges->CreateNewChallenge();
    record->Name = "Dora's Cup";
    // The ampersand, the percent sign and the colon would expose a missing or doubled escaping
    // when the text is read back below.
    record->Description = "Ski & fun: 100%!";
    record->Admission = ChallengeAdmissionType::RegisterByCode;
    record->Events.push_back(RunningEvent());
    ASSERT_TRUE(mChallenges->ValidateChallenge(*record).Success());
    const BackendReply created = Await(mChallenges->PublishChallenge(record));
    ASSERT_TRUE(created.Success()) << created.Message();
    // On success the reply's message is a JSON object with the new competition's id; the steps
    // below depend on it.
    const std::string id = Json::parse(created.Message()).value("id", "");
    ASSERT_FALSE(id.empty());

    // The creator sees the code in the summary; a second competition is refused while this one runs.
    ASSERT_TRUE(Await(mChallenges->GetChallenges(std::vector<std::string>{id})).Success());
    ChallengeList::Entry* listed = mRig.State().GameStateData->ChallengeList.Get(id);
    // Guards the reads below: the entry may be absent, or listed without its summary data.
    ASSERT_TRUE(listed != nullptr && listed->ChallengeData);
    EXPECT_EQ(listed->ChallengeData->Description, "Ski & fun: 100%!");
    const std::string code = listed->ChallengeData->Code;
    ASSERT_EQ(code.size(), 6u);
    // The cup published above has an event that is still running, which is what makes this second
    // check fail.
    const ResultRecorder again = Answer([&](auto callback) { mChallenges->CheckIfChallengeCreationIsAllowed(callback); });
    EXPECT_FALSE(again.calls[0].first);

    // Joined by code, in whatever case the player typed it.
    Peer& emil = AddPeer("emil@example.com", "emil", false);
    // A wrong code of the right length is tried first, and the refusal must not block the correct
    // code afterwards.
    EXPECT_EQ(Join(emil.Challenges, id, "ZZZZZZ"), EJoinRequestResult::CodeInvalid);
    EXPECT_EQ(Join(emil.Challenges, id, AppConfig::ToLower(code)), EJoinRequestResult::CodeAccepted);
    // Joining happened on the server; emil's own list learns of it from this fetch.
    ASSERT_TRUE(Await(emil.Challenges.GetChallenges(std::vector<std::string>{id})).Success());
    EXPECT_TRUE(emil.State.GameStateData->ChallengeList.Get(id)->ChallengeData->IsParticipating);

    // A private competition of another player is joined by request; the player here confirms it through the
    // notification the request brings.
    Peer& fritz = AddPeer("fritz@example.com", "fritz", false);
    (void)fritz;
    auto closed = mChallenges->CreateNewChallenge();
    closed->Name = "Invitational";
    closed->Admission = ChallengeAdmissionType::Private;
    closed->Events.push_back(RunningEvent());
    // One running competition per player: the request goes to a competition of the second creator.
    Peer& greta = AddPeer("greta@example.com", "greta", true);
    // The record was made with the player's controller but is published through greta's client, so
    // greta is the one who receives the request.
    const BackendReply invitational = Await(greta.Challenges.PublishChallenge(closed));
    ASSERT_TRUE(invitational.Success()) << invitational.Message();
    const std::string privateId = Json::parse(invitational.Message()).value("id", "");
    // With an empty code on a private competition the result is a sent request and not an
    // admission.
    EXPECT_EQ(Join(*mChallenges, privateId, ""), EJoinRequestResult::RequestSent);

    ResultRecorder listedNotes;
    greta.Notes.UpdateNotifications(listedNotes.Callback());
    ASSERT_TRUE(mRig.PumpUntil([&] { return !listedNotes.calls.empty(); }, 600));
    ASSERT_TRUE(listedNotes.calls[0].first);
    // A copy, because accepting the request changes the list that the iterator below would
    // otherwise point into.
    const std::vector<Notification> held = greta.State.PlayerState.Notifications;
    auto request = std::find_if(held.begin(), held.end(), [](const Notification& n)
                                { return n.NotificationType == ENotificationType::RequestParticipation; });
    ASSERT_NE(request, held.end());
    // Copied as well: the controller gets its address and takes the original off the list while it
    // works.
    const Notification chosen = *request;
    ResultRecorder accepted;
    greta.Notes.ProcessNotification(&chosen, ENotificationAction::Accept, accepted.Callback());
    ASSERT_TRUE(mRig.PumpUntil([&] { return !accepted.calls.empty(); }, 600));
    ASSERT_TRUE(accepted.calls[0].first) << accepted.calls[0].second;
    // Once accepted, the request must be gone from greta's list, or it could be answered a second
    // time.
    EXPECT_TRUE(std::none_of(greta.State.PlayerState.Notifications.begin(), greta.State.PlayerState.Notifications.end(),
                             [&](const Notification& n) { return n.Id == chosen.Id; }));

    // The player hears of the confirmation and is now admitted.
    std::vector<std::vector<Notification>> fresh;
    mNotes->RefreshNotifications([&](const std::vector<Notification>& added) { fresh.push_back(added); });
    ASSERT_TRUE(mRig.PumpUntil([&] { return !fresh.empty(); }, 600));
    EXPECT_TRUE(std::any_of(fresh[0].begin(), fresh[0].end(), [](const Notification& n)
                            { return n.NotificationType == ENotificationType::ConfirmedParticipation; }));
    // The notification alone does not change the summary; Allowed is read after the competition
    // has been fetched again.
    ASSERT_TRUE(Await(mChallenges->GetChallenges(std::vector<std::string>{privateId})).Success());
    EXPECT_TRUE(mRig.State().GameStateData->ChallengeList.Get(privateId)->ChallengeData->Allowed);
}

// Fills a ranking with five runs, reads it back in pages of two, and then walks the seeded
// competition from the list through its summary to its details.
TEST_F(OnlineControllersServerTest, CompetitionListsDetailsAndRankingsPageByPage)
{
    Register("hans@example.com", "hans");
    // Five players with runs on the sample downhill.
    for (int i = 0; i < 5; ++i)
    {
        Peer& racer = AddPeer("racer" + std::to_string(i) + "@example.com", "racer" + std::to_string(i), false);
        // The runs take 100,000 to 104,000 milliseconds in steps of 1,000. NIL_ID as the
        // competition puts them into the track's own ranking, the one GetRankings asks for with an
        // empty id.
        const BackendReply uploaded = Await(racer.Core->CallRpcAsync(
            "ranking_update", RpcParams::Create()
                                  .Add("trackid", DOWNHILL)
                                  .Add("challengeid", ScoreboardControllerNakamaV1::NIL_ID)
                                  .Add("time", 100000 + 1000 * i)
                                  .Add("weather", 0)
                                  .Add("replay", "AAAA")
                                  .Add("country", "AT")));
        ASSERT_TRUE(uploaded.Success()) << uploaded.Message();
    }
    std::vector<RankingData> seen;
    // Offsets 0, 2 and 4 with two rows a page cover up to six rows, enough for the five uploaded
    // runs.
    for (int offset = 0; offset < 6; offset += 2)
    {
        std::optional<std::vector<RankingData>> page;
        int answers = 0;
        ASSERT_TRUE(mRig.RunToEnd(mScores->GetRankings(DOWNHILL, "", WeatherType::Sun, 1, offset, 2,
                                                       [&](std::optional<std::vector<RankingData>> rows, const std::string&)
                                                       {
                                                           ++answers;
                                                           page = std::move(rows);
                                                       }),
                                  600));
        // The task may end without calling back or after calling twice, so the answers are counted
        // apart from its end.
        ASSERT_EQ(answers, 1);
        ASSERT_TRUE(page.has_value());
        for (std::size_t k = 0; k < page->size(); ++k)
        {
            // Ranks go on across the pages: the page at offset 4 starts with rank 4.
            EXPECT_EQ((*page)[k].Rank, offset + static_cast<int>(k));
            seen.push_back((*page)[k]);
        }
    }
    ASSERT_GE(seen.size(), 5u);
    // The times are compared over the joined pages, so a row out of order at a page border is
    // found too.
    for (std::size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_LE(seen[i - 1].TimeMsec, seen[i].TimeMsec);
    }

    // The seeded official competition: listed, summarised and detailed.
    ASSERT_TRUE(Await(mChallenges->UpdateChallengeList(ChallengeSearchType::Official, false)).Success());
    ChallengeList& list = mRig.State().GameStateData->ChallengeList;
    ASSERT_NE(list.Get(OPENING_CUP), nullptr);
    // Fetches the summaries for the whole list by range, from the first entry up to the current
    // count.
    ASSERT_TRUE(Await(mChallenges->GetChallenges(0, list.Count())).Success());
    auto details = mRig.Run(mChallenges->GetChallengeDetails(OPENING_CUP), 600);
    // Two checks in one: the outer value shows that the task ended in time, the inner one that it
    // brought details.
    ASSERT_TRUE(details.has_value() && *details);
    EXPECT_EQ((*details)->Events.size(), 2u);
    EXPECT_FALSE((*details)->Rewards.empty());
    EXPECT_EQ((*details)->State, ChallengeState::Active);
}

TEST_F(OnlineControllersServerTest, NotificationsAreListedAndActedOn)
{
    Register("gina@example.com", "gina");
    // The server is told to send three equal notifications, so a removal can be seen as a change
    // from 3 to 2.
    Control("notify",
            {{"email", "gina@example.com"}, {"subject", "Hello"}, {"content", "{}"}, {"code", 200}, {"count", 3}});
    const ResultRecorder listed = Answer([&](auto callback) { mNotes->UpdateNotifications(callback); });
    ASSERT_TRUE(listed.calls[0].first);
    ASSERT_EQ(Player().Notifications.size(), 3u);
    // Copied, since processing with Remove takes the entry out of the list it came from.
    const Notification first = Player().Notifications[0];
    const ResultRecorder removed =
        Answer([&](auto callback) { mNotes->ProcessNotification(&first, ENotificationAction::Remove, callback); });
    EXPECT_TRUE(removed.calls[0].first);
    EXPECT_EQ(Player().Notifications.size(), 2u);

    std::vector<std::vector<Notification>> fresh;
    // RefreshNotifications hands over just the new ones. With nothing new it still calls back,
    // with an empty list, and that call is what the pump waits for.
    mNotes->RefreshNotifications([&](const std::vector<Notification>& added) { fresh.push_back(added); });
    ASSERT_TRUE(mRig.PumpUntil([&] { return !fresh.empty(); }, 600));
    EXPECT_TRUE(fresh[0].empty()) << "the server holds no notification the player has not seen";
    // Lists everything from the server again; a removal made on the client alone would bring the
    // count back to 3.
    const ResultRecorder again = Answer([&](auto callback) { mNotes->UpdateNotifications(callback); });
    EXPECT_EQ(Player().Notifications.size(), 2u) << "the removed one is gone on the server too";
}

TEST_F(OnlineControllersServerTest, NewsAreParsedAndTheirPicturesCached)
{
    std::vector<std::pair<bool, std::string>> calls;
    // The test registers no account, so the news have to load without a login by the player.
    mMain->UpdateNews([&](bool ok, const std::string& text) { calls.emplace_back(ok, text); }, {});
    ASSERT_TRUE(mRig.PumpUntil([&] { return !calls.empty(); }, 600));
    ASSERT_EQ(calls[0], std::make_pair(true, std::string("ok")));
    const std::vector<NewsBlock>& news = mRig.State().NewsState.Items;
    ASSERT_EQ(news.size(), 6u);
    EXPECT_FALSE(news[0].Title.empty());
    EXPECT_FALSE(news[0].Text.empty());
    ASSERT_FALSE(news[0].ImageUrl.empty());
    // The pictures arrive in the cache after the news themselves were answered, so the test has to
    // wait for them. Items without a picture address count as done.
    ASSERT_TRUE(mRig.PumpUntil(
        [&]
        {
            return std::all_of(news.begin(), news.end(), [&](const NewsBlock& item)
                               { return item.ImageUrl.empty() || mMain->Cache().Contains(item.ImageUrl); });
        },
        600));
    int updates = 0;
    // Loads the pictures into the items and reports once for each item that has a picture address,
    // which the count below repeats.
    ASSERT_TRUE(mRig.RunToEnd(mMain->LoadNewsImages([&] { ++updates; }), 600));
    EXPECT_EQ(updates, static_cast<int>(std::count_if(news.begin(), news.end(), [](const NewsBlock& item)
                                                      { return !item.ImageUrl.empty(); })));
    EXPECT_NE(news[0].Image, nullptr);

    // The first item's in-app link opens the rankings of the seeded downhill.
    ASSERT_EQ(news[0].ContentUrl.rfind("inapp:scores:", 0), 0u) << news[0].ContentUrl;
    // Following the link must end in one scoreboard request to the menu, with the track id taken
    // from the link.
    mMain->FollowLink(news[0].ContentUrl, {});
    ASSERT_EQ(mRig.Menu.Scoreboards.size(), 1u);
    EXPECT_EQ(mRig.Menu.Scoreboards[0].TrackId, DOWNHILL);
}

TEST_F(OnlineControllersServerTest, ACodeIsRedeemedOnce)
{
    Register("hanna@example.com", "hanna");
    // The starting balance is read rather than assumed, so the later checks are about the
    // difference of 2.
    const std::int32_t before = mPlayers->Creationpoints();
    const ResultRecorder first = Answer([&](auto callback) { mScreen->RedeemCode("WELCOMEPOINT", callback); });
    ASSERT_TRUE(first.calls[0].first) << first.calls[0].second;
    // The points are part of the inventory, so the balance shows the redeemed code after this
    // reload.
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory({}), 600));
    EXPECT_EQ(mPlayers->Creationpoints(), before + 2);
    const ResultRecorder second = Answer([&](auto callback) { mScreen->RedeemCode("WELCOMEPOINT", callback); });
    EXPECT_FALSE(second.calls[0].first);
    EXPECT_NE(second.calls[0].second.find("already"), std::string::npos) << second.calls[0].second;
    const ResultRecorder unknown = Answer([&](auto callback) { mScreen->RedeemCode("NOSUCHCODE", callback); });
    EXPECT_FALSE(unknown.calls[0].first);
    EXPECT_NE(unknown.calls[0].second.find("invalid code"), std::string::npos) << unknown.calls[0].second;
    // Reloaded before comparing, so that points wrongly granted by the two refused codes would
    // show.
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory({}), 600));
    EXPECT_EQ(mPlayers->Creationpoints(), before + 2);
}

// Goes through the account's password: two refused changes that keep the session, one accepted
// change used by the client's own re-login and by a fresh login, then the reset mail and the check
// for taken names.
TEST_F(OnlineControllersServerTest, PasswordChangeResetAndUserNameCheck)
{
    Register("ida@example.com", "ida");
    const BackendReply wrong = Await(mLogin->ChangePassword("notmypass1", "newpass123"));
    EXPECT_EQ(wrong.Message(), "Old password does not match");
    EXPECT_TRUE(mCore->IsLoggedIn()) << "a wrong old password costs no session";
    // With no password kept in the configuration state there is nothing local to compare with, so
    // the refusal has to come from the server. The message must be the same either way.
    mRig.State().ConfigState.Password.clear();
    const BackendReply unproven = Await(mLogin->ChangePassword("notmypass1", "newpass123"));
    EXPECT_EQ(unproven.Message(), "Old password does not match") << "the server refused the old password";
    EXPECT_TRUE(mCore->IsLoggedIn());
    const BackendReply changed = Await(mLogin->ChangePassword(PASSWORD, "newpass123"));
    ASSERT_TRUE(changed.Success()) << changed.Message();

    // The client's own re-login uses the new password once the session is gone.
    mCore->Disconnect();
    // The inventory request needs a session, so its success shows that the client logged in again
    // by itself.
    ResultRecorder reloaded;
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory(reloaded.Callback()), 600));
    EXPECT_TRUE(reloaded.calls.at(0).first) << reloaded.calls.at(0).second;
    mLogin->Logout({});
    // An ordinary login with the new password shows that the server took it over, not just the
    // client.
    const ResultRecorder login = Answer([&](auto callback) { mLogin->Login("ida@example.com", "newpass123", callback); });
    EXPECT_TRUE(login.calls[0].first) << login.calls[0].second;

    // The reset page answers alike for any address; a mail goes only to an address on record.
    const std::size_t mailsBefore = Mails("ida%40example.com").size();
    const ResultRecorder reset = Answer([&](auto callback) { mLogin->ResetPassword("ida@example.com", callback); });
    EXPECT_TRUE(reset.calls[0].first) << reset.calls[0].second;
    const ResultRecorder stranger = Answer([&](auto callback) { mLogin->ResetPassword("nobody@example.com", callback); });
    // The whole answer is compared, text included, so that nobody can learn from it whether an
    // address is registered.
    EXPECT_EQ(stranger.calls[0], reset.calls[0]);
    // Compared with the count from before the reset, because the registration may already have
    // sent a mail.
    EXPECT_EQ(Mails("ida%40example.com").size(), mailsBefore + 1);
    EXPECT_TRUE(Mails("nobody%40example.com").empty());

    std::vector<std::pair<std::string, bool>> names;
    for (const char* name : {"ida", "nobodyyet"})
    {
        mLogin->UsernameExists(name, [&](const std::string& asked, bool taken) { names.emplace_back(asked, taken); });
    }
    ASSERT_TRUE(mRig.PumpUntil([&] { return names.size() == 2; }, 600));
    // The two requests are under way together and may be answered in either order. Sorting makes
    // the comparison independent of that, and the name passed back tells the answers apart.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::pair<std::string, bool>>{{"ida", true}, {"nobodyyet", false}}));
}

// Sets off server faults one by one and compares the player's data with copies taken beforehand: a
// reply that fails or cannot be read must not be applied, not even in part.
TEST_F(OnlineControllersServerTest, ServerFaultsLeaveThePlayersDataAsItWas)
{
    Register("jan@example.com", "jan");
    // Taken as a copy; a reference would change along with the inventory it is compared with.
    const std::vector<PlayerInventory::Entry> inventory = Player().Inventory.Entries;
    const std::string outfit = Player().Settings.PlayerOutfit.ToJson();
    for (const char* kind : {"error", "malformed", "truncated", "drop"})
    {
        SCOPED_TRACE(kind);
        Fault("inventory_get", kind);
        ResultRecorder answers;
        // The task has to end by itself on each kind of fault, whether the reply is an error,
        // unreadable, cut short or missing because the connection dropped.
        ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory(answers.Callback()), 600));
        ASSERT_EQ(answers.calls.size(), 1u);
        EXPECT_FALSE(answers.calls[0].first);
        ASSERT_EQ(Player().Inventory.Entries.size(), inventory.size());
        EXPECT_EQ(Player().Settings.PlayerOutfit.ToJson(), outfit);
    }
    // An unusable configuration reply fails the configuration, not the login.
    Fault("appconfig", "malformed");
    mLogin->Logout({});
    const ResultRecorder login = Answer([&](auto callback) { mLogin->Login("jan@example.com", PASSWORD, callback); });
    EXPECT_TRUE(login.calls[0].first) << login.calls[0].second;

    // The competition list stays as it was.
    ASSERT_TRUE(Await(mChallenges->UpdateChallengeList(ChallengeSearchType::Official, false)).Success());
    const int listed = mRig.State().GameStateData->ChallengeList.Count();
    // With an empty list the unchanged count below would prove nothing.
    ASSERT_GT(listed, 0);
    for (const char* kind : {"error", "malformed"})
    {
        Fault("challenge_getlist", kind);
        EXPECT_FALSE(Await(mChallenges->UpdateChallengeList(ChallengeSearchType::Official, false)).Success()) << kind;
        // The failed update must not clear the list before it has a usable reply.
        EXPECT_EQ(mRig.State().GameStateData->ChallengeList.Count(), listed);
    }
}

// Stops the server after a complete set-up, so the client knows an address where nobody answers.
// Login, guest login, news and the name check each have to come back with a failure instead of
// waiting for good.
TEST_F(OnlineControllersServerTest, ADownServerFailsEveryFlowOnce)
{
    mServer.Stop();
    // The limit is 2000 frames instead of the usual 600, to leave the client time to give up on
    // the connection.
    const ResultRecorder login = Answer([&](auto callback) { mLogin->Login("kai@example.com", PASSWORD, callback); }, 2000);
    EXPECT_FALSE(login.calls[0].first);
    const ResultRecorder guest = Answer([&](auto callback) { mLogin->GuestLogin(callback); }, 2000);
    EXPECT_FALSE(guest.calls[0].first);
    std::vector<std::pair<bool, std::string>> news;
    mMain->UpdateNews([&](bool ok, const std::string& text) { news.emplace_back(ok, text); }, {});
    ASSERT_TRUE(mRig.PumpUntil([&] { return !news.empty(); }, 2000));
    EXPECT_FALSE(news[0].first);
    std::vector<std::pair<std::string, bool>> names;
    mLogin->UsernameExists("anyone", [&](const std::string& asked, bool taken) { names.emplace_back(asked, taken); });
    ASSERT_TRUE(mRig.PumpUntil([&] { return !names.empty(); }, 2000));
    // Without a server the name is reported as not taken, so false can also mean that the question
    // was not answered.
    EXPECT_EQ(names[0], std::make_pair(std::string("anyone"), false));
    // After these failures the loading state must be free again.
    EXPECT_FALSE(mRig.State().LoadingState->IsLoading());
}

} // namespace
} // namespace korveld
