// The competitions controller against a scripted backend: the list and its pages, the summary and detail
// readers, validation, the creation payload, the creation check and joining.
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/core/StateService.h"
#include "game/model/util/TimeConverter.h"
#include "tests/support/backend/ControllerRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using Json = nlohmann::json;

// The 64-bit type matters: a 32-bit integer holds about 24 days of milliseconds, while the
// validation cases go up to 203 days.
constexpr std::int64_t HOUR_MS = 3600 * 1000;
constexpr std::int64_t DAY_MS = 24 * HOUR_MS;

// Runs the controller against a server whose replies are scripted by call name. The competition
// list and the player live in the rig's shared state, so tests prepare them there and read the
// controller's results from the same place.
class ChallengesControllerTest : public ::testing::Test
{
protected:
    ChallengesControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mChallenges = mRig.Add(std::make_unique<ChallengesControllerNakamaV1>(mRig.Environment()));
        // The default player is neither a guest nor unconfirmed, so account checks do not get in
        // the way; tests of those checks change these fields themselves.
        Player().Name = "anna";
        Player().PlayerId = "3f2a6c1e-8b7d-4e9a-a1c2-5d6e7f809a1b";
        Player().IsConfirmed = true;
    }

    PlayerData& Player() { return mRig.State().PlayerState; }
    ChallengeList& List() { return mRig.State().GameStateData->ChallengeList; }
    // Taken from the rig's clock and not the system's, so a test's offsets and the strings it
    // expects start from the same moment.
    std::int64_t NowMs() const { return TimeConverter::ToUnixTimestamp(mRig.Now); }
    DateTime At(std::int64_t offsetMs) const { return TimeConverter::FromUnixTimestamp(NowMs() + offsetMs); }

    // A task that does not end is reported and replaced by a failed reply, so the test can go on
    // without reading an empty optional.
    BackendReply Await(engine::Task<BackendReply> task)
    {
        auto reply = mRig.Run(std::move(task), 100);
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(BackendReply(false, "did not end"));
    }

    static JsonHelper::ParsedObject Object(const std::string& json) { return JsonHelper::ParseJsonObject(json); }

    /// A listed competition with a summary attached.
    std::shared_ptr<ChallengeData> Listed(const std::string& id)
    {
        auto record = std::make_shared<ChallengeData>();
        record->Id = id;
        // The list and the caller share one record, which lets a test see whether the controller
        // fills it in place or puts another one there.
        List().SetData(id, record);
        return record;
    }

    ControllerRig mRig;
    ChallengesControllerNakamaV1* mChallenges = nullptr;
};

TEST_F(ChallengesControllerTest, ListIdsAreReplacedOnlyByAReadableReply)
{
    mRig.Server.Reply("challenge_getlist", true, R"([{"id":"c1"},{"id":"c2"},{"id":"c3"}])");
    ASSERT_TRUE(Await(mChallenges->UpdateChallengeList(ChallengeSearchType::Private, true)).Success());
    // Numbers and flags travel as JSON strings: Private becomes "3", the true argument becomes
    // closed "1", and the request covers offset 0 with a count of 100.
    const Json sent = Json::parse(mRig.Server.LastPayload("challenge_getlist"));
    EXPECT_EQ(sent["filter"], "3");
    EXPECT_EQ(sent["closed"], "1");
    EXPECT_EQ(sent["offset"], "0");
    EXPECT_EQ(sent["count"], "100");
    ASSERT_EQ(List().Count(), 3);
    EXPECT_EQ(List().Get(2)->Id, "c3");

    // Three ways to fail: a refused call, an object where an array is needed, and an array that
    // breaks off after its first element. The last would leave c9 in the list if entries were
    // stored while still reading, so the old three ids must survive until the whole reply has been
    // read.
    for (const auto& [ok, reply] : std::vector<std::pair<bool, std::string>>{{false, "Internal error"},
                                                                              {true, R"({"id":"c9"})"},
                                                                              {true, R"([{"id":"c9"},)"}})
    {
        mRig.Server.Reply("challenge_getlist", ok, reply);
        EXPECT_FALSE(Await(mChallenges->UpdateChallengeList(ChallengeSearchType::Official, false)).Success());
        EXPECT_EQ(List().Count(), 3) << reply;
    }
}

