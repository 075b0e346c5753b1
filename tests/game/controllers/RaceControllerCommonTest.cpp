#include "game/controllers/RaceControllerCommon.h"

#include "game/controllers/RaceControllerNakamaV1.h"

#include "apps/contentbuilder/SkierContent.h"
#include "engine/async/Scheduler.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/controllers/RaceArea.h"
#include "game/controllers/RaceCamera.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DynaRes.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/world/CameraManager.h"
#include "tests/support/backend/ScriptedBackend.h"
#include "tests/support/core/RaceDriving.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <vector>

namespace korveld::testing
{
namespace
{

/// The shipped application started headless to its menu, with the race controller of the area.
class RaceControllerCommonTest : public ::testing::Test
{
protected:
    RaceControllerCommonTest() : mApp("race-controller")
    {
        // The racers are dressed as in the game: nothing shown may change a run or its replay.
        RaceControllerCommon::SetSkierPresentation([](engine::GameObject& skier, engine::GameObject& thrown)
                                                   { content::AddSkierPresentation(skier, thrown); });
        StateService& state = StateService::Get();
        state.PlayerState.PlayerId = "p-self";
        state.PlayerState.Name = "Self";
        state.PlayerState.IsConfirmed = true;
        mController.Init(&mBackend, &state);
    }

    ~RaceControllerCommonTest() override { RaceControllerCommon::SetSkierPresentation({}); }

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
        track->Data = ReadSampleCourse(file);
        return track;
    }

    /// Starts the race and steps it to its end (see DriveRace).
    DrivenRace Race(const std::vector<engine::Vector2>& waypoints = {}, const DriverStyle& style = {})
    {
        return DriveRace(
            mController, [this] { mApp.Frame(); }, waypoints, style);
    }

