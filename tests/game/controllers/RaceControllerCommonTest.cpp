#include "game/controllers/RaceControllerCommon.h"

#include "apps/game/demo/ClosedLoopDriver.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/controllers/RaceCamera.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/TrackRenderer.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace korveld::testing
{
namespace
{

/// The race controller without a server: every online operation answers at once; scores are recorded.
class OfflineRaceController final : public RaceControllerCommon
{
public:
    struct Score
    {
        std::string PlayerId;
        std::string TrackId;
        float Drift = 0.0f;
    };
    std::vector<Score> Scores;

    void LoadReplay(std::string, std::string, std::string, WeatherType, std::int32_t, ReplayCallback callback) override
    {
        callback(std::nullopt, "offline");
    }
    void LoadReplay(std::int32_t, std::string, std::string, WeatherType, std::int32_t,
                    ReplayCallback callback) override
    {
        callback(std::nullopt, "offline");
    }
    void LoadNextBestReplay(std::string, std::string, std::string, WeatherType, std::int32_t,
                            ReplayCallback callback) override
    {
        callback(std::nullopt, "offline");
    }
    engine::Task<BackendReply> SaveLivePlayerReplay() override { co_return BackendReply{true, "ok"}; }
    engine::Task<BackendReply> ScoreReplay(std::string playerId, std::string trackId, std::string, WeatherType,
                                           std::int32_t, float drift) override
    {
        Scores.push_back({playerId, trackId, drift});
        co_return BackendReply{true, "ok"};
    }
    void UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings>, DoneCallback callback) override
    {
        callback(true, "ok");
    }
    void RateTrack(std::int32_t) override {}
};

std::string ReadCourse(const std::string& file)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/courses/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string course = text.str();
    while (!course.empty() && (course.back() == '\n' || course.back() == '\r' || course.back() == ' '))
        course.pop_back();
    return course;
}

/// The shipped application started headless to its menu, with the race controller of the area.
class RaceControllerCommonTest : public ::testing::Test
{
protected:
    RaceControllerCommonTest() : mApp("race-controller") { mController.Init(nullptr, &StateService::Get()); }

    bool StartFromFirstScene() { return mApp.StartToMenu(); }
    template <class T> std::optional<T> Run(engine::Task<T> task, int maxFrames = 3000)
    {
        return mApp.Run(std::move(task), maxFrames);
    }

    static std::shared_ptr<TrackData> Course(TrackRaceType type, const char* file, const char* id)
    {
        auto track = std::make_shared<TrackData>();
        track->Id = id;
        track->RaceType = type;
        track->AreaId = 0;
        track->IsPublished = true;
        track->TrackName = id;
        track->Data = ReadCourse(file);
        return track;
    }

    struct RaceResult
    {
        bool Ended = false;
        RaceEndReason Reason = RaceEndReason::Cancelled;
        std::int32_t TimeMsec = 0;
        int Frames = 0;
    };

    /// Starts the race and steps it to its end; the live racer (when there is one) follows the closed-loop
    /// driver through the controller's input.
    RaceResult Race(int maxFrames = 8000)
    {
        RaceResult result;
        mController.SetToStart();
        mController.StartRace(
            [&result](RaceEndReason reason, std::int32_t ms, bool)
            {
                result.Ended = true;
                result.Reason = reason;
                result.TimeMsec = ms;
            },
            [](bool, float) {}, [](std::int32_t, float) {}, [] {}, [](float) {}, [] {}, 0.0f);
        ClosedLoopDriver steering;
        GameplayBase* driver = mController.GamePlay();
        for (; result.Frames < maxFrames && !result.Ended; ++result.Frames)
        {
            PlayerLogicBase* racer = mController.GetFocusedPlayer();
            SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
            if (physics != nullptr && racer->IsLive && driver->RaceTime() >= 0.5f)
            {
                const auto command =
                    steering.Steer(*physics, mController.Renderer()->GetFlagPairs(), racer->NextFlagPairIndex());
                mController.UpdateInputs(command.Steer, command.Pose, false);
            }
            mApp.Frame();
        }
        return result;
    }

    ShippedApp mApp;
    OfflineRaceController mController;
};