TEST_F(ChallengesControllerTest, SummaryPagesAskForTheListedIdsThatExist)
{
    // Ids added this way have no summary yet; their ChallengeData stays null until a reply
    // supplies one.
    for (const char* id : {"c1", "c2", "c3", "c4", "c5"})
    {
        List().Add(id);
    }
    // Nothing beyond the list: no request.
    EXPECT_EQ(Await(mChallenges->GetChallenges(5, 10)).Message(), "ok");
    // Five entries occupy positions 0 to 4, so a page starting at 5 is empty. That is a success
    // and not an error.
    EXPECT_EQ(mRig.Server.RpcCount("challenge_getlistdata"), 0);

    mRig.Server.Reply("challenge_getlistdata", true,
                      R"([{"id":"c2","name":"Two"},{"id":"c4","name":"Four"},{"id":"x9","name":"Extra"}])");
    // The page starts at position 1 and reaches past the end, so it is cut down to the four ids c2
    // to c5.
    const BackendReply reply = Await(mChallenges->GetChallenges(1, 7));
    ASSERT_TRUE(reply.Success());
    EXPECT_EQ(Json::parse(mRig.Server.LastPayload("challenge_getlistdata"))["ids"],
              Json::parse(R"(["c2","c3","c4","c5"])"));
    EXPECT_EQ(List().Get("c2")->ChallengeData->Name, "Two");
    // c3 was asked for but is not in the reply. It simply stays without a summary, and the call
    // still succeeds.
    EXPECT_EQ(List().Get("c3")->ChallengeData, nullptr);
    // An id the list lacks gets an entry at the end.
    ASSERT_EQ(List().Count(), 6);
    EXPECT_EQ(List().Get(5)->Id, "x9");

    // This overload takes the ids directly. A reply that cannot be read must leave the listed
    // entry as it was.
    mRig.Server.Reply("challenge_getlistdata", true, "not json");
    EXPECT_FALSE(Await(mChallenges->GetChallenges(std::vector<std::string>{"c1"})).Success());
    EXPECT_EQ(List().Get("c1")->ChallengeData, nullptr);
}

