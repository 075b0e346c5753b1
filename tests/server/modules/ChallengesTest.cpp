// Competition, collection and tutorial RPCs over HTTP against a seeded server.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

constexpr std::int64_t HOUR_MS = 3600 * 1000;
// The product is computed in 64 bits because HOUR_MS already has that width. This matters further
// down: 30 * DAY_MS is 2,592,000,000, more than a 32-bit int can hold.
constexpr std::int64_t DAY_MS = 24 * HOUR_MS;

// Plays competitions through from creation and joining to racing and rewards, all against one
// server process. Competitions, runs and the clock are shared between the tests, so a test that
// moves the clock has to move it back, and the closing of the seeded cup has to come last.
class ChallengesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    static GameClient Client() { return GameClient(*sServer); }

    /// The server's clock (test mode may have moved it).
    static std::int64_t NowMs() { return sServer->TestControl("clock", {{"advance_ms", 0}}).Json.value("now_ms", 0ll); }

    // Builds one race entry the way the RPC takes it, with numbers sent as strings and times in
    // milliseconds. Races with the same eventId form one event, and count is the number of races
    // that event announces.
    static Json Race(const std::string& track, int eventId, int count, std::int64_t start, std::int64_t end,
                     int weather = 0)
    {
        return {{"trackid", track},
                {"eventid", std::to_string(eventId)},
                {"racecount", std::to_string(count)},
                {"weather", std::to_string(weather)},
                {"showweather", "1"},
                {"starttime", std::to_string(start)},
                {"endtime", std::to_string(end)}};
    }

    // Wraps races into a creation payload. Both competition dates are sent as "0", so the refusals
    // about its length and end rest on the times of the races. The description is form-encoded and
    // stands for "Ski day!".
    static Json Competition(const std::string& name, int accept, const Json& races)
    {
        return {{"accepttype", std::to_string(accept)}, {"flags", "0"},       {"name", name},
                {"description", "Ski+day%21"},          {"showweather", "1"}, {"startdate", "0"},
                {"enddate", "0"},                       {"platform", "0"},    {"races", races}};
    }

    // Asks for the first 100 entries of one filter; closed set to 1 asks for finished competitions
    // instead of open ones.
    static Json List(int filter, int closed = 0)
    {
        return {{"filter", std::to_string(filter)}, {"closed", std::to_string(closed)}, {"offset", "0"}, {"count", "100"}};
    }

    // Keeps the order of the answer, so comparing the result with an array checks the order as
    // well. An entry without an id becomes an empty string and makes the comparison fail, instead
    // of throwing.
    static Json Ids(const RpcAnswer& answer)
    {
        Json ids = Json::array();
        for (const Json& entry : answer.Json)
        {
            ids.push_back(entry.value("id", ""));
        }
        return ids;
    }

    static inline ServerProcess* sServer = nullptr;
};

