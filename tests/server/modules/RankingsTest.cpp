// Ranking and replay RPCs over HTTP against a seeded server.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// The tests share one server process, started before the first and stopped after the last, so
// players, courses and runs of one test are still there in the next. Tests therefore register
// player names of their own. Those that need an empty ranking publish a course of their own, while
// the trainer and competition tests work on the seeded courses.
class RankingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sServer = new ServerProcess(); }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    // A fatal failure here skips the test body, so a server that did not start is reported with
    // its log instead of as a row of failed calls.
    void SetUp() override { ASSERT_TRUE(sServer->IsRunning()) << sServer->Log(); }

    // Each call goes through a new client. What identifies the caller travels in the Player, so a
    // player registered through one client can be used with another.
    static GameClient Client() { return GameClient(*sServer); }

    /// A course of its own per test, so rankings start empty.
    static std::string PublishedCourse(const Player& owner)
    {
        // The empty trackid asks for a new course. It has to be published before use, because
        // ranking_update refuses runs on an unpublished one.
        RpcAnswer saved = Client().Call(owner, "track_update",
                                        {{"trackid", ""}, {"areaid", "0"}, {"userid", owner.Id}, {"racetype", "0"},
                                         {"name", "Ranked " + owner.Name}, {"version", "1"}, {"flags", "1"},
                                         {"data", GameClient::TestCourse()}});
        const std::string id = saved.Json.value("id", "");
        Client().Call(owner, "track_publish", {{"trackid", id}});
        return id;
    }

    // The defaults describe an open run: no competition and weather 0, the same ranking that Key
    // selects. Numbers are sent as text, and the replay has to be Base64. The answer is returned
    // unchecked so that tests can also look at refusals.
    static RpcAnswer Upload(const Player& player, const std::string& track, int timeMs, const std::string& replay,
                            const std::string& challenge = GameClient::NIL_ID, int weather = 0)
    {
        return Client().Call(player, "ranking_update",
                             {{"trackid", track}, {"challengeid", challenge}, {"time", std::to_string(timeMs)},
                              {"weather", std::to_string(weather)}, {"replay", replay}, {"country", "AT"},
                              {"appversion", "1"}});
    }

    // Course, competition, weather and season together select one ranking. The extra fields are
    // merged last and replace fields of the same name; callers use them for offset and count, a
    // playerid or a rank.
    static Json Key(const std::string& track, int season, const Json& extra = Json::object())
    {
        Json key = {{"trackid", track}, {"challengeid", GameClient::NIL_ID}, {"weather", "0"},
                    {"season", std::to_string(season)}};
        key.update(extra);
        return key;
    }

    static inline ServerProcess* sServer = nullptr;
};