TEST_F(ChallengesControllerTest, SummaryFieldsStatesAndJoiningCodes)
{
    // The parser is given the current time as an argument, so the states below follow from fixed
    // offsets: ten days and one day back, one day and two days ahead.
    const DateTime now = mRig.Now;
    const std::string past = std::to_string(NowMs() - 10 * DAY_MS);
    const std::string ended = std::to_string(NowMs() - DAY_MS);
    const std::string future = std::to_string(NowMs() + DAY_MS);
    const std::string later = std::to_string(NowMs() + 2 * DAY_MS);
    struct Case
    {
        const char* name;
        std::string json;
        ChallengeState state;
        bool highlighted;
    };
    // The last two cases have the same dates and differ in status alone: "4" gives Closed and
    // highlighted, "0" leaves the Finished that the dates imply. The first two have no status, so
    // their dates decide.
    const std::vector<Case> cases = {
        {"running", R"({"startdate":")" + past + R"(","enddate":")" + future + R"("})", ChallengeState::Active, false},
        {"upcoming", R"({"startdate":")" + future + R"(","enddate":")" + later + R"("})", ChallengeState::Upcoming,
         false},
        {"ended, closed and highlighted",
         R"({"startdate":")" + past + R"(","enddate":")" + ended + R"(","status":"4"})", ChallengeState::Closed, true},
        {"ended", R"({"startdate":")" + past + R"(","enddate":")" + ended + R"(","status":"0"})",
         ChallengeState::Finished, false},
    };
    for (const Case& c : cases)
    {
        auto record = ChallengesControllerNakamaV1::ParseChallengeData(Object(c.json), "", now);
        EXPECT_EQ(record->State, c.state) << c.name;
        EXPECT_EQ(record->Highlighted, c.highlighted) << c.name;
    }

    // Sparse input that pins the defaults. The description is URL-decoded, with "+" becoming a
    // space and "%21" becoming "!". A missing creator name reads as "unknown", a playerid marks
    // the player as taking part, and confirmed "0" means not yet allowed.
    auto plain = ChallengesControllerNakamaV1::ParseChallengeData(
        Object(R"({"id":"a1b2c3d4-0000-4000-8000-000000000001","description":"Ski+day%21","playerid":"p",)"
               R"("accepttype":"2","confirmed":"0","access":"1","showweather":"0"})"),
        "", now);
    EXPECT_EQ(plain->Description, "Ski day!");
    EXPECT_EQ(plain->CreatorUserName, "unknown");
    EXPECT_TRUE(plain->IsParticipating);
    EXPECT_FALSE(plain->Allowed);
    EXPECT_TRUE(plain->AreaAccess);
    EXPECT_FALSE(plain->ShowWeather);
    EXPECT_TRUE(plain->IsPublished);
    EXPECT_TRUE(plain->Events.empty());
    EXPECT_EQ(plain->Code, "") << "only the creator sees a code";

    const std::string mine = R"({"id":"a1b2c3d4-0000-4000-8000-000000000001","creatoruserid":"me","accepttype":"2"})";
    // Without a code from the server, one is cut from the id: the first character is skipped and
    // the next six are put in upper case, so "a1b2c3d4-..." gives "1B2C3D".
    EXPECT_EQ(ChallengesControllerNakamaV1::ParseChallengeData(Object(mine), "me", now)->Code, "1B2C3D");
    // The server's code wins; a public competition has none; an id too short for a code gives none.
    EXPECT_EQ(ChallengesControllerNakamaV1::ParseChallengeData(
                  Object(R"({"id":"a1b2c3d4","creatoruserid":"me","accepttype":"1","code":"zz99zz"})"), "me", now)
                  ->Code,
              "zz99zz");
    // The id is long enough for a code and the caller is the creator, so accepttype "0" alone is
    // what leaves it empty.
    EXPECT_EQ(ChallengesControllerNakamaV1::ParseChallengeData(
                  Object(R"({"id":"a1b2c3d4","creatoruserid":"me","accepttype":"0"})"), "me", now)
                  ->Code,
              "");
    // Six characters are one too few: skipping the first leaves five, and the result is an empty
    // code instead of a shortened one.
    EXPECT_EQ(ChallengesControllerNakamaV1::ParseChallengeData(
                  Object(R"({"id":"a1b2c3","creatoruserid":"me","accepttype":"1"})"), "me", now)
                  ->Code,
              "");
}