// Has to run before FinishedCompetitionsHandOutRewards, which closes the opening cup: the open
// list would lose it and the closed list would no longer be empty. GoogleTest runs tests in the
// order of definition unless shuffling is switched on.
TEST_F(ChallengesTest, SeededListsAndSummaries)
{
    const Player player = Client().Register("browser");
    EXPECT_EQ(Ids(Client().Call(player, "challenge_getlist", List(0))), Json::array({GameClient::OPENING_CUP}));
    EXPECT_EQ(Ids(Client().Call(player, "challenge_getlist", List(6))), Json::array({GameClient::SAMPLE_CLASSICS}));
    EXPECT_EQ(Ids(Client().Call(player, "challenge_getlist", List(5))), Json::array({GameClient::FIRST_TURNS}));
    EXPECT_EQ(Client().Call(player, "challenge_getlist", List(0, 1)).Payload, "[]");
    // An unknown filter is refused and does not count as a filter without matches, which would
    // answer "[]" as the line above does.
    EXPECT_EQ(Client().Call(player, "challenge_getlist", List(9)).Status, 400);

    RpcAnswer summaries =
        Client().Call(player, "challenge_getlistdata", {{"ids", {GameClient::OPENING_CUP, GameClient::SAMPLE_CLASSICS}}});
    // The summaries are read by position below, so they have to come back in the order in which
    // the ids were asked for.
    ASSERT_EQ(summaries.Json.size(), 2u);
    const Json& cup = summaries.Json[0];
    EXPECT_EQ(cup["name"], "Korveld Opening Cup");
    EXPECT_EQ(cup["flags"], "3");
    EXPECT_EQ(cup["accepttype"], "0");
    // A seeded competition belongs to no player, so the creator's id is empty.
    EXPECT_EQ(cup["playerid"], "");
    // The description travels form-encoded.
    EXPECT_NE(cup["description"].get<std::string>().find("Two+races"), std::string::npos);
    const std::int64_t now = NowMs();
    EXPECT_LT(std::stoll(cup["startdate"].get<std::string>()), now);
    // The cup must end more than 20 days from now, yet within the 30 days by which
    // FinishedCompetitionsHandOutRewards moves the clock. Seeding a longer cup would break that
    // test.
    EXPECT_GT(std::stoll(cup["enddate"].get<std::string>()), now + 20 * DAY_MS);
    // The code is left out for a player who did not create the competition; CreationRulesAndCost
    // checks that the creator does get it.
    EXPECT_FALSE(cup.contains("code"));

    RpcAnswer details = Client().Call(player, "challenge_getalldetails", {{"challengeid", GameClient::SAMPLE_CLASSICS}});
    ASSERT_TRUE(details.Ok()) << details.Message;
    ASSERT_EQ(details.Json["races"].size(), 2u);
    const Json& race = details.Json["races"][0];
    EXPECT_EQ(race["trackid"], GameClient::SAMPLE_DOWNHILL);
    EXPECT_EQ(race["eventid"], "0");
    EXPECT_EQ(race["name"], "Sample Downhill");
    // Collections carry their level times in the date fields: level 3 is faster than level 2.
    const int level2 = std::stoi(race["datetimestart"].get<std::string>());
    const int level3 = std::stoi(race["datetimeend"].get<std::string>());
    EXPECT_GT(level2, level3);
    EXPECT_GT(level3, 10000);
    EXPECT_EQ(details.Json["rewards"].size(), 2u);
    // Compares with an array, so a null in place of the empty list would fail.
    EXPECT_EQ(details.Json["absrank"], Json::array());
}