TEST_F(RaceControllerCommonTest, DownhillOnAreaZeroIsLoadedRacedRacedAgainstItsGhostAndUnloaded)
{
    ASSERT_TRUE(StartFromFirstScene());
    GameStateData& game = *StateService::Get().GameStateData;
    mController.SetupRace("", "", WeatherType::Sun, ChallengeFlags::None, 1);
    auto track = Course(TrackRaceType::Downhill, "downhill.txt", "sample-downhill");

    engine::LogCapture log;
    auto loaded = Run(mController.LoadAreaAndTrack(0, track, WeatherType::Sun, "", ""));
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->Success()) << loaded->ErrorString();
    EXPECT_TRUE(game.CurrentAreaRacingLoaded);
    EXPECT_FALSE(game.IsLoading);
    ASSERT_NE(mController.GamePlay(), nullptr);
    EXPECT_TRUE(log.Contains("loading timing: bundles and scene: "));
    EXPECT_TRUE(log.Contains("GenerateTrack Timing: renderer init: "));

    // The live run.
    mController.EnableLivePlayer(true, std::make_shared<TrackPlayerSettings>());
    auto resources = Run(mController.LoadPlayerResources());
    ASSERT_TRUE(resources.has_value() && static_cast<bool>(*resources));
    mController.SetCameraMode(CameraMode::PlayerFocused);
    EXPECT_EQ(mController.GetCameraMode(), CameraMode::PlayerFocused);
    const RaceResult live = Race();
    ASSERT_TRUE(live.Ended);
    EXPECT_EQ(live.Reason, RaceEndReason::Finished);
    EXPECT_EQ(StateService::Get().PlayerState.UnsavedStats.StartsDownhill(), 1);
    EXPECT_EQ(StateService::Get().PlayerState.UnsavedStats.FinishesDownhill(), 1);
    const std::optional<ReplayData> replay = mController.GetLivePlayerReplay();
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(replay->FinishTimeMsec, live.TimeMsec);
    EXPECT_TRUE(mController.Scores.empty()) << "a live racer is not scored";

    // The run raced again as a ghost finishes at the same time, and the ghost is scored with no drift.
    mController.EnableLivePlayer(false, nullptr);
    mController.AddReplay(*replay, true, true);
    ASSERT_EQ(mController.GetPlayerCount(), 1);
    resources = Run(mController.LoadPlayerResources());
    ASSERT_TRUE(resources.has_value() && static_cast<bool>(*resources));
    EXPECT_EQ(mController.GetRacePlayType(), ERacePlayType::ReplayFromRaceStart);
    const RaceResult ghost = Race();
    ASSERT_TRUE(ghost.Ended);
    EXPECT_EQ(ghost.Reason, RaceEndReason::ReplayFinished);
    EXPECT_EQ(ghost.TimeMsec, live.TimeMsec);
    for (int i = 0; i < 3; ++i)
        mApp.Frame();
    ASSERT_EQ(mController.Scores.size(), 1u);
    EXPECT_EQ(mController.Scores[0].TrackId, "sample-downhill");
    EXPECT_EQ(mController.Scores[0].Drift, 0.0f);

    // Unloading restores the course list's state.
    std::optional<std::pair<bool, std::string>> unloaded;
    mController.UnloadArea(false, [&unloaded](bool ok, std::string message) { unloaded.emplace(ok, message); });
    for (int i = 0; i < 2000 && !unloaded; ++i)
        mApp.Frame();
    ASSERT_TRUE(unloaded.has_value());
    EXPECT_TRUE(unloaded->first);
    EXPECT_EQ(unloaded->second, "ok");
    EXPECT_FALSE(game.CurrentAreaRacingLoaded);
    EXPECT_FALSE(game.IsLoading);
    EXPECT_EQ(mController.GamePlay(), nullptr);
    EXPECT_EQ(game.RaceState.TrackData, nullptr);
}

TEST_F(RaceControllerCommonTest, LoadFailuresAnswerTheirMessagesAndLeaveNothingLoading)
{
    ASSERT_TRUE(StartFromFirstScene());
    GameStateData& game = *StateService::Get().GameStateData;
    auto missing = Run(mController.LoadAreaAndTrack(77, nullptr, WeatherType::Sun, "", ""));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->ErrorString(), "Area Id 77 not found");

    // A course whose data does not decode: the area stays loaded, no driver remains, the message says why.
    auto broken = Course(TrackRaceType::Downhill, "downhill.txt", "broken");
    broken->Data = "not a course";
    auto failed = Run(mController.LoadAreaAndTrack(0, broken, WeatherType::Snow, "", ""));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->Success());
    EXPECT_NE(failed->ErrorString().find("the course does not decode"), std::string::npos) << failed->ErrorString();
    EXPECT_EQ(mController.GamePlay(), nullptr);
    EXPECT_FALSE(game.IsLoading);
    EXPECT_TRUE(game.CurrentAreaRacingLoaded);

    // The loaded area again: success at once, no course built; another area: refused.
    auto again = Run(mController.LoadAreaAndTrack(0, nullptr, WeatherType::Sun, "", ""));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->Success());
    auto other = Run(mController.LoadAreaAndTrack(1, nullptr, WeatherType::Sun, "", ""));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->ErrorString(), "Could not load area 1, because area 0 is currently loaded.");
}

} // namespace
} // namespace korveld::testing