TEST_F(ChallengesControllerTest, DetailsBuildEventsFromTheRacesAndAttachThePlayersPlacings)
{
    const std::string start = std::to_string(NowMs() + HOUR_MS);
    const std::string end = std::to_string(NowMs() + 5 * HOUR_MS);
    // As a summary leaves it.
    ChallengeData record = *ChallengesControllerNakamaV1::ParseChallengeData(Object(R"({"id":"c1"})"), "", mRig.Now);
    // A marker value: it must still be there after ApplyDetails, because the reply below holds two
    // absolute ranks.
    record.Rank = 9;
    LogCapture log;
    // Races are grouped into events by eventid. r2 and r3 share position 0, r1 takes position 2,
    // and position 1 is filled with an empty event so that the others keep their places. r4 is
    // dropped, and r5, having no id, is added after the rest at position 3.
    ChallengesControllerNakamaV1::ApplyDetails(
        record,
        Object(R"({"races":[)"
               R"({"id":"r1","eventid":"2","trackid":"t1","name":"Downhill","areaid":"1","weather":"2",)"
               R"("datetimestart":"65000","datetimeend":"60000"},)"
               R"({"id":"r2","eventid":"0","trackid":"t2","name":"A","weather":"1","datetimestart":"1"},)"
               R"({"id":"r3","eventid":"0","trackid":"t3","name":"B","weather":"2","datetimestart":")" +
               start + R"(","datetimeend":")" + end + R"("},)"
               R"({"id":"r4","eventid":"1000","trackid":"t9"},)"
               R"({"id":"r5","trackid":"t1","name":"Again"}],)"
               R"("rewards":[{"rewardtype":"1","raceid":"r1","rewardlimit":"3","itemid":"5","itemcount":"1"}],)"
               R"("rankings":[{"trackid":"t1","time":"61000","rankingvalue":"4"}],)"
               R"("eventranking":[{"eventid":"2","rankingvalue":"7","points":"45"},{"eventid":"9","points":"1"}],)"
               R"("absrank":[{"rankingvalue":"1"},{"rankingvalue":"2"}]})"),
        mRig.Now);

    // Event ids name positions; an id beyond what a competition may have is left out.
    ASSERT_EQ(record.Events.size(), 4u);
    const ChallengeEvent& combination = record.Events[0];
    ASSERT_EQ(combination.RaceEntries.size(), 2u);
    // r2 brings weather "1" and r3 brings "2". They share one event, so r3, read later, overwrites
    // the value.
    EXPECT_EQ(combination.Weather, WeatherType::Ice) << "the second race's values win";
    EXPECT_EQ(combination.State, ChallengeState::Upcoming);
    EXPECT_EQ(combination.Level2MinTime, 0) << "13-digit dates are no level times";
    // No race names event 1, so it exists just to keep event 2 at its position. Its score of -1
    // means there is none, as distinct from a score of 0.
    EXPECT_TRUE(record.Events[1].RaceEntries.empty());
    EXPECT_EQ(record.Events[1].EventScore, -1);
    const ChallengeEvent& collection = record.Events[2];
    // The two date fields serve two purposes. Values as small as r1's 65000 and 60000 are taken as
    // the level times, while 13-digit values such as those of r3 are dates.
    EXPECT_EQ(collection.Level2MinTime, 65000);
    EXPECT_EQ(collection.Level3MinTime, 60000);
    EXPECT_EQ(collection.AreaId, 1);
    EXPECT_EQ(collection.State, ChallengeState::Finished);
    // An event ranking is matched by event id. The one for event 9 has no event to go to and does
    // not make the list longer.
    EXPECT_EQ(collection.EventRank, 7);
    EXPECT_EQ(collection.EventScore, 45);
    EXPECT_EQ(record.Events[3].EventId, -1) << "a race without event id gets an event of its own";
    // The course raced in two events is placed in both.
    EXPECT_EQ(collection.RaceEntries[0].PlayerTime, 61000);
    // Placings are matched by track id and not by race id, so the single ranking for t1 reaches
    // both r1 and r5.
    EXPECT_EQ(record.Events[3].RaceEntries[0].PlayerRank, 4);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "found ranking for track Downhill, time = 61000, rank = 4"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "names event 1000"));
    ASSERT_EQ(record.Rewards.size(), 1u);
    EXPECT_EQ(record.Rewards[0].RewardType, ERewardType::Absolute);
    EXPECT_EQ(record.Rewards[0].Limit, 3);
    EXPECT_EQ(record.Rank, 9) << "two absolute ranks leave the rank as it was";
    // r3 is the one race here whose start lies after the current time, one hour ahead, so it
    // supplies the next date.
    EXPECT_EQ(record.NextTournament, TimeConverter::FromUnixTimestamp(std::stoll(start)));
}