TEST_F(ChallengesTest, CreationRulesAndCost)
{
    const Player creator = Client().Register("creator");
    const std::int64_t now = NowMs();
    // Runs from one hour to three days ahead and so keeps the time rules tested below. Json::array
    // is spelled out because nlohmann::json can take braces around a single Json value as a copy
    // of that value and not as a list of one.
    const Json oneRace = Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + HOUR_MS, now + 3 * DAY_MS)});
    // This call and the next send a competition that is valid in itself, so the refusal can come
    // only from the kind of account.
    EXPECT_EQ(Client().Call(Client().Register("unconfirmedcreator", false), "challenge_create",
                            Competition("Nope", 0, oneRace)).Message,
              "Please confirm your account to create challenges.");
    EXPECT_EQ(Client().Call(Client().Guest(), "challenge_create", Competition("Nope", 0, oneRace)).Message,
              "Guests are not allowed to create challenges.");

    struct Case
    {
        const char* What;
        Json Payload;
        std::string Message;
    };
    Json official = Competition("Official", 0, oneRace);
    // The same flags value that the seeded opening cup carries.
    official["flags"] = "3";
    // Some entries break several rules, so the expected text also pins the order of the checks.
    // "Soon" ends after 59 minutes: it also lasts less than an hour and ends within a day, yet the
    // race's end date must be reported first. "Short" lasts 60000 ms, one minute, and its length
    // is reported before the competition's early end.
    const Case refusals[] = {
        {"no races", Competition("Empty", 0, Json::array()), "Competition must have at least one race"},
        {"ends too soon",
         Competition("Soon", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now, now + 59 * 60 * 1000)})),
         "Race end date must be at least one hour from now"},
        {"starts long ago",
         Competition("Past", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now - 2 * HOUR_MS, now + 3 * DAY_MS)})),
         "Race start date must not be more than one hour in the past"},
        {"too short",
         Competition("Short", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + 2 * HOUR_MS, now + 2 * HOUR_MS + 60000)})),
         "Race must last at least one hour"},
        {"too long",
         Competition("Long", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + HOUR_MS, now + 32 * DAY_MS)})),
         "A Race must not last longer than a month"},
        {"whole too long",
         Competition("Season", 0,
                     {Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + 2 * DAY_MS, now + 5 * DAY_MS),
                      Race(GameClient::SAMPLE_SUPERG, 1, 1, now + 200 * DAY_MS, now + 203 * DAY_MS)}),
         "A Competition must not last longer than 200 days"},
        {"ends within a day",
         Competition("Day", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + 30 * 60 * 1000, now + 23 * HOUR_MS)})),
         "Competition must end at least one day from now"},
        {"course twice",
         Competition("Twice", 0,
                     {Race(GameClient::SAMPLE_DOWNHILL, 0, 1, now + HOUR_MS, now + 3 * DAY_MS),
                      Race(GameClient::SAMPLE_DOWNHILL, 1, 1, now + HOUR_MS, now + 3 * DAY_MS)}),
         "each course may be raced in one event only"},
        {"gap in events",
         Competition("Gap", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 1, 1, now + HOUR_MS, now + 3 * DAY_MS)})),
         "event ids must run from 0 without gaps"},
        {"combination short of a race",
         Competition("Combi", 0, Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 2, now + HOUR_MS, now + 3 * DAY_MS)})),
         "event 0 announces 2 races"},
        {"official by a player", official, "only community competitions can be created"},
    };
    // The spans lie close to their limits. "Long" runs from hour 1 to day 32, which is 31 days and
    // 23 hours. "Season" has two races of three days each, but reaches from day 2 to day 203, so
    // 201 days in all. "Day" lasts 22.5 hours, long enough for a race, but ends an hour before the
    // one-day minimum.
    for (const Case& c : refusals)
    {
        EXPECT_EQ(Client().Call(creator, "challenge_create", c.Payload).Message, c.Message) << c.What;
    }
    EXPECT_EQ(Client().Inventory(creator)[23], 3) << "refused creations cost nothing";

    // A combination event whose end lies before its start passes: the span is taken without its sign.
    const Json combination = Json::array({Race(GameClient::SAMPLE_DOWNHILL, 0, 2, now + 3 * DAY_MS, now + 2 * DAY_MS),
                                          Race(GameClient::SAMPLE_SUPERG, 0, 2, now + 3 * DAY_MS, now + 2 * DAY_MS)});
    // Both races start on day 3 and end on day 2. Without its sign the span is one day, which
    // satisfies the one-hour minimum. The two entries share event 0 and so fulfil the count of 2
    // that each of them announces.
    RpcAnswer created = Client().Call(creator, "challenge_create", Competition("Combination Cup", 2, combination));
    ASSERT_TRUE(created.Ok()) << created.Message;
    const std::string id = created.Json["id"];
    EXPECT_EQ(Client().Inventory(creator)[23], 2) << "a creation point is spent";
    EXPECT_EQ(Client().CallText(creator, "challenge_createcheck", "{ }").Json[0]["openchallenges"], "1");
    // The payload is valid and two creation points are left, so the open competition is the only
    // reason for the refusal.
    EXPECT_EQ(Client().Call(creator, "challenge_create", Competition("Second", 0, oneRace)).Message,
              "You can only have one active competition at a time.");

    RpcAnswer summary = Client().Call(creator, "challenge_getlistdata", {{"ids", {id}}});
    ASSERT_EQ(summary.Json.size(), 1u);
    // Stored decoded, sent encoded the way the game encodes ("!" stays as it is).
    EXPECT_EQ(summary.Json[0]["description"], "Ski+day!");
    EXPECT_EQ(summary.Json[0]["playerid"], creator.Id);
    EXPECT_EQ(summary.Json[0]["confirmed"], "1");
    // The creator sees the code the game derives from the id.
    EXPECT_EQ(summary.Json[0]["code"], created.Json["code"]);
    // Takes the six characters after the first one and puts them in upper case: an id starting
    // with "0a1b2c3d" gives "A1B2C3".
    std::string derived = id.substr(1, 6);
    for (char& c : derived)
    {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF, and a plain char may be negative.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(created.Json["code"], derived);
    RpcAnswer details = Client().Call(creator, "challenge_getalldetails", {{"challengeid", id}});
    ASSERT_EQ(details.Json["races"].size(), 2u);
    EXPECT_EQ(details.Json["races"][0]["eventid"], details.Json["races"][1]["eventid"]);
    // The dates were sent the wrong way round, so the server must have put them in order when it
    // stored the race.
    EXPECT_LT(std::stoll(details.Json["races"][0]["datetimestart"].get<std::string>()),
              std::stoll(details.Json["races"][0]["datetimeend"].get<std::string>()));
    // Accept type 2 places the competition under filter 3 and keeps it out of filter 2. It is
    // searched for, not compared with a whole list, so entries from other tests do no harm.
    const Json privateIds = Ids(Client().Call(creator, "challenge_getlist", List(3)));
    EXPECT_NE(std::find(privateIds.begin(), privateIds.end(), Json(id)), privateIds.end());
    const Json publicIds = Ids(Client().Call(creator, "challenge_getlist", List(2)));
    EXPECT_EQ(std::find(publicIds.begin(), publicIds.end(), Json(id)), publicIds.end());
}