// Two players upload four runs in a fixed order, and the later checks depend on it: 70000 (slow),
// 65000 (fast), 80000 (slow), 69000 (slow). The stored result is 65000 for fast and 69000 for
// slow.
TEST_F(RankingsTest, UploadsKeepTheBestRunAndRankByTime)
{
    const Player owner = Client().Register("rankowner");
    const Player fast = Client().Register("fastskier");
    const Player slow = Client().Register("slowskier");
    const std::string track = PublishedCourse(owner);

    // Each upload carries a different replay text, so the download further down can tell which run
    // was kept. The slow player ranks first here because nobody else has a run yet.
    RpcAnswer first = Upload(slow, track, 70000, "c2xvdzE=");
    ASSERT_TRUE(first.Ok()) << first.Message;
    EXPECT_EQ(first.Json["rank"], "1");
    EXPECT_EQ(first.Json["improved"], "1");
    // 65000 beats the stored 70000, so this run takes place 1 and moves the slow player to place
    // 2.
    EXPECT_EQ(Upload(fast, track, 65000, "ZmFzdDE=").Json["rank"], "1");
    // A slower run keeps the stored one; a faster one replaces it. Each upload counts as a race.
    RpcAnswer slower = Upload(slow, track, 80000, "c2xvdzI=");
    // 80000 is slower than the stored 70000. The answer reports the stored time and its place
    // behind 65000, not the values of the run just sent.
    EXPECT_EQ(slower.Json["improved"], "0");
    EXPECT_EQ(slower.Json["time"], "70000");
    EXPECT_EQ(slower.Json["rank"], "2");
    EXPECT_EQ(Upload(slow, track, 69000, "c2xvdzM=").Json["time"], "69000");
    // All four uploads count, although the ranking holds just two entries and one run was not
    // kept.
    EXPECT_EQ(Client().Call(fast, "track_getlistdata", {{"ids", {track}}}).Json[0]["racecount"], "4");

    // Open rankings are per season ("CurrentSeason" is 1).
    RpcAnswer page = Client().Call(fast, "ranking_getlist", Key(track, 1, {{"offset", "0"}, {"count", "50"}}));
    ASSERT_TRUE(page.Ok()) << page.Message;
    // One row per player, not per upload. The size is asserted because the checks below index both
    // rows.
    ASSERT_EQ(page.Json.size(), 2u);
    EXPECT_EQ(page.Json[0]["playerid"], fast.Id);
    EXPECT_EQ(page.Json[0]["username"], "fastskier");
    EXPECT_EQ(page.Json[0]["time"], "65000");
    EXPECT_EQ(page.Json[0]["country"], "AT");
    EXPECT_EQ(page.Json[0]["status"], "0");
    EXPECT_EQ(page.Json[1]["time"], "69000");
    // With two rows, offset 1 skips the leader and leaves one, even though 50 were asked for.
    EXPECT_EQ(Client().Call(fast, "ranking_getlist", Key(track, 1, {{"offset", "1"}, {"count", "50"}})).Json.size(), 1u);
    // The uploads landed in season 1, so season 0 of the same course is empty. An empty list is
    // the text [], unlike the single-run lookups below, which answer an empty payload.
    EXPECT_EQ(Client().Call(fast, "ranking_getlist", Key(track, 0, {{"offset", "0"}, {"count", "50"}})).Payload, "[]");

    // Downloads: a player's run, the run at a place, the next better run.
    RpcAnswer entry = Client().Call(fast, "ranking_getentry", Key(track, 1, {{"playerid", slow.Id}}));
    ASSERT_EQ(entry.Json.size(), 1u);
    // This is the replay sent with 69000, so the replay was replaced together with the time.
    EXPECT_EQ(entry.Json[0]["replay"], "c2xvdzM=");
    EXPECT_EQ(entry.Json[0]["time"], "69000");
    EXPECT_EQ(entry.Json[0]["playerid"], slow.Id);
    EXPECT_EQ(entry.Json[0]["username"], "slowskier");
    EXPECT_EQ(entry.Json[0]["season"], "1");
    // Places count as the lists show them: the leader is place 1.
    EXPECT_EQ(Client().Call(slow, "ranking_getbyrank", Key(track, 1, {{"rank", "1"}})).Json[0]["playerid"], fast.Id);
    EXPECT_EQ(Client().Call(slow, "ranking_getbyrank", Key(track, 1, {{"rank", "2"}})).Json[0]["playerid"], slow.Id);
    // Places start at 1 and two players are ranked, so both 0 and 5 lie outside the ranking and
    // answer an empty payload.
    EXPECT_EQ(Client().Call(slow, "ranking_getbyrank", Key(track, 1, {{"rank", "0"}})).Payload, "");
    EXPECT_EQ(Client().Call(slow, "ranking_getbyrank", Key(track, 1, {{"rank", "5"}})).Payload, "");
    // The reference is the named player's stored run: the next better one than 69000 is the 65000
    // of the fast player.
    EXPECT_EQ(Client().Call(slow, "ranking_getnextbest", Key(track, 1, {{"playerid", slow.Id}})).Json[0]["playerid"],
              fast.Id);
    // The leader has no next better run; a player without a run gets the slowest.
    EXPECT_EQ(Client().Call(fast, "ranking_getnextbest", Key(track, 1, {{"playerid", fast.Id}})).Payload, "");
    // The owner has published the course but never raced it, so the slowest stored run, 69000, is
    // the one to beat.
    EXPECT_EQ(Client().Call(owner, "ranking_getnextbest", Key(track, 1, {{"playerid", owner.Id}})).Json[0]["playerid"],
              slow.Id);
    // Asking for the run of a player who has none gives an empty payload, not an empty array.
    EXPECT_EQ(Client().Call(owner, "ranking_getentry", Key(track, 1, {{"playerid", owner.Id}})).Payload, "");
}

