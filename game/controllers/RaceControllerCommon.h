#pragma once

#include "engine/async/Task.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/backend/api/BackendReply.h"
#include "game/core/RaceControllerBase.h"
#include "game/core/ResourceService.h"
#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Scene;
} // namespace korveld::engine

namespace korveld
{

struct AreaData;
class CoreSceneSetup;
class GameplayBase;
class PlayerLogicBase;
class RaceArea;
class RaceCamera;
class RaceSceneSetup;
class RaceServices;
class SegmentGroupManager;
class TreeManager;
class SkierFactory;
class TrackData;
class TrackDefinition;
class TrackPlayerSettings;
class TrackRenderer;

/// The race controller: loads a ski area for racing and unloads it, builds the course and the race driver of its
/// discipline on the area, puts the live racer and the ghosts on it, starts the race and forwards its events,
/// drives the game camera and its preview flights, and runs the ghost scoring pass at every race end. The online
/// operations (replay download and upload, scoring, rating, settings) are supplied by the derived controller.
///
/// Ownership: the race driver (a component on the core scene's gameplay root) and its course renderer (under the
/// course root) are made by course generation or a preview flight and destroyed by the unload or the next flight;
/// the adapters the driver reaches the area through live as long as the driver. Everything else belongs to the
/// state holder and to the loaded scenes.
///
/// Every loading step clears GameStateData.IsLoading and the loading screen on every path; a failed area load or
/// course generation answers its error and leaves the area state the scene service restored.
class RaceControllerCommon : public RaceControllerBase
{
public:
    RaceControllerCommon();
    ~RaceControllerCommon() override;

    // ---- Area and course ----

    /// Loads the area for racing without a course; `done` runs inside the load, with the loading screen on.
    void LoadArea(std::int32_t areaId, std::function<void(float)> progress, DoneCallback done) override;
    /// Loads the area for racing and, given a course, builds it. The area already loaded for racing answers success
    /// at once and builds nothing; another area loaded answers a failure.
    engine::Task<ResourceService::LoadingResult> LoadAreaAndTrack(std::int32_t areaId,
                                                                  std::shared_ptr<TrackData> trackData,
                                                                  WeatherType weather, std::string replayPlayerId,
                                                                  std::string challengeId);
    /// The callback form: the callback gets the result's success and error text, with the loading screen off.
    void LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                          std::string replayPlayerId, std::string challengeId, DoneCallback callback) override;
    /// Builds the course and the race driver on the loaded area under the loading screen.
    void GenerateTrack(std::shared_ptr<TrackData> trackData, WeatherType weather, DoneCallback callback) override;
    /// Course generation shared by the operations above. A course that cannot be built (undecodable data, no
    /// renderer template for its discipline, no skier for it, a renderer that fails) answers false with the
    /// reason, calls `done` with it, and leaves no driver behind.
    engine::Task<bool> GenerateTrackAsync(std::shared_ptr<TrackData> trackData, WeatherType weather,
                                          std::string challengeId, DoneCallback done);
    /// Unloads the racing part of the area and returns to the course list's scene state.
    void UnloadArea(bool keepCore, DoneCallback callback) override;
    engine::Task<void> UnloadAreaAsync(DoneCallback callback);

    // ---- Race parameters ----