    ShippedApp mApp;
    ScriptedBackend mBackend;
    RaceControllerNakamaV1 mController;
};

/// One sample course of area 0 and what its race shows.
struct SampleRace
{
    const char* name;
    TrackRaceType type;
    /// The course text file (content/course/courses); none for free ride, which starts from `startId`.
    const char* file;
    std::int32_t startId;
    WeatherType weather;
    /// Free ride: the line the driver follows, ground (x, z).
    std::vector<engine::Vector2> waypoints;
    DriverStyle style = {};
};

/// Free ride on area 0: from the free-ride start on the upper slope, swinging down the main slope, through the
/// main finish line (its anchor at the downhill's last control point, facing down the slope) and on into the run-out.
std::vector<engine::Vector2> FreeRideLine()
{
    std::vector<engine::Vector2> line;
    const int legs = 16;
    for (int i = 1; i <= legs; ++i)
    {
        const float u = static_cast<float>(i) / static_cast<float>(legs);
        const float x = 1200.0f + (1000.0f - 1200.0f) * u + 45.0f * std::sin(u * 9.0f) * (1.0f - u);
        const float z = 1950.0f + (340.0f - 1950.0f) * u;
        line.emplace_back(x, z);
    }
    line.emplace_back(1000.0f, 250.0f);
    return line;
}

class RaceControllerRaceTest : public RaceControllerCommonTest, public ::testing::WithParamInterface<SampleRace>
{
};

INSTANTIATE_TEST_SUITE_P(
    SampleCourses, RaceControllerRaceTest,
    ::testing::Values(SampleRace{"Downhill", TrackRaceType::Downhill, "downhill.txt", 0, WeatherType::Sun, {}},
                      SampleRace{"SuperG", TrackRaceType::SuperG, "superg.txt", 0, WeatherType::Snow, {}},
                      SampleRace{"Slalom", TrackRaceType::Slalom, "slalom.txt", 0, WeatherType::Sun, {},
                                 DriverStyle::Slalom()},
                      SampleRace{"FreeRide", TrackRaceType::Free, nullptr, 4, WeatherType::Sun, FreeRideLine()}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(RaceControllerRaceTest, OnAreaZeroTheCourseIsLoadedRacedRacedAgainstItsGhostAndUnloaded)
{
    const SampleRace& sample = GetParam();
    const bool ranked = sample.type != TrackRaceType::Free;
    // Only the speed disciplines keep start and finish counts.
    const bool counted = sample.type == TrackRaceType::Downhill || sample.type == TrackRaceType::SuperG;
    ASSERT_TRUE(StartFromFirstScene());
    GameStateData& game = *StateService::Get().GameStateData;
    mController.SetupRace("", "", sample.weather, ChallengeFlags::None, 1);
    auto track = ranked ? Course(sample.type, sample.file, "sample-course")
                        : std::make_shared<TrackData>(sample.startId, "free ride");
    track->RaceType = sample.type;

    engine::LogCapture log;
    auto loaded = Run(mController.LoadAreaAndTrack(0, track, sample.weather, "", ""));
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->Success()) << loaded->ErrorString();
    EXPECT_TRUE(game.CurrentAreaRacingLoaded);
    EXPECT_FALSE(game.IsLoading);
    ASSERT_NE(mController.GamePlay(), nullptr);
    EXPECT_TRUE(log.Contains("loading timing: bundles and scene: "));
    EXPECT_TRUE(log.Contains("GenerateTrack Timing: renderer init: "));
    if (sample.type == TrackRaceType::Downhill)
    {
        // Downhill ghosts of every older physics version find the template they were recorded with.
        const SkierFactory* factory = mController.GamePlay()->Factory;
        ASSERT_NE(factory, nullptr);
        for (std::int32_t version = 1; version <= 5; ++version)
        {
            const SkierPhysicsBase* prefab = factory->GetSkierPrefab(TrackRaceType::Downhill, version, false);
            ASSERT_NE(prefab, nullptr) << "physics version " << version;
            EXPECT_EQ(prefab->PhysicsVersion, version);
        }
        EXPECT_EQ(factory->GetSkierPrefab(TrackRaceType::Downhill, SkierFactory::LIVE_VERSION, false)->PhysicsVersion,
                  5)
            << "the live racer gets the newest";
    }
    if (ranked)
    {
        // Every gate between start and finish stands on the course with its poles (made from the area's renderer
        // template; a slalom's start and finish have none).
        const std::vector<FlagPair>* gates = mController.Renderer()->GetFlagPairs();
        ASSERT_TRUE(gates != nullptr && gates->size() > 2);
        for (std::size_t i = 1; i + 1 < gates->size(); ++i)
        {
            const FlagPair& gate = (*gates)[i];
            EXPECT_TRUE(gate.LeftFlag() != nullptr || gate.RightFlag() != nullptr) << "gate " << i << " has no pole";
        }
    }
    if (sample.type == TrackRaceType::Free)
    {
        // The race area over the loaded world: the free-ride start's segment, whose snow edge (its line on the
        // snow) stops a free-ride skier, and the main finish.
        CoreSceneSetup* core = game.CoreSceneSetup.Get();
        RaceArea area(core->SegmentManager, core->TerrainManager);
        EXPECT_EQ(area.GetSegmentId(engine::Vector2(1200.0f, 1950.0f), -1), 2);
        EXPECT_EQ(area.GetSegmentId(engine::Vector2(1200.0f, 1950.0f), 5), 2) << "a wrong hint is corrected";
        EXPECT_EQ(area.GetSegmentId(engine::Vector2(-50.0f, 1950.0f), -1), -1);
        const auto edges = area.GetEdgePolylines(2);
        ASSERT_EQ(edges.size(), 1u);
        ASSERT_GE(edges[0].size(), 2u);
        EXPECT_NEAR(edges[0].front().x, 1360.0f, 1.0f);
        EXPECT_NEAR(edges[0].front().y, 1400.0f, 1.0f);
        EXPECT_NEAR(edges[0].back().y, 1900.0f, 1.0f);
        EXPECT_EQ(area.GetFinishAreaId(5), 1);
        EXPECT_EQ(area.GetFinishAreaId(2), -1) << "no finish in the upper right";
    }
    // The race is heard through the camera, not the menu.
    CameraManager* camera = game.CoreSceneSetup.Get()->CameraManager;
    ASSERT_NE(camera, nullptr);
    const engine::AudioListener* ears = engine::AudioSystem::ActiveListener();
    ASSERT_NE(ears, nullptr);
    EXPECT_EQ(ears->GetGameObject(), camera->GetGameObject());
    MenuManager* menu = MenuManager::Get();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->GetEnableMenuListener());

    // The live run.
    mController.EnableLivePlayer(true, std::make_shared<TrackPlayerSettings>());
    auto resources = Run(mController.LoadPlayerResources());
    ASSERT_TRUE(resources.has_value() && static_cast<bool>(*resources));
    // The racer wears the player's outfit from the game's item catalogue, in the player's colour.
    {
        const PlayerData& player = StateService::Get().PlayerState;
        const auto* look = dynamic_cast<const SkierAppearence*>(mController.GamePlay()->GetPlayers().at(0)->SkierOutfit);
        ASSERT_TRUE(look != nullptr && look->ActiveSetup() != nullptr);
        EXPECT_TRUE(player.OutfitInstance.IsLoaded());
        const auto dress = look->ActiveSetup()->Body->GetSharedMaterial();
        ASSERT_NE(dress, nullptr);
        EXPECT_EQ(dress->GetColor("_SecondaryColor"), player.Settings.PlayerOutfit.SecondaryColor);
    }
    // The area camera's volume holds the race look's profile; the quality refresh hands the settings'
    // post-processing to its layer and keeps a desktop at full resolution, and the views focus the depth of field:
    // the start view at its fixed distance, the chase view on the skier at least 5 m away.
    auto* volume = camera->GetGameObject()->GetComponent<engine::PostProcessVolume>();
    ASSERT_NE(volume, nullptr);
    const std::shared_ptr<engine::PostProcessProfile> profile = volume->GetProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->name, WeatherName(sample.weather));
    EXPECT_TRUE(profile->depthOfField.enabled);
    {
        auto* layer = camera->GetGameObject()->GetComponent<engine::PostProcessLayer>();
        ASSERT_NE(layer, nullptr);
        layer->SetEnabled(false);
        StateService::Get().ConfigState.EnablePostprocessing = true;
        mController.RefreshQualitySettings();
        for (int i = 0; i < 3; ++i)
            mApp.Frame();
        EXPECT_TRUE(layer->IsEnabled());
        EXPECT_EQ(layer->GetAntialiasingMode(), engine::AntialiasingMode::FastApproximateAntialiasing);
        const auto* scale = camera->GetGameObject()->GetComponent<DynaRes>();
        ASSERT_NE(scale, nullptr);
        EXPECT_FALSE(scale->IsEnabled());
        mController.SetCameraMode(CameraMode::StartPosition);
        mApp.Frame();
        EXPECT_FLOAT_EQ(profile->depthOfField.focusDistance, 3.0f);
        EXPECT_FLOAT_EQ(profile->depthOfField.focalLength, 22.0f);
    }
    mController.SetCameraMode(CameraMode::PlayerFocused);
    EXPECT_EQ(mController.GetCameraMode(), CameraMode::PlayerFocused);
    const DrivenRace live = Race(sample.waypoints, sample.style);
    EXPECT_GE(profile->depthOfField.focusDistance, 5.0f);
    ASSERT_TRUE(live.Ended) << live.Describe() << " started " << mController.GamePlay()->RaceStarted();
    EXPECT_EQ(live.Reason, RaceEndReason::Finished);
    const PlayerStats& stats = StateService::Get().PlayerState.UnsavedStats;
    EXPECT_EQ(stats.StartsDownhill() + stats.StartsSuperG(), counted ? 1 : 0);
    EXPECT_EQ(stats.FinishesDownhill() + stats.FinishesSuperG(), counted ? 1 : 0);
    const std::optional<ReplayData> replay = mController.GetLivePlayerReplay();
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(replay->FinishTimeMsec, live.TimeMsec);
    EXPECT_TRUE(mBackend.CallsOf("ranking_score").empty()) << "a live racer is not scored";