TEST_F(ChallengesTest, JoiningWithCodesAndRequests)
{
    // The host is a new account because a player may have only one active competition, and the
    // creator of the previous test still has one open.
    const Player creator = Client().Register("hostskier");
    const Player joiner = Client().Register("joiner");
    const Player coder = Client().Register("coder");
    const Player stranger = Client().Register("stranger");
    const std::int64_t now = NowMs();
    RpcAnswer created = Client().Call(creator, "challenge_create",
                                      Competition("Private Cup", 2, Json::array({Race(GameClient::SAMPLE_SUPERG, 0, 1, now + HOUR_MS,
                                                                          now + 5 * DAY_MS, 0)})));
    ASSERT_TRUE(created.Ok()) << created.Message;
    const std::string id = created.Json["id"];
    std::string code = created.Json["code"];
    // Codes are handed out in upper case. Lowering this one lets the join further down show that
    // case is ignored.
    for (char& c : code)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    // Without a code: a join request the creator answers.
    RpcAnswer request = Client().Call(joiner, "challenge_participate", {{"code", ""}, {"challengeid", id}});
    ASSERT_TRUE(request.Ok()) << request.Message;
    EXPECT_EQ(request.Json["result"], "request sent");
    Json notes = Client().Notifications(creator);
    // The host is new and has no other messages, so the request must be the single entry. The
    // checks below read it by index and need it to exist.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["code"], 201);
    EXPECT_EQ(notes[0]["sender_id"], joiner.Id);
    // The content is a string that itself holds JSON, so it has to be parsed a second time.
    const Json content = Json::parse(notes[0]["content"].get<std::string>());
    EXPECT_EQ(content["challengeId"], id);
    EXPECT_EQ(content["senderHandle"], "joiner");

    // Made while the joiner's request is still open, so that only the missing ownership can
    // explain the refusal.
    EXPECT_EQ(Client().Call(stranger, "challenge_confirm", {{"challengeid", id}, {"playerid", joiner.Id}, {"confirm", "1"}})
                  .Message,
              "competition not owned by player");
    // Here the owner is asking, but the stranger never sent a request, so there is nothing to
    // confirm.
    EXPECT_EQ(Client().Call(creator, "challenge_confirm",
                            {{"challengeid", id}, {"playerid", stranger.Id}, {"confirm", "1"}})
                  .Status,
              404);
    ASSERT_TRUE(
        Client().Call(creator, "challenge_confirm", {{"challengeid", id}, {"playerid", joiner.Id}, {"confirm", "1"}}).Ok());
    Json joinerNotes = Client().Notifications(joiner);
    ASSERT_EQ(joinerNotes.size(), 1u);
    EXPECT_EQ(joinerNotes[0]["code"], 202);
    // The joiner asks for this summary, and the flag answers for the player who asks.
    EXPECT_EQ(Client().Call(joiner, "challenge_getlistdata", {{"ids", {id}}}).Json[0]["confirmed"], "1");

    // With the code (sent in lower case) a player is admitted at once; a wrong code is answered as such.
    EXPECT_EQ(Client().Call(coder, "challenge_participate", {{"code", "zzzzzz"}, {"challengeid", id}}).Json["result"],
              "incorrect code");
    RpcAnswer admitted = Client().Call(coder, "challenge_participate", {{"code", code}, {"challengeid", id}});
    // Admission answers with a bare 1, whereas a pending request answers with an object that has a
    // result member.
    EXPECT_EQ(admitted.Payload, "1");
    // Only admitted players race for it.
    EXPECT_EQ(Client()
                  .Call(stranger, "ranking_update",
                        {{"trackid", GameClient::SAMPLE_SUPERG}, {"challengeid", id}, {"time", "70000"}, {"weather", "0"},
                         {"replay", "eA=="}, {"country", ""}})
                  .Message,
              "not admitted to the competition");
    // A public competition admits everyone.
    EXPECT_EQ(Client().Call(stranger, "challenge_participate", {{"code", ""}, {"challengeid", GameClient::OPENING_CUP}})
                  .Payload,
              "1");
    EXPECT_EQ(Client().Call(Client().Guest(), "challenge_participate", {{"code", ""}, {"challengeid", id}}).Message,
              "You can not join as a guest player.");
}