TEST_F(ChallengesControllerTest, DetailsAreFetchedOnlyForListedRecordsAndAFailureKeepsThem)
{
    // Two levels of result: the outer optional tells whether the task ended, the inner pointer
    // whether there was a record to fill. An id that is not in the list ends normally with null.
    std::optional<std::shared_ptr<ChallengeData>> none = mRig.Run(mChallenges->GetChallengeDetails("c1"));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, nullptr);
    List().Add("c1");
    // Being listed is not enough. Without a summary there is no record to put the details in, so
    // this is null as well and no request is sent.
    EXPECT_EQ(*mRig.Run(mChallenges->GetChallengeDetails("c1")), nullptr);
    EXPECT_EQ(mRig.Server.RpcCount("challenge_getalldetails"), 0);

    auto record = Listed("c1");
    record->Events.emplace_back();
    // An event present beforehand shows whether a failed call clears the record before it has a
    // usable reply.
    record->Events[0].AddRaceEntry("r0", "t0", "Kept", TrackRaceType::Slalom, 0, 0);
    // One refused call, and one valid reply of the wrong kind, an array where an object is needed.
    for (const auto& [ok, reply] : std::vector<std::pair<bool, std::string>>{{false, "Not found"}, {true, "[]"}})
    {
        mRig.Server.Reply("challenge_getalldetails", ok, reply);
        EXPECT_EQ(*mRig.Run(mChallenges->GetChallengeDetails("c1")), nullptr) << reply;
        ASSERT_EQ(record->Events.size(), 1u);
        EXPECT_EQ(record->Events[0].RaceEntries[0].TrackName, "Kept");
    }
    mRig.Server.Reply("challenge_getalldetails", true, R"({"races":[{"id":"r1","eventid":"0","trackid":"t1"}],)"
                                                       R"("absrank":[{"rankingvalue":"3","playercount":"12"}]})");
    auto filled = mRig.Run(mChallenges->GetChallengeDetails("c1"));
    ASSERT_TRUE(filled.has_value());
    EXPECT_EQ(filled->get(), record.get()) << "the listed record is filled in place";
    // The first entry is now t1 and not t0, so the races from the reply replace the earlier ones
    // and are not added behind them.
    EXPECT_EQ(record->Events.at(0).RaceEntries.at(0).TrackId, "t1");
    // A single absolute rank is applied, unlike the pair in the test above. It carries no points,
    // so the total score below is -1.
    EXPECT_EQ(record->Rank, 3);
    EXPECT_EQ(record->Participants, 12);
    EXPECT_EQ(record->TotalScore, -1);
    EXPECT_EQ(Json::parse(mRig.Server.LastPayload("challenge_getalldetails"))["challengeid"], "c1");
}