    // The upload carries the run; it becomes the held own replay.
    if (ranked)
    {
        mBackend.Reply("ranking_update", true, "");
        auto uploaded = Run(mController.SaveLivePlayerReplay());
        ASSERT_TRUE(uploaded && uploaded->Success()) << (uploaded ? uploaded->Message() : "no answer");
        const auto updates = mBackend.CallsOf("ranking_update");
        ASSERT_EQ(updates.size(), 1u);
        const auto payload = nlohmann::json::parse(updates[0].Payload);
        EXPECT_EQ(payload["trackid"], "sample-course");
        EXPECT_EQ(payload["time"], std::to_string(live.TimeMsec));
        EXPECT_EQ(payload["replay"], replay->InputStreamData);
        ASSERT_NE(game.RaceState.PlayerReplay, nullptr);
        EXPECT_EQ(game.RaceState.PlayerReplay->FinishTimeMsec, live.TimeMsec);
    }

    // The run raced again as a ghost finishes at the same time, and the ghost is scored with no drift.
    mController.EnableLivePlayer(false, nullptr);
    mController.AddReplay(*replay, true, true);
    ASSERT_EQ(mController.GetPlayerCount(), 1);
    resources = Run(mController.LoadPlayerResources());
    ASSERT_TRUE(resources.has_value() && static_cast<bool>(*resources));
    EXPECT_EQ(mController.GetRacePlayType(), ERacePlayType::ReplayFromRaceStart);
    const DrivenRace ghost = Race(sample.waypoints, sample.style);
    ASSERT_TRUE(ghost.Ended);
    EXPECT_EQ(ghost.Reason, RaceEndReason::ReplayFinished);
    EXPECT_EQ(ghost.TimeMsec, live.TimeMsec);
    for (int i = 0; i < 3; ++i)
        mApp.Frame();
    const auto scores = mBackend.CallsOf("ranking_score");
    ASSERT_EQ(scores.size(), ranked ? 1u : 0u) << "ghosts of ranked courses are scored at the race end";
    if (ranked)
    {
        const auto score = nlohmann::json::parse(scores[0].Payload);
        EXPECT_EQ(score["playerid"], "p-self");
        EXPECT_EQ(score["score"], "1") << "a ghost that followed its run has no drift";
    }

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
    // Back in the menu, the camera no longer listens; the menu does when its scene has a listener.
    EXPECT_FALSE(camera->GetEnable3dListener());
    EXPECT_EQ(menu->GetEnableMenuListener(), menu->MenuAudioListener != nullptr);
    EXPECT_EQ(engine::AudioSystem::ActiveListener(), menu->MenuAudioListener);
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