TEST_F(ChallengesTest, CollectionLevelsGrantRewards)
{
    const Player player = Client().Register("collector");
    RpcAnswer details = Client().Call(player, "challenge_getalldetails", {{"challengeid", GameClient::SAMPLE_CLASSICS}});
    ASSERT_EQ(details.Json["races"].size(), 2u);
    // Taken before the first run, so that the reward can be told apart from the creation points a
    // new player starts with.
    const auto inventoryBefore = Client().Inventory(player);
    // Below the level-3 time on both courses: both level rewards.
    for (const Json& race : details.Json["races"])
    {
        // The end date field holds the level-3 time, the faster of the two. Going 100 below it
        // beats both levels on the course.
        const int level3 = std::stoi(race["datetimeend"].get<std::string>());
        // Course and weather are passed back as the details gave them, so the run counts for the
        // ranking the collection looks at.
        RpcAnswer run = Client().Call(player, "ranking_update",
                                      {{"trackid", race["trackid"]}, {"challengeid", GameClient::SAMPLE_CLASSICS},
                                       {"time", std::to_string(level3 - 100)}, {"weather", race["weather"]},
                                       {"replay", "Y29sbGVjdA=="}, {"country", "CH"}});
        ASSERT_TRUE(run.Ok()) << run.Message;
    }
    auto inventory = Client().Inventory(player);
    // One of the two rewards is a creation point, added to the starting stock; the other is item
    // 5, which the player did not own before.
    EXPECT_EQ(inventory[23], inventoryBefore.at(23) + 1);
    EXPECT_EQ(inventory[5], 1);
    int received = 0;
    for (const Json& note : Client().Notifications(player))
    {
        // Counts only messages with code 205, one for each item handed out, so messages of other
        // kinds do not disturb the total.
        received += note["code"] == 205 ? 1 : 0;
    }
    EXPECT_EQ(received, 2);
    // The player's times come back with the details, for the levels the page shows.
    RpcAnswer after = Client().Call(player, "challenge_getalldetails", {{"challengeid", GameClient::SAMPLE_CLASSICS}});
    EXPECT_EQ(after.Json["rankings"].size(), 2u);
    EXPECT_EQ(after.Json["rankings"][0]["rankingvalue"], "1");
    // Racing again does not hand the rewards out twice.
    const Json& race = details.Json["races"][0];
    // A time of 1000 is far below the earlier one, since level-3 times lie above 10000. Even a
    // clear improvement must therefore leave the reward count alone.
    Client().Call(player, "ranking_update",
                  {{"trackid", race["trackid"]}, {"challengeid", GameClient::SAMPLE_CLASSICS}, {"time", "1000"},
                   {"weather", "0"}, {"replay", "YWdhaW4="}, {"country", "CH"}});
    EXPECT_EQ(Client().Inventory(player)[5], 1);
}

