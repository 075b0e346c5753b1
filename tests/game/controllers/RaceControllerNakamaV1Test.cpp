/*
 * Exercises the online race controller's calls that can run with no area loaded: neutral answers,
 * reading replay replies, downloads, ghost scores and track ratings. A fixture wires the
 * controller to a scripted backend and a player state, and tests queue a reply before a call that
 * is meant to reach the server. Callbacks and tasks finish only as the headless host is stepped,
 * so the two helpers pump a few frames and hand back an empty optional if no answer came. Tests
 * then compare the answer, the recorded payloads and the number of calls. Controller and tests
 * share one state object, so changing it between calls changes what the controller does next.
 */
#include "game/controllers/RaceControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "game/core/StateService.h"
#include "game/model/TrackData.h"
#include "tests/support/backend/ScriptedBackend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace korveld::testing
{
namespace
{

/// A payload as JSON, members in their order.
nlohmann::ordered_json Json(const std::string& text)
{
    // Equality of ordered JSON depends on member order, so a payload with the right members in
    // another order fails the comparison.
    return nlohmann::ordered_json::parse(text);
}

/// The online race controller on a scripted backend, without an area: the operations that need no course.
class RaceControllerNakamaV1Test : public ::testing::Test
{
protected:
    // A named, confirmed account is the starting point because guests and unconfirmed accounts get
    // no replay scoring; the guest case overwrites the name later.
    RaceControllerNakamaV1Test()
    {
        mState.PlayerState.PlayerId = "p-self";
        mState.PlayerState.Name = "Self";
        mState.PlayerState.IsConfirmed = true;
        mController.Init(&mBackend, &mState);
    }

    /// Pumps until the callback of a download has run; its answer.
    std::optional<std::pair<std::optional<ReplayData>, std::string>>
    Download(const std::function<void(RaceControllerCommon::ReplayCallback)>& start)
    {
        // Two levels of optional keep two outcomes apart: the outer one is empty when the callback
        // did not run, the inner one when it ran without a replay.
        std::optional<std::pair<std::optional<ReplayData>, std::string>> answer;
        start([&answer](std::optional<ReplayData> replay, std::string message)
              { answer.emplace(std::move(replay), std::move(message)); });
        // An answer given inside start needs no frame at all; otherwise at most 10 steps of 0.02 s
        // are made.
        for (int i = 0; i < 10 && !answer; ++i)
            mHost.Step(0.02);
        return answer;
    }

    template <class T> std::optional<T> Run(engine::Task<T> task)
    {
        std::optional<T> out;
        bool done = false;
        // The lambda captures nothing on purpose: the closure is a temporary, while a coroutine's
        // parameters live in its frame and survive suspension. The result travels out through the
        // two references.
        mHost.GetScheduler().Start(
            [](engine::Task<T> inner, std::optional<T>& into, bool& finished) -> engine::Task<void>
            {
                // The result is stored before the flag is raised, so the loop below cannot stop on
                // a finished task with an empty result.
                into.emplace(co_await std::move(inner));
                finished = true;
            }(std::move(task), out, done));
        for (int i = 0; i < 10 && !done; ++i)
            mHost.Step(0.02);
        return out;
    }

    engine::HeadlessHost mHost;
    StateService mState;
    ScriptedBackend mBackend;
    // Declared last and so destroyed first, while the backend and state it was given pointers to
    // still exist.
    RaceControllerNakamaV1 mController;
};

/// The pages reach the controller through its interface; without an area or a course it answers neutral values,
/// and the one operation no controller supports says so instead of leaving its caller waiting.
TEST_F(RaceControllerNakamaV1Test, WithoutARaceTheInterfaceAnswersNeutralValuesAndFindPlayerFails)
{
    IRaceController& race = mController;
    EXPECT_EQ(race.GetCurrentRaceTime(), 0.0f);
    EXPECT_EQ(race.GetCurrentSpeed(), 0.0f);
    EXPECT_EQ(race.GetCameraMode(), CameraMode::PlayerReplay);
    EXPECT_EQ(race.GetPlayerCount(), 0);
    EXPECT_EQ(race.GetFocusedPlayer(), nullptr);
    EXPECT_EQ(race.GetGhost(), nullptr);
    EXPECT_FALSE(race.HasLivePlayer());
    EXPECT_EQ(race.GetFrameTimer(), nullptr) << "no core scene";
    EXPECT_EQ(race.GetRaceType(), TrackRaceType::Downhill) << "no course set";
    EXPECT_TRUE(race.IsTraining());
    EXPECT_FALSE(race.HasExperimentalPhysics(TrackRaceType::Slalom)) << "no race scene";

    engine::LogCapture log;
    std::optional<std::pair<std::int32_t, std::string>> found;
    race.FindPlayer(3, "someone", "",
                    [&found](std::int32_t rank, std::string message) { found.emplace(rank, std::move(message)); });
    // No frame is stepped before this check, so the callback has to run before FindPlayer returns.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first, -1);
    EXPECT_EQ(found->second, "FindPlayer is not implemented");
    EXPECT_TRUE(log.Contains("FindPlayer is not implemented"));
}

TEST_F(RaceControllerNakamaV1Test, ReplayRepliesAreReadAsTheirFirstReplayOrAnswerWhyNot)
{
    // The rows get further into the reading one by one: refused call, empty text, empty array,
    // entry without its members, entry with unusable contents, full entry. Numbers arrive as
    // strings, so "61234" must come out as 61234.
    const struct
    {
        bool success;
        const char* message;
        const char* expected;
        bool replay;
    } cases[] = {
        {false, "Auth failed", "Auth failed", false},
        {true, "", "no replay available", false},
        {true, "[]", "error, replay reply contained no replays", false},
        {true, R"([{"replay":"x"}])", "error, could not parse replay data object", false},
        {true, R"([{"replay":"abc","time":"0","playerid":"p1"}])", "could not parse replay data contents", false},
        {true, R"([{"replay":"abc","time":"61234","playerid":"p1","username":"Ann","weather":"2","season":"3"}])", "ok",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        auto [replay, message] = RaceControllerNakamaV1::ReadReplayReply(BackendReply(c.success, c.message));
        EXPECT_EQ(message, c.expected);
        // Stops on a mismatch; the field checks below apply to the last row alone, the only one
        // that yields a replay.
        ASSERT_EQ(replay.has_value(), c.replay);
        if (replay)
        {
            EXPECT_EQ(replay->InputStreamData, "abc");
            EXPECT_EQ(replay->FinishTimeMsec, 61234);
            EXPECT_EQ(replay->PlayerName, "Ann");
            // Weather travels as its number: "2" is Ice here, and the payloads further down send
            // Sun as "0" and Snow as "1".
            EXPECT_EQ(replay->Weather, WeatherType::Ice);
            EXPECT_EQ(replay->Season, 3);
        }
    }
    engine::LogCapture log;
    auto [first, message] = RaceControllerNakamaV1::ReadReplayReply(
        BackendReply(true, R"([{"replay":"a","time":"5","playerid":"p1"},{"replay":"b","time":"6","playerid":"p2"}])"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->PlayerId, "p1");
    EXPECT_TRUE(log.Contains("replay replay contained 2 replays, using first."));
}

TEST_F(RaceControllerNakamaV1Test, DownloadsDecideWithoutTheServerWhereTheyCanAndSendTheirMembersOtherwise)
{
    using C = RaceControllerCommon::ReplayCallback;
    auto byPlayer = Download([&](C c) { mController.LoadReplay("", "t1", "", WeatherType::Sun, 1, c); });
    ASSERT_TRUE(byPlayer);
    EXPECT_EQ(byPlayer->second, "empty playerid");
    // An integer first argument selects the lookup by rank, where the track id is what gets
    // checked.
    auto byRank = Download([&](C c) { mController.LoadReplay(1, "", "", WeatherType::Sun, 1, c); });
    ASSERT_TRUE(byRank);
    EXPECT_EQ(byRank->second, "empty track id");
    // A free-ride start has no ranking.
    auto free = Download([&](C c) { mController.LoadReplay("p1", "4_free", "", WeatherType::Sun, 1, c); });
    ASSERT_TRUE(free);
    EXPECT_EQ(free->second, "no replay available");
    // Covers the three downloads above, so it has to stay ahead of the first request that does go
    // out.
    EXPECT_TRUE(mBackend.CallsOf().empty());

    // The next best run is asked for even without a course id.
    mBackend.Reply("ranking_getnextbest", true, "");
    auto next = Download([&](C c) { mController.LoadNextBestReplay("p1", "", "", WeatherType::Snow, 2, c); });
    ASSERT_TRUE(next);
    const auto calls = mBackend.CallsOf("ranking_getnextbest");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Json(calls[0].Payload),
              Json(R"({"trackid":"","playerid":"p1","challengeid":"00000000-0000-0000-0000-000000000000",)"
                   R"("weather":"1","season":"2"})"));
    EXPECT_FALSE(mState.LoadingState->IsLoading()) << "the loading category is removed on every path";
}

TEST_F(RaceControllerNakamaV1Test, GhostScoresAndRatingsAreClampedAndGuestsSendNothing)
{
    // The score is the drift times 100, held between 1 and 1000: 2.5 gives 250, 0.004 gives 0.4
    // and is raised to 1, 55 gives 5500 and is cut to 1000.
    const struct
    {
        float drift;
        std::int32_t score;
    } drifts[] = {{-0.5f, 1}, {0.004f, 1}, {2.5f, 250}, {10.0f, 1000}, {55.0f, 1000}};
    for (const auto& d : drifts)
    {
        EXPECT_EQ(RaceControllerNakamaV1::ScoreOfDrift(d.drift), d.score) << d.drift;
    }

    mBackend.Reply("ranking_score", true, "");
    auto scored = Run(mController.ScoreReplay("p2", "t1", "c1", WeatherType::Sun, 4, 2.5f));
    ASSERT_TRUE(scored && scored->Success());
    ASSERT_EQ(mBackend.CallsOf("ranking_score").size(), 1u);
    EXPECT_EQ(Json(mBackend.CallsOf("ranking_score")[0].Payload),
              Json(R"({"trackid":"t1","playerid":"p2","challengeid":"c1","weather":"0","score":"250","season":"4"})"));
    auto noPlayer = Run(mController.ScoreReplay("", "t1", "", WeatherType::Sun, 4, 1.0f));
    ASSERT_TRUE(noPlayer);
    EXPECT_EQ(noPlayer->Message(), "ScoreReplay failed: no playerid");

    auto track = std::make_shared<TrackData>();
    track->Id = "t1";
    // RateTrack takes no track id; it rates the course held in the race state, so that must be set
    // first.
    mState.GameStateData->RaceState.TrackData = track;
    mBackend.Reply("track_rate", true, "");
    mBackend.Reply("track_rate", true, "");
    // Ratings are held between 0 and 5, so 7 is sent as "5" and -1 as "0".
    mController.RateTrack(7);
    mController.RateTrack(-1);
    // RateTrack returns nothing to wait on, so a few frames are stepped before the calls are
    // counted.
    mHost.StepFrames(3, 0.02);
    const auto rates = mBackend.CallsOf("track_rate");
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(Json(rates[0].Payload), Json(R"({"trackid":"t1","score":"5"})"));
    EXPECT_EQ(Json(rates[1].Payload), Json(R"({"trackid":"t1","score":"0"})"));

    // The account stays confirmed, so the guest name alone has to stop the sending.
    mState.PlayerState.Name = std::string(PlayerData::GUEST_NAME);
    auto guest = Run(mController.ScoreReplay("p2", "t1", "", WeatherType::Sun, 4, 2.5f));
    // Skipping a guest counts as success, with the reason in the message.
    ASSERT_TRUE(guest && guest->Success());
    EXPECT_EQ(guest->Message(), "No replay scoring for guests and unconfirmed accounts");
    mController.RateTrack(3);
    mHost.StepFrames(3, 0.02);
    // Both counts are unchanged: the guest's rating and score sent nothing, nor did the earlier
    // score without a player id.
    EXPECT_EQ(mBackend.CallsOf("track_rate").size(), 2u);
    EXPECT_EQ(mBackend.CallsOf("ranking_score").size(), 1u);
}

} // namespace
} // namespace korveld::testing