TEST_F(ChallengesControllerTest, ValidationRulesInOrder)
{
    // Builds an event from offsets to the rig's current time, in milliseconds; negative values lie
    // in the past.
    const auto event = [this](std::int64_t startMs, std::int64_t endMs)
    {
        ChallengeEvent e;
        e.Start = At(startMs);
        e.End = At(endMs);
        return e;
    };
    struct Case
    {
        const char* name;
        std::vector<ChallengeEvent> events;
        std::string message;
    };
    const std::int64_t M = 60 * 1000;
    // Rules are checked in sequence and the first one broken gives the message, so a case must
    // satisfy those before it. The race ending in 59 minutes began 10 minutes ago and thus lasts
    // 69, which is long enough. In the 200-day case both races are short, and it is the span from
    // day 2 to day 203 plus an hour, just over 201 days, that is too long. The race ending in 23
    // hours lasts 22.5 hours and fails on its end alone.
    const std::vector<Case> cases = {
        {"no races", {}, "Competition must have at least one race"},
        {"ends in 59 minutes", {event(-10 * M, 59 * M)}, "Race end date must be at least one hour from now"},
        {"started 61 minutes ago", {event(-61 * M, 2 * DAY_MS)}, "Race start date must not be more than one hour in the past"},
        {"40 minutes long", {event(DAY_MS, DAY_MS + 40 * M)}, "Race must last at least one hour"},
        {"32 days long", {event(HOUR_MS, 32 * DAY_MS + HOUR_MS)}, "A Race must not last longer than a month"},
        {"over 200 days",
         {event(2 * DAY_MS, 5 * DAY_MS), event(200 * DAY_MS, 203 * DAY_MS + HOUR_MS)},
         "A Competition must not last longer than 200 days"},
        {"ends within a day", {event(30 * M, 23 * HOUR_MS)}, "Competition must end at least one day from now"},
        {"started 50 minutes ago", {event(-50 * M, 2 * DAY_MS)}, "ok"},
        // Taken without sign: an end five hours before the start passes the length rules.
        {"end before start", {event(2 * DAY_MS + 5 * HOUR_MS, 2 * DAY_MS)}, "ok"},
    };
    for (const Case& c : cases)
    {
        ChallengeData record;
        // The name is set so that the name rule, which comes first, cannot hide the rule under
        // test.
        record.Name = "Cup";
        record.Events = c.events;
        const BackendReply reply = mChallenges->ValidateChallenge(record);
        EXPECT_EQ(reply.Message(), c.message) << c.name;
        EXPECT_EQ(reply.Success(), c.message == "ok") << c.name;
    }
    ChallengeData unnamed;
    // This record has no races either, yet the message is about the name, which shows that the
    // name is checked before the races.
    EXPECT_EQ(mChallenges->ValidateChallenge(unnamed).Message(), "Name must not be empty");
}

TEST_F(ChallengesControllerTest, PublishingSendsEveryRaceWithItsEvent)
{
    auto record = mChallenges->CreateNewChallenge();
    // A new competition takes its creator from the current player, so the test does not set one.
    EXPECT_EQ(record->CreatorUserId, Player().PlayerId.value());
    record->Name = "Cup";
    record->Description = "Ski & fun, 100%";
    record->Admission = ChallengeAdmissionType::RegisterByCode;
    // Two events with two races and one race, so that positions, race counts and the overall dates
    // all come out different and a mix-up would show.
    ChallengeEvent combination;
    combination.Start = At(HOUR_MS);
    combination.End = At(3 * DAY_MS);
    combination.Weather = WeatherType::Snow;
    combination.ShowWeather = true;
    combination.AddRaceEntry("", "t1", "One", TrackRaceType::Downhill, 0, 0);
    combination.AddRaceEntry("", "t2", "Two", TrackRaceType::SuperG, 0, 0);
    ChallengeEvent single;
    single.Start = At(DAY_MS);
    single.End = At(5 * DAY_MS);
    single.AddRaceEntry("", "t3", "Three", TrackRaceType::Slalom, 0, 0);
    // The list holds copies, so later changes to the two local events would not reach the record.
    record->Events = {combination, single};
    mRig.Server.Reply("challenge_create", true, R"({"id":"n1","code":"abc123"})");
    LogCapture log;
    const BackendReply reply = Await(mChallenges->PublishChallenge(record));
    EXPECT_EQ(reply.Message(), R"({"id":"n1","code":"abc123"})");
    const Json sent = Json::parse(mRig.Server.LastPayload("challenge_create"));
    // The text is URL-encoded, the reverse of what the summary parser does: a space becomes "+",
    // "&" becomes "%26", "," becomes "%2C" and "%" becomes "%25".
    EXPECT_EQ(sent["description"], "Ski+%26+fun%2C+100%25");
    EXPECT_EQ(sent["accepttype"], "1");
    EXPECT_EQ(sent["platform"], "0");
    // The overall dates are derived from the events: the earliest start, one hour ahead from the
    // first, and the latest end, five days ahead from the second.
    EXPECT_EQ(sent["startdate"], std::to_string(NowMs() + HOUR_MS));
    EXPECT_EQ(sent["enddate"], std::to_string(NowMs() + 5 * DAY_MS));
    // Events are not sent as such. The races form one flat array in which eventid is the event's
    // position and racecount the number of races in that event, giving 2, 2 and 1.
    ASSERT_EQ(sent["races"].size(), 3u);
    EXPECT_EQ(sent["races"][0]["eventid"], "0");
    EXPECT_EQ(sent["races"][1]["eventid"], "0");
    EXPECT_EQ(sent["races"][1]["racecount"], "2");
    EXPECT_EQ(sent["races"][1]["weather"], "1");
    EXPECT_EQ(sent["races"][2]["eventid"], "1");
    EXPECT_EQ(sent["races"][2]["racecount"], "1");
    EXPECT_EQ(sent["races"][2]["showweather"], "0");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "create challenge params: {"));
    // The loading state must be cleared again once publishing has ended.
    EXPECT_FALSE(mRig.State().LoadingState->IsLoading());
}