TEST_F(ChallengesTest, FinishedCompetitionsHandOutRewards)
{
    // Not const, because Relogin replaces the session token in it.
    Player winner = Client().Register("cupwinner");
    // The cup has two courses, and the winner needs a run on each, with the weather that belongs
    // to that race.
    ASSERT_TRUE(Client()
                    .Call(winner, "ranking_update",
                          {{"trackid", GameClient::SAMPLE_DOWNHILL}, {"challengeid", GameClient::OPENING_CUP},
                           {"time", "50000"}, {"weather", "0"}, {"replay", "d2lu"}, {"country", "AT"}})
                    .Ok());
    ASSERT_TRUE(Client()
                    .Call(winner, "ranking_update",
                          {{"trackid", GameClient::SAMPLE_SUPERG}, {"challengeid", GameClient::OPENING_CUP},
                           {"time", "50000"}, {"weather", "1"}, {"replay", "d2lu"}, {"country", "AT"}})
                    .Ok());
    RpcAnswer details = Client().Call(winner, "challenge_getalldetails", {{"challengeid", GameClient::OPENING_CUP}});
    // One row is expected, so no other test may record a run for the opening cup. The stranger in
    // JoiningWithCodesAndRequests joins it but does not race there.
    ASSERT_EQ(details.Json["absrank"].size(), 1u);
    EXPECT_EQ(details.Json["absrank"][0]["rankingvalue"], "1");
    // The total covers both events, in which the winner is the only starter.
    EXPECT_EQ(details.Json["absrank"][0]["points"], "200");
    EXPECT_EQ(details.Json["eventranking"].size(), 2u);

    // Past the cup's end the next list request closes it: place and participation rewards, and the points told.
    // (Sessions do not last a month: the player logs in again on either side of the jump.)
    sServer->TestControl("clock", {{"advance_ms", 30 * DAY_MS}});
    Client().Relogin(winner);
    RpcAnswer closed = Client().Call(winner, "challenge_getlist", List(0, 1));
    // The clock goes back before the answer is checked. ASSERT_TRUE leaves the test on failure,
    // and a reset placed after it would be skipped, leaving the shared server a month ahead.
    sServer->TestControl("clock", {{"advance_ms", -30 * DAY_MS}});
    Client().Relogin(winner);
    ASSERT_TRUE(closed.Ok()) << closed.Message;
    EXPECT_EQ(Ids(closed), Json::array({GameClient::OPENING_CUP}));
    auto inventory = Client().Inventory(winner);
    EXPECT_EQ(inventory[4], 1) << "top three";
    bool toldPoints = false;
    for (const Json& note : Client().Notifications(winner))
    {
        toldPoints = toldPoints || note["code"] == 204;
    }
    EXPECT_TRUE(toldPoints);
    // The clock is back before the cup's end at this point, so the finished status must have been
    // stored when the cup was closed and is not worked out anew from the dates.
    EXPECT_EQ(Client().Call(winner, "challenge_getlistdata", {{"ids", {GameClient::OPENING_CUP}}}).Json[0]["status"], "1");
}

} // namespace
} // namespace korveld::test