// Uploads nothing: the trainer's runs come with the seeded data. The same run has to be found
// under season 0 as well as under season 1.
TEST_F(RankingsTest, TrainerRunsAreSeasonZeroGhostsAndRankInTheOpenSeason)
{
    const Player player = Client().Register("trainee");
    const std::string trainer = Client().TrainerId();
    for (const char* track : {GameClient::SAMPLE_DOWNHILL, GameClient::SAMPLE_SUPERG})
    {
        RpcAnswer ghost = Client().Call(player, "ranking_getentry", Key(track, 0, {{"playerid", trainer}}));
        ASSERT_EQ(ghost.Json.size(), 1u) << track;
        EXPECT_EQ(ghost.Json[0]["username"], "Trainer");
        // Lower bounds, not exact values: a run of more than 10 seconds with more than 1000
        // characters of replay text passes.
        EXPECT_GT(std::stoi(ghost.Json[0]["time"].get<std::string>()), 10000);
        EXPECT_GT(ghost.Json[0]["replay"].get<std::string>().size(), 1000u);

        // The same run in the open ranking ("CurrentSeason" is 1): listed, and the next best for a new player.
        RpcAnswer open = Client().Call(player, "ranking_getentry", Key(track, 1, {{"playerid", trainer}}));
        ASSERT_EQ(open.Json.size(), 1u) << track;
        // Time and replay are compared with the season 0 answer, so the test holds whatever run is
        // seeded, as long as both seasons carry the same one.
        EXPECT_EQ(open.Json[0]["time"], ghost.Json[0]["time"]);
        EXPECT_EQ(open.Json[0]["replay"], ghost.Json[0]["replay"]);
        RpcAnswer next = Client().Call(player, "ranking_getnextbest", Key(track, 1, {{"playerid", player.Id}}));
        ASSERT_EQ(next.Json.size(), 1u) << track;
        // A player without a run gets the slowest one, so this holds while the trainer is last in
        // the open ranking. An open run uploaded to these courses by an earlier test and slower
        // than the trainer's would change the answer.
        EXPECT_EQ(next.Json[0]["playerid"], trainer);
    }
}

// The uploading player also owns the course, so none of the refusals in the table comes from using
// somebody else's course.
TEST_F(RankingsTest, UploadRefusals)
{
    const Player owner = Client().Register("refusalowner");
    const std::string track = PublishedCourse(owner);
    RpcAnswer draft = Client().Call(owner, "track_update",
                                    {{"trackid", ""}, {"areaid", "0"}, {"userid", owner.Id}, {"racetype", "0"},
                                     {"name", "Draft"}, {"data", GameClient::TestCourse()}});
    // Saved but not published; its id feeds the unpublished course case below.
    const std::string unpublished = draft.Json.value("id", "");
    struct Case
    {
        const char* What;
        Json Payload;
        int Status;
        std::string Message;
    };
    // The cases below change one field of this payload at a time, so the expected message can be
    // traced to that field. The last case builds its own payload instead.
    const Json base = {{"trackid", track}, {"challengeid", GameClient::NIL_ID}, {"time", "60000"},
                       {"weather", "0"},   {"replay", "cmVwbGF5"},             {"country", "AT"}};
    // Works on a copy of base, so a change made for one case does not leak into the next.
    auto with = [&](const Json& changes)
    {
        Json payload = base;
        payload.update(changes);
        return payload;
    };
    // 1200000 ms is 20 minutes and already out of range, as is 0. The text 6e4 would be 60000 as a
    // floating point number but is refused because it is not written as a whole number. The last
    // case sends nothing but the course, and time is the missing field that gets reported.
    const Case cases[] = {
        {"no finish time", with({{"time", "1200000"}}), 400, "field time is out of range"},
        {"zero time", with({{"time", "0"}}), 400, "field time is out of range"},
        {"bad number", with({{"time", "6e4"}}), 400, "field time must be a whole number"},
        {"weather", with({{"weather", "3"}}), 400, "field weather is out of range"},
        {"replay text", with({{"replay", "not base64!"}}), 400, "replay must be Base64 text"},
        {"country", with({{"country", "Austria"}}), 400, "field country is longer than 2 characters"},
        {"unknown course", with({{"trackid", "5a3f0c1e-0d0a-4c0e-8a01-0000000000ff"}}), 404, "track not found"},
        {"unpublished course", with({{"trackid", unpublished}}), 400, "Can not save replay, track not published"},
        {"missing field", Json({{"trackid", track}}), 400, "missing field time"},
    };
    for (const Case& c : cases)
    {
        RpcAnswer answer = Client().Call(owner, "ranking_update", c.Payload);
        // Status and message are both compared, because several cases share status 400 and differ
        // only in the text.
        EXPECT_EQ(answer.Status, c.Status) << c.What << ": " << answer.Message;
        EXPECT_EQ(answer.Message, c.Message) << c.What;
    }
    // The refused uploads left no run in the course's open ranking.
    EXPECT_EQ(Client().Call(owner, "ranking_getlist", Key(track, 1, {{"offset", "0"}, {"count", "50"}})).Payload, "[]");
    // The guest sends the unchanged base payload, so the 403 is about the kind of player and not
    // about a field.
    RpcAnswer guest = Client().Call(Client().Guest(), "ranking_update", base);
    EXPECT_EQ(guest.Status, 403);
    // CallText sends the text as it stands, which makes a payload possible that is not JSON.
    EXPECT_EQ(Client().CallText(owner, "ranking_update", "not json").Message, "payload must be a JSON object");
}