    void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                   ChallengeFlags challengeFlags, std::int32_t run) override;
    std::vector<EReplaySelection> GetAvailableReplayTypes() const override;
    ERacePlayType GetRacePlayType() const override;
    bool IsTraining() const override;
    TrackRaceType GetRaceType() const override;
    bool HasExperimentalPhysics(TrackRaceType raceType) const override;

    // ---- Racers ----

    void EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings) override;
    void AddReplay(const ReplayData& replayData, bool focus, bool wasLive) override;
    void SetReplays(const std::vector<ReplayData>& replays) override;
    void RemoveReplay(const std::string& playerId) override;
    void RemoveAllPlayers() override;
    std::int32_t GetPlayerCount() const override;
    void SetFocusedPlayer(std::int32_t index) override;
    bool HasLivePlayer() const override;
    PlayerLogicBase* GetLivePlayer() const override;
    PlayerLogicBase* GetFocusedPlayer() const override;
    PlayerLogicBase* GetGhost() const override;
    engine::Task<engine::Result<void>> LoadPlayerResources() override;
    std::vector<ReplayData> GetReplays() const override;
    std::optional<ReplayData> GetLivePlayerReplay() const override;
    std::vector<std::string> GetReplayPlayerNames() const override;

    // ---- The race ----

    void PlayerPrepare() override;
    void SetToStart() override;
    void StartRace(RaceFinishCallback raceFinished, std::function<void(bool, float)> splitTime,
                   std::function<void(std::int32_t, float)> splitTimeUpdate, std::function<void()> crash,
                   std::function<void(float)> jump, std::function<void()> flagMissed,
                   float livePlayerStartFactor) override;
    void UpdateInputs(float xAxis, float yAxis, bool jumpKey) override;
    void ResetAfterCrash() override;

    // ---- Read-outs ----

    float GetCurrentRaceTime() const override;
    float GetCurrentSpeed() const override;
    void GetRaceProgress(float& focusedPlayerProgress, float& otherPlayerProgress) const override;
    std::vector<PlayerLogicBase*> GetLeadingPlayersForCheckpoints() const override;
    std::vector<float> GetCheckpointRelativeDistances() const override;
    std::vector<float> GetSplittimeDiffsForFocusedPlayer() const override;

    // ---- Camera ----

    void SetCameraMode(CameraMode mode) override;
    CameraMode GetCameraMode() const override;
    void SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation) override;
    /// Flies the camera along a start area's sequence (or the area overview for a negative anchor) on an empty
    /// free-ride course; `finished` is called once, also when no sequence can be flown.
    void StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished) override;
    engine::Task<void> StartPreviewSequenceAsync(std::int32_t anchorId, std::function<void()> finished);

    /// The frame timer on the core scene's camera object; none without a core scene.
    FrameTimer* GetFrameTimer() const override;
    /// Not supported: logs an error and answers rank -1 with the not-implemented text.
    void FindPlayer(std::int32_t rank, std::string name, std::string challengeId, FindPlayerCallback callback) override;

    // ---- Online operations ----

    void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override = 0;
    void LoadReplay(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override = 0;
    void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) override = 0;
    engine::Task<BackendReply> SaveLivePlayerReplay() override = 0;
    engine::Task<BackendReply> ScoreReplay(std::string playerId, std::string trackId, std::string challengeId,
                                           WeatherType weather, std::int32_t season, float drift) override = 0;
    void UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings> settings, DoneCallback callback) override = 0;
    void RateTrack(std::int32_t score) override = 0;

    /// The ghost scoring pass of a race end: each ghost of a published, non-free course that finished (its
    /// position drift) or went invalid (drift 10) is scored in list order, one after the other.
    engine::Task<void> ScoreGhosts();

    // ---- Access for the race pages and tests ----

    GameplayBase* GamePlay() const { return mGamePlay; }
    TrackRenderer* Renderer() const { return mRenderer; }
    /// The race views on the core scene's camera, or null without a core scene.
    RaceCamera* Camera() const;
    /// The race-finished callback's last end reason and whether a scoring pass is running (read by tests).
    bool IsScoring() const { return mScoring; }

    /// Drift given to a ghost whose replayed run went invalid.
    static constexpr float INVALID_RUN_DRIFT = 10.0f;

    /// Dresses a skier template the controller builds itself (models, animation, the parts thrown at a crash, made
    /// under `thrownTemplates`). The application sets it at start; without one those skiers race unseen.
    using SkierPresentation = std::function<void(engine::GameObject& skier, engine::GameObject& thrownTemplates)>;
    static void SetSkierPresentation(SkierPresentation presentation);

protected:
    void RefreshCoreQuality() override;
    void RefreshRaceQuality() override;
    /// The race-end handler: starts the ghost scoring, counts a finish, calls the stored callback.
    void OnRaceFinishCallback(RaceEndReason reason, std::int32_t timeMsec);

    StateService& State() const;
    CoreSceneSetup* Core() const;
    RaceSceneSetup* Race() const;
    /// The loaded area's slope-object groups and tree manager (null without a race scene or without them).
    SegmentGroupManager* GroupManager() const;
    TreeManager* Trees() const;
    /// Starts a task on the loop's scheduler.
    /// Switches between the 3D scene's audio listener (on the camera) and the menu's.
    void Use3dListener(bool use3d) const;
    static void Launch(engine::Task<void> task);
    void PushLoading(const std::string& category) const;
    void RemoveLoading(const std::string& category) const;

private:
    engine::Task<ResourceService::LoadingResult> SceneLoadAsync(const AreaData& area, DoneCallback done);
    engine::Task<void> SceneUnloadAsync(DoneCallback callback);
    engine::Task<void> LoadAreaTask(std::int32_t areaId, DoneCallback done);
    engine::Task<void> LoadAreaAndTrackTask(std::int32_t areaId, std::shared_ptr<TrackData> trackData,
                                            WeatherType weather, std::string challengeId, DoneCallback callback);
    engine::Task<void> GenerateTrackTask(std::shared_ptr<TrackData> trackData, WeatherType weather,
                                         DoneCallback callback);
    /// Creates the course renderer and the driver of `raceType`; false with the reason when it cannot.
    bool CreateDriver(TrackRaceType raceType, std::string& error);
    /// Gives the driver its world (camera, course, skiers, area, physics, terrain, loop clock).
    void InitDriver();
    /// The race scene's skier factory, or one built from the built-in skier templates.
    SkierFactory* Factory(std::string& error);
    /// Releases and destroys the driver and its course renderer.
    void DestroyDriver();
    void ProgressStep(const std::string& status, float progress) const;
    void CountStart();
    void CountFinish();

    GameplayBase* mGamePlay = nullptr;
    TrackRenderer* mRenderer = nullptr;
    std::unique_ptr<TrackDefinition> mTrackDefinition;
    std::unique_ptr<RaceArea> mRaceArea;
    std::unique_ptr<RaceServices> mServices;
    RaceFinishCallback mRaceFinishCallback;
    std::string mRequestedReplayId;
    /// Skier templates built from the built-in texts when the race scene has no factory; never loaded as a scene.
    std::unique_ptr<engine::Scene> mSkierTemplates;
    SkierFactory* mOwnFactory = nullptr;
    bool mScoring = false;
};

} // namespace korveld
