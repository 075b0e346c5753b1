// The online race controller against the local game server through the real game-server client, in the shipped
// application on area 0: a run raced on the sample downhill is uploaded (a refused upload keeps it, and it is sent
// again), it shows in the course ranking, another player downloads it by player, by rank and as the next best run,
// races it as a ghost and scores it, and rates the course; a trial run on an own unpublished course marks the
// course instead of ranking the run.
#include "game/controllers/RaceControllerNakamaV1.h"

#include "engine/net/HttpClient.h"
#include "game/backend/NakamaV2Core.h"
#include "game/core/StateService.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/core/RaceDriving.h"
#include "tests/support/core/ShippedApp.h"
#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korveld::testing
{
namespace
{

using Json = nlohmann::json;

/// The season open rankings are kept in while the server's configuration names none.
constexpr std::int32_t OPEN_SEASON = 1;

class RaceControllerServerTest : public ::testing::Test
{
protected:
    RaceControllerServerTest() : mApp("race-controller-server"), mClient(mServer) {}
    ~RaceControllerServerTest() override
    {
        mController.reset();
        mCore.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(mServer.IsRunning()) << mServer.Log();
        ASSERT_TRUE(mApp.StartToMenu());
        mEntry = BackendRig::Entry({"127.0.0.1"}, static_cast<std::uint32_t>(mServer.Port()));
        mEntry.ServerKey = mServer.ServerKey();
        mEntry.HttpKey = mServer.HttpKey();

        NakamaV2Core::Environment env;
        env.Http = mHttp;
        engine::HeadlessHost& host = mApp.Host();
        env.Realtime = [&host] { return host.GetClock().NowSeconds(); };
        env.FocusedTime = [&host] { return host.GetTime().FocusedTimeAsDouble(); };
        // Session expiry runs on the server's clock, so the client's Unix time is the real one.
        env.UnixSeconds = []
        {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
        env.WallMilliseconds = [&host] { return static_cast<std::int64_t>(host.GetClock().NowSeconds() * 1000.0); };
        env.NetworkReachable = [] { return true; };
        env.Scheduler = &host.GetScheduler();
        env.NodeSeed = 1;
        // Frames advance the loop's clock faster than real time; a loaded machine must not time requests out.
        env.RequestTimeoutSeconds = 600.0;
        env.AppVersion = "2.0.118";
        mCore = std::make_unique<NakamaV2Core>(std::move(env));
        mCore->Init(&StateService::Get(), &mEntry, [](const std::string&) {}, {}, {});
        mController = std::make_unique<RaceControllerNakamaV1>();
        mController->Init(mCore.get(), &StateService::Get());

        mAnna = mClient.Register("anna");
        mBert = mClient.Register("bert");
        ASSERT_FALSE(mAnna.Id.empty());
        ASSERT_FALSE(mBert.Id.empty());
    }

    /// One frame of the application with the HTTP transfers advanced (waiting a little for the server's answer
    /// while one is under way).
    void Frame()
    {
        mHttp->Poll(mHttp->ActiveCount() > 0 ? 5 : 0);
        mApp.Frame();
    }
    bool PumpUntil(const std::function<bool()>& done, int maxFrames = 6000)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Frame();
        return done();
    }
    template <class T> std::optional<T> Run(engine::Task<T> task)
    {
        auto out = std::make_shared<std::optional<T>>();
        mApp.Host().GetScheduler().Start(Capture(std::move(task), out));
        PumpUntil([&] { return out->has_value(); });
        return *out;
    }
    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::shared_ptr<std::optional<T>> out)
    {
        out->emplace(co_await std::move(task));
    }

    /// Logs the game in as `player`.
    void LogIn(const test::Player& player)
    {
        auto reply = Run(mCore->LoginEmailPassword(player.Email, player.Password));
        ASSERT_TRUE(reply && reply->Success()) << (reply ? reply->Message() : "did not end");
        ASSERT_EQ(StateService::Get().PlayerState.PlayerId.value_or(""), player.Id);
        ASSERT_TRUE(StateService::Get().PlayerState.IsConfirmed);
    }

    /// The downhill course record `id` with the shipped sample downhill's text.
    static std::shared_ptr<TrackData> Downhill(const std::string& id, bool published)
    {
        auto track = std::make_shared<TrackData>();
        track->Id = id;
        track->RaceType = TrackRaceType::Downhill;
        track->AreaId = 0;
        track->IsPublished = published;
        track->TrackName = "Sample Downhill";
        track->Data = ReadSampleCourse("downhill.txt");
        return track;
    }

    void LoadCourse(std::shared_ptr<TrackData> track)
    {
        mController->SetupRace("", "", WeatherType::Sun, ChallengeFlags::None, 1);
        auto loaded = Run(mController->LoadAreaAndTrack(0, std::move(track), WeatherType::Sun, "", ""));
        ASSERT_TRUE(loaded.has_value());
        ASSERT_TRUE(loaded->Success()) << loaded->ErrorString();
    }

    /// Races the loaded course with the live racer to its finish; answers the run.
    ReplayData RaceLive()
    {
        mController->EnableLivePlayer(true, std::make_shared<TrackPlayerSettings>());
        auto resources = Run(mController->LoadPlayerResources());
        EXPECT_TRUE(resources.has_value() && static_cast<bool>(*resources));
        const DrivenRace live = DriveRace(*mController, [this] { Frame(); });
        EXPECT_TRUE(live.Ended && live.Reason == RaceEndReason::Finished) << live.Describe();
        std::optional<ReplayData> run = mController->GetLivePlayerReplay();
        EXPECT_TRUE(run.has_value());
        return run.value_or(ReplayData());
    }

    /// A download through the controller: the replay (or none) and the message.
    using Download = std::pair<std::optional<ReplayData>, std::string>;
    Download Await(const std::function<void(IRaceController::ReplayCallback)>& start)
    {
        std::optional<Download> answer;
        start([&answer](std::optional<ReplayData> replay, std::string message)
              { answer.emplace(std::move(replay), std::move(message)); });
        EXPECT_TRUE(PumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(Download{std::nullopt, "did not end"});
    }

    /// The server's ranking of the sample downhill in the open season, sunny weather.
    Json Ranking(const test::Player& asker) const
    {
        const test::RpcAnswer answer = mClient.Call(asker, "ranking_getlist",
                                                    {{"trackid", test::GameClient::SAMPLE_DOWNHILL},
                                                     {"challengeid", test::GameClient::NIL_ID},
                                                     {"weather", "0"},
                                                     {"season", std::to_string(OPEN_SEASON)},
                                                     {"offset", "0"},
                                                     {"count", "50"}});
        EXPECT_TRUE(answer.Ok()) << answer.Message;
        return answer.Json;
    }
    /// The listing record of one course as `asker` sees it.
    Json CourseRecord(const test::Player& asker, const std::string& id) const
    {
        const test::RpcAnswer answer =
            mClient.CallText(asker, "track_getlistdata", Json({{"ids", Json::array({id})}}).dump());
        EXPECT_TRUE(answer.Ok()) << answer.Message;
        return answer.Json.is_array() && !answer.Json.empty() ? answer.Json[0] : Json();
    }
    /// The answered requests of one RPC on the server so far: status and payload object.
    std::vector<std::pair<int, Json>> Requests(const std::string& rpc) const
    {
        std::vector<std::pair<int, Json>> out;
        for (const Json& request : mServer.Get("/test/requests").Json.value("requests", Json::array()))
        {
            if (request.value("rpc", "") != rpc)
                continue;
            // The game sends the payload object as a JSON string.
            Json payload = Json::parse(request.value("payload", ""), nullptr, false);
            if (payload.is_string())
                payload = Json::parse(payload.get<std::string>(), nullptr, false);
            out.emplace_back(request.value("status", 0), std::move(payload));
        }
        return out;
    }

    test::ServerProcess mServer;
    ShippedApp mApp;
    test::GameClient mClient;
    std::shared_ptr<engine::HttpClient> mHttp = std::make_shared<engine::HttpClient>();
    ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::unique_ptr<RaceControllerNakamaV1> mController;
    test::Player mAnna;
    test::Player mBert;
};

TEST_F(RaceControllerServerTest, ARunIsUploadedRankedDownloadedRacedAsAGhostScoredAndTheCourseRated)
{
    GameStateData& game = *StateService::Get().GameStateData;
    LogIn(mAnna);
    LoadCourse(Downhill(test::GameClient::SAMPLE_DOWNHILL, true));
    const ReplayData run = RaceLive();
    ASSERT_GT(run.FinishTimeMsec, 0);

    // The server refuses the first upload: the answer says so and the run stays held, so it can be sent again.
    ASSERT_EQ(mServer
                  .TestControl("fault", {{"target", "ranking_update"},
                                         {"kind", "error"},
                                         {"times", 1},
                                         {"code", 13},
                                         {"status", 500},
                                         {"message", "ranking store unavailable"}})
                  .Status,
              200);
    auto refused = Run(mController->SaveLivePlayerReplay());
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->Success());
    ASSERT_NE(game.RaceState.PlayerReplay, nullptr);
    EXPECT_EQ(game.RaceState.PlayerReplay->FinishTimeMsec, run.FinishTimeMsec);
    // The open ranking starts with the trainer's run; the refused upload added nothing.
    const Json before = Ranking(mAnna);
    ASSERT_EQ(before.size(), 1u) << before.dump();
    EXPECT_EQ(before[0].value("playerid", ""), mClient.TrainerId());

    auto sent = Run(mController->SaveLivePlayerReplay());
    ASSERT_TRUE(sent && sent->Success()) << (sent ? sent->Message() : "did not end");
    const Json stored = Json::parse(sent->Message(), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << sent->Message();
    EXPECT_EQ(stored.value("time", ""), std::to_string(run.FinishTimeMsec));
    const Json ranking = Ranking(mAnna);
    ASSERT_EQ(ranking.size(), 2u) << ranking.dump();
    // The trainer's run leads; Anna's is second and the slowest, so it is also the next best for a new player.
    const int place = 2;
    EXPECT_EQ(stored.value("rank", ""), std::to_string(place));
    EXPECT_EQ(ranking[0].value("playerid", ""), mClient.TrainerId());
    EXPECT_EQ(ranking[1].value("playerid", ""), mAnna.Id);
    EXPECT_EQ(ranking[1].value("time", ""), std::to_string(run.FinishTimeMsec));

    // Another player finds the run every way the race start page asks for a ghost.
    LogIn(mBert);
    const std::string course = test::GameClient::SAMPLE_DOWNHILL;
    const Download byPlayer = Await([&](auto done)
                                    { mController->LoadReplay(mAnna.Id, course, "", WeatherType::Sun, OPEN_SEASON,
                                                              std::move(done)); });
    const Download byRank = Await([&](auto done)
                                  { mController->LoadReplay(place, course, "", WeatherType::Sun, OPEN_SEASON,
                                                            std::move(done)); });
    const Download nextBest = Await([&](auto done)
                                    { mController->LoadNextBestReplay(mBert.Id, course, "", WeatherType::Sun,
                                                                      OPEN_SEASON, std::move(done)); });
    for (const auto& [name, download] : {std::pair{"by player", &byPlayer}, std::pair{"by rank", &byRank},
                                         std::pair{"next best", &nextBest}})
    {
        ASSERT_TRUE(download->first.has_value()) << name << ": " << download->second;
        EXPECT_EQ(download->second, "ok") << name;
        EXPECT_EQ(download->first->PlayerId, mAnna.Id) << name;
        EXPECT_EQ(download->first->PlayerName, "anna") << name;
        EXPECT_EQ(download->first->FinishTimeMsec, run.FinishTimeMsec) << name;
        EXPECT_EQ(download->first->InputStreamData, run.InputStreamData) << name;
        EXPECT_EQ(download->first->Season, OPEN_SEASON) << name;
    }
    // The trainer's runs are kept in season 0; a player without a run there gets none of its own.
    const Download trainer = Await([&](auto done)
                                   { mController->LoadReplay(1, course, "", WeatherType::Sun, 0, std::move(done)); });
    ASSERT_TRUE(trainer.first.has_value()) << trainer.second;
    EXPECT_EQ(trainer.first->PlayerId, mClient.TrainerId());
    const Download none = Await([&](auto done)
                                { mController->LoadReplay(mBert.Id, course, "", WeatherType::Sun, OPEN_SEASON,
                                                          std::move(done)); });
    EXPECT_FALSE(none.first.has_value());
    EXPECT_EQ(none.second, "no replay available");

    // Raced as a ghost, the downloaded run finishes in its own time and is scored with no drift.
    mController->EnableLivePlayer(false, nullptr);
    mController->AddReplay(*byPlayer.first, true, false);
    auto resources = Run(mController->LoadPlayerResources());
    ASSERT_TRUE(resources.has_value() && static_cast<bool>(*resources));
    const DrivenRace ghost = DriveRace(*mController, [this] { Frame(); });
    ASSERT_TRUE(ghost.Ended) << ghost.Describe();
    EXPECT_EQ(ghost.Reason, RaceEndReason::ReplayFinished);
    EXPECT_EQ(ghost.TimeMsec, run.FinishTimeMsec);
    ASSERT_TRUE(PumpUntil([&] { return !mController->IsScoring() && !Requests("ranking_score").empty(); }));
    const auto scores = Requests("ranking_score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].first, 200);
    EXPECT_EQ(scores[0].second.value("playerid", ""), mAnna.Id);
    EXPECT_EQ(scores[0].second.value("score", ""), "1");
    EXPECT_EQ(scores[0].second.value("season", ""), std::to_string(OPEN_SEASON));
    const Json scored = Ranking(mBert);
    ASSERT_EQ(scored.size(), 2u);
    EXPECT_EQ(scored[1].value("playerid", ""), mAnna.Id);
    EXPECT_EQ(scored[1].value("drift", ""), "1") << "one report of score 1: " << scored.dump();
    EXPECT_EQ(scored[1].value("status", ""), "0");

    // The rating is sent in the background and clamped to 5.
    mController->RateTrack(7);
    ASSERT_TRUE(PumpUntil([&] { return !Requests("track_rate").empty(); }));
    const auto ratings = Requests("track_rate");
    EXPECT_EQ(ratings[0].first, 200);
    EXPECT_EQ(ratings[0].second.value("score", ""), "5");
    EXPECT_EQ(CourseRecord(mBert, course).value("score", ""), "5.00");
}

TEST_F(RaceControllerServerTest, ATrialRunOnAnOwnUnpublishedCourseMarksTheCourseAndIsNotRanked)
{
    LogIn(mAnna);
    const test::RpcAnswer saved = mClient.Call(mAnna, "track_update",
                                               {{"trackid", ""},
                                                {"areaid", "0"},
                                                {"userid", mAnna.Id},
                                                {"racetype", "0"},
                                                {"name", "Anna's line"},
                                                {"description", ""},
                                                {"version", "1"},
                                                {"flags", "0"},
                                                {"data", ReadSampleCourse("downhill.txt")}});
    ASSERT_TRUE(saved.Ok()) << saved.Message;
    const std::string id = saved.Json.value("id", "");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(CourseRecord(mAnna, id).value("flags", ""), "0");

    auto track = Downhill(id, false);
    LoadCourse(track);
    const ReplayData run = RaceLive();
    ASSERT_GT(run.FinishTimeMsec, 0);
    auto answer = Run(mController->SaveLivePlayerReplay());
    ASSERT_TRUE(answer && answer->Success()) << (answer ? answer->Message() : "did not end");
    EXPECT_EQ(answer->Message(), "Can not save replay, track not published");
    EXPECT_EQ(track->Flags, TrackFlags::HadTrialRun);
    EXPECT_EQ(CourseRecord(mAnna, id).value("flags", ""), "1");
    EXPECT_TRUE(Requests("ranking_update").empty());
}

} // namespace
} // namespace korveld::testing