// The order matters: the refused reports come first, so the drift read afterwards shows whether
// they were counted. The faster upload comes last because it clears the result.
TEST_F(RankingsTest, DriftReportsFlagRuns)
{
    const Player owner = Client().Register("driftowner");
    const Player drifter = Client().Register("drifter");
    const std::string track = PublishedCourse(owner);
    ASSERT_TRUE(Upload(drifter, track, 61000, "ZHJpZnQ=").Ok());
    // The score is in hundredths of a metre, so 300 stands for 3 m. Each report is about the
    // drifter's run in the open ranking; just the reporter and the score vary.
    auto report = [&](const Player& reporter, int score)
    {
        return Client().Call(reporter, "ranking_score", Key(track, 1, {{"playerid", drifter.Id},
                                                                       {"score", std::to_string(score)}}));
    };
    // Registering with false gives a player whose account is not confirmed, and such a player may
    // not report.
    EXPECT_EQ(report(Client().Register("unconfirmedreporter", false), 500).Status, 403);
    // A report on one's own run is answered without an error but with result 0. Its 900 leaves no
    // trace in the drift of 300 expected below.
    EXPECT_EQ(report(drifter, 900).Json["result"], "0");
    EXPECT_EQ(report(owner, 1001).Status, 400);
    // Three newly registered players, reporter0 to reporter2, report the same value, so the flag
    // rests on reports from different players.
    for (int i = 0; i < 3; ++i)
    {
        RpcAnswer answer = report(Client().Register("reporter" + std::to_string(i)), 300);
        ASSERT_TRUE(answer.Ok()) << answer.Message;
    }
    RpcAnswer page = Client().Call(owner, "ranking_getlist", Key(track, 1, {{"offset", "0"}, {"count", "50"}}));
    ASSERT_EQ(page.Json.size(), 1u);
    // Three reports of 3 m: flagged, drift in hundredths.
    EXPECT_EQ(page.Json[0]["status"], "2");
    EXPECT_EQ(page.Json[0]["drift"], "300");
    // A new, faster run starts clean.
    ASSERT_TRUE(Upload(drifter, track, 60000, "Y2xlYW4=").Ok());
    // 60000 beats the stored 61000, so the run is replaced, and with it the reports made about the
    // old one.
    page = Client().Call(owner, "ranking_getlist", Key(track, 1, {{"offset", "0"}, {"count", "50"}}));
    EXPECT_EQ(page.Json[0]["status"], "0");
    EXPECT_EQ(page.Json[0]["drift"], "0");
}