TEST_F(ChallengesControllerTest, CreationCheck)
{
    // An empty reply means that the controller has to answer by itself without calling the server;
    // the loop checks this with the call count.
    struct Case
    {
        const char* name;
        bool guest;
        bool confirmed;
        std::optional<std::pair<bool, std::string>> reply;
        std::pair<bool, std::string> answer;
    };
    // One open competition is enough to refuse, while none, or an empty array, allows creation.
    // The server's own text is passed on in both cases, and also when the call is refused; a reply
    // that cannot be read gets a message from the controller instead.
    const std::vector<Case> cases = {
        {"guest", true, true, std::nullopt, {false, "Guests are not allowed to create challenges."}},
        {"unconfirmed", false, false, std::nullopt, {false, "Please confirm your account to create challenges."}},
        {"none open", false, true, std::make_pair(true, std::string(R"([{"openchallenges":"0"}])")),
         {true, R"([{"openchallenges":"0"}])"}},
        {"one open", false, true, std::make_pair(true, std::string(R"([{"openchallenges":"1"}])")),
         {false, R"([{"openchallenges":"1"}])"}},
        {"empty answer", false, true, std::make_pair(true, std::string("[]")), {true, "[]"}},
        {"unreadable answer", false, true, std::make_pair(true, std::string("{")),
         {false, "could not read the server's reply"}},
        {"refused", false, true, std::make_pair(false, std::string("no session")), {false, "no session"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A guest is recognised by the name "Guest". The guest case is marked as confirmed, so the
        // refusal cannot come from the confirmation check.
        Player().Name = c.guest ? "Guest" : "anna";
        Player().IsConfirmed = c.confirmed;
        // The server's count runs on across the cases, so the difference is compared and not the
        // total.
        const int before = mRig.Server.RpcCount("challenge_createcheck");
        if (c.reply)
        {
            mRig.Server.Reply("challenge_createcheck", c.reply->first, c.reply->second);
        }
        // Answers are collected in a list and not in a flag, and one more frame runs after the
        // first arrives, so a callback made twice is noticed.
        std::vector<std::pair<bool, std::string>> calls;
        mChallenges->CheckIfChallengeCreationIsAllowed([&](bool ok, const std::string& text) { calls.emplace_back(ok, text); });
        mRig.PumpUntil([&] { return !calls.empty(); }, 10);
        mRig.Frame();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.answer);
        EXPECT_EQ(mRig.Server.RpcCount("challenge_createcheck") - before, c.reply ? 1 : 0);
    }
    EXPECT_EQ(mRig.Server.LastPayload("challenge_createcheck"), "{ }");
}

TEST_F(ChallengesControllerTest, JoinRequestsWithAndWithoutCode)
{
    // As in the creation check, an empty reply stands for a case that must be settled before any
    // request goes out.
    struct Case
    {
        const char* name;
        std::string code;
        std::optional<std::pair<bool, std::string>> reply;
        EJoinRequestResult result;
        std::string message;
    };
    // The same reply means different things with and without a code. "1" is CodeAccepted with a
    // code and RequestSent without; a refused call is CodeInvalid with a code and Error without. A
    // code of five characters is turned down by its length alone.
    const std::vector<Case> cases = {
        {"five characters", "AB12C", std::nullopt, EJoinRequestResult::CodeInvalid, "Code is not 6 digits"},
        {"request", "", std::make_pair(true, std::string("1")), EJoinRequestResult::RequestSent, "1"},
        {"code", "AB12CD", std::make_pair(true, std::string("1")), EJoinRequestResult::CodeAccepted, "1"},
        {"wrong code", "AB12CD", std::make_pair(true, std::string(R"({"result":"incorrect code"})")),
         EJoinRequestResult::CodeInvalid, R"({"result":"incorrect code"})"},
        {"request sent", "", std::make_pair(true, std::string(R"({"result":"request sent"})")),
         EJoinRequestResult::RequestSent, R"({"result":"request sent"})"},
        {"refused with code", "AB12CD", std::make_pair(false, std::string("Not found")), EJoinRequestResult::CodeInvalid,
         "Not found"},
        {"refused", "", std::make_pair(false, std::string("Not found")), EJoinRequestResult::Error, "Not found"},
        {"unreadable", "", std::make_pair(true, std::string("yes")), EJoinRequestResult::Error,
         "could not read the server's reply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.reply)
        {
            mRig.Server.Reply("challenge_participate", c.reply->first, c.reply->second);
        }
        std::vector<std::pair<EJoinRequestResult, std::string>> calls;
        mChallenges->RequestParticipation("c1", c.code,
                                          [&](EJoinRequestResult result, const std::string& text) { calls.emplace_back(result, text); });
        mRig.PumpUntil([&] { return !calls.empty(); }, 10);
        mRig.Frame();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, c.result);
        EXPECT_EQ(calls[0].second, c.message);
        if (c.reply)
        {
            const Json sent = Json::parse(mRig.Server.LastPayload("challenge_participate"));
            // The code goes out in lower case, so "AB12CD" is sent as "ab12cd" and the player may
            // type either.
            EXPECT_EQ(sent["code"], AppConfig::ToLower(c.code));
            EXPECT_EQ(sent["challengeid"], "c1");
        }
    }
    // Eight cases ran, and the one with five characters sent nothing.
    EXPECT_EQ(mRig.Server.RpcCount("challenge_participate"), 7);

    Player().Name = "Guest";
    std::vector<EJoinRequestResult> guest;
    mChallenges->RequestParticipation("c1", "", [&](EJoinRequestResult result, const std::string&) { guest.push_back(result); });
    // No frame is run before this line, so the guest's refusal must arrive during the call itself.
    ASSERT_EQ(guest.size(), 1u);
    EXPECT_EQ(guest[0], EJoinRequestResult::Error);
}

TEST_F(ChallengesControllerTest, OperationsThisClientDoesNotCarryOut)
{
    std::vector<std::pair<bool, std::string>> deleted;
    mChallenges->DeleteChallenge("c1", [&](bool ok, const std::string& text) { deleted.emplace_back(ok, text); });
    // The refusal arrives before DeleteChallenge returns, whereas SetChallengeDevOptions below
    // answers a frame later. Callers that depend on the order must not treat the two alike.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], std::make_pair(false, std::string("operation not allowed")));

    std::vector<std::pair<bool, std::string>> options;
    mChallenges->SetChallengeDevOptions(std::make_shared<ChallengeData>(),
                                        [&](bool ok, const std::string& text) { options.emplace_back(ok, text); });
    EXPECT_TRUE(options.empty()) << "answers at the end of the frame";
    // The callback refers to the local list, so the frame that delivers the answer has to run
    // while the list still exists.
    mRig.Frame();
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0], std::make_pair(false, std::string("operation not allowed")));

    EXPECT_EQ(Await(mChallenges->InitiateRewardsDistribution("c1")).Message(), "not supported");
    EXPECT_EQ(mRig.Server.Calls.size(), 1u) << "nothing but Init reached the backend";
}

} // namespace
} // namespace korveld