// Three of the five uploads are accepted: both racers in event 0 and the second racer alone in
// event 1. The rankings below are worked out from these, so another accepted run in the cup would
// change the points.
TEST_F(RankingsTest, CompetitionRunsAndPoints)
{
    const Player first = Client().Register("cupracer1");
    const Player second = Client().Register("cupracer2");
    // Event 0 of the cup is the downhill in the sun, event 1 the super-G in snow.
    ASSERT_TRUE(Upload(first, GameClient::SAMPLE_DOWNHILL, 90000, "Y3VwMQ==", GameClient::OPENING_CUP).Ok());
    // 95000 is slower than the 90000 of the first racer, which makes this second place in event 0.
    ASSERT_TRUE(Upload(second, GameClient::SAMPLE_DOWNHILL, 95000, "Y3VwMg==", GameClient::OPENING_CUP).Ok());
    // The super-G does belong to the cup, but its event is held in weather 1 and this run says 0,
    // so the weather alone causes the refusal.
    RpcAnswer wrongWeather = Upload(first, GameClient::SAMPLE_SUPERG, 80000, "Y3VwMw==", GameClient::OPENING_CUP, 0);
    EXPECT_EQ(wrongWeather.Message, "the competition race is held in other weather");
    // The slalom is not one of the cup's races, and the course is what the answer names.
    RpcAnswer notInCup = Upload(first, GameClient::SAMPLE_SLALOM, 80000, "Y3VwNA==", GameClient::OPENING_CUP);
    EXPECT_EQ(notInCup.Message, "the course is not part of the competition");
    // The same course as in the refused run above, now with weather 1. With no rival in the event,
    // this run wins it.
    ASSERT_TRUE(Upload(second, GameClient::SAMPLE_SUPERG, 85000, "Y3VwNQ==", GameClient::OPENING_CUP, 1).Ok());

    // The competition's course ranking, the event ranking and the points standings.
    RpcAnswer course = Client().Call(first, "ranking_getlist",
                                     {{"trackid", GameClient::SAMPLE_DOWNHILL}, {"challengeid", GameClient::OPENING_CUP},
                                      {"weather", "0"}, {"season", "0"}, {"offset", "0"}, {"count", "50"}});
    // Competition runs are read with season 0, unlike the open rankings, which use season 1 in
    // these tests.
    ASSERT_EQ(course.Json.size(), 2u);
    EXPECT_EQ(course.Json[0]["playerid"], first.Id);
    RpcAnswer event = Client().Call(first, "ranking_geteventlist",
                                    {{"challengeid", GameClient::OPENING_CUP}, {"eventid", "0"}, {"offset", "0"},
                                     {"count", "50"}});
    ASSERT_EQ(event.Json.size(), 2u);
    // Event points go by place: 100 for the first, 80 for the second.
    EXPECT_EQ(event.Json[0]["score"], "100");
    EXPECT_EQ(event.Json[1]["score"], "80");
    // The nil course id together with a competition asks for the points standings over its events
    // instead of the ranking of one course.
    RpcAnswer points = Client().Call(first, "ranking_getlist",
                                     {{"trackid", GameClient::NIL_ID}, {"challengeid", GameClient::OPENING_CUP},
                                      {"weather", "0"}, {"season", "0"}, {"offset", "0"}, {"count", "50"}});
    // Two rows for three accepted runs: the points of a racer's events are added up into one row.
    ASSERT_EQ(points.Json.size(), 2u);
    // 80 + 100 for the second racer beats 100 for the first.
    EXPECT_EQ(points.Json[0]["playerid"], second.Id);
    EXPECT_EQ(points.Json[0]["score"], "180");
    EXPECT_EQ(points.Json[1]["score"], "100");
    // The cup has no event 7. An unknown event is an error with status 404, not an empty list.
    EXPECT_EQ(Client().Call(first, "ranking_geteventlist",
                            {{"challengeid", GameClient::OPENING_CUP}, {"eventid", "7"}, {"offset", "0"}, {"count", "50"}})
                  .Status,
              404);
}

} // namespace
} // namespace korveld::test
