/*
 * Declares the adapter that lets the race pages work against IRaceScreenController instead of the
 * race controller itself. Its only state is a reference to that controller, so race state, players
 * and camera live there and two adapters around one controller would show the same race. Pages
 * reach an instance through RaceScreens::Controller(), which builds it and replaces it when the
 * registered controller changes.
 */
#pragma once

#include "game/menu/race/IRaceScreenController.h"

namespace korveld
{

// A forward declaration is enough because only a reference is stored here; the methods that use
// the controller are defined in the .cpp, which includes its header.
class RaceControllerCommon;

/// The race pages' controller in the game: forwards every call to the registered race controller and reads its
/// racers into the screens' records.
class RaceScreenController final : public IRaceScreenController
{
public:
    // Keeps a reference without taking ownership, so the controller must outlive the adapter. No
    // call is made on it during construction.
    explicit RaceScreenController(RaceControllerCommon& controller) : mController(controller) {}

    void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                   ChallengeFlags challengeFlags, std::int32_t run) override;
    void LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                          std::string replayPlayerId, std::string challengeId, DoneCallback callback) override;
    void UnloadArea(bool keepCore, DoneCallback callback) override;
    std::vector<EReplaySelection> GetAvailableReplayTypes() const override;
    ERacePlayType GetRacePlayType() const override;
    TrackRaceType GetRaceType() const override;
    bool HasExperimentalPhysics(TrackRaceType raceType) const override;

    void EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings) override;
    void AddReplay(const ReplayData& replay, bool focus, bool wasLive) override;
    void SetReplays(const std::vector<ReplayData>& replays) override;
    void RemoveAllPlayers() override;
    std::int32_t GetPlayerCount() const override;
    void SetFocusedPlayer(std::int32_t index) override;
    bool HasLivePlayer() const override;
    // Empty when there is no such racer. The record does not follow the racer, so read it again
    // for current values.
    std::optional<RaceScreenRacer> GetLivePlayer() const override;
    std::optional<RaceScreenRacer> GetGhost() const override;
    engine::Task<engine::Result<void>> LoadPlayerResources() override;
    std::vector<ReplayData> GetReplays() const override;
    std::optional<ReplayData> GetLivePlayerReplay() const override;
    std::vector<std::string> GetReplayPlayerNames() const override;

    void PlayerPrepare() override;
    void SetToStart() override;
    // Takes the callbacks by value because they are moved out one by one; a caller that still
    // needs its own set passes a copy.
    void StartRace(RaceCallbacks callbacks, float livePlayerStartFactor) override;
    void UpdateInputs(float xAxis, float yAxis, bool jumpKey) override;
    void ResetAfterCrash() override;

    float GetCurrentRaceTime() const override;
    float GetCurrentSpeed() const override;
    void GetRaceProgress(float& focused, float& other) const override;
    // `leaders` is overwritten and resized to the number of checkpoints; earlier contents do not
    // matter.
    void GetLeadingPlayersForCheckpoints(std::vector<ECheckpointLeader>& leaders) const override;
    std::vector<float> GetCheckpointRelativeDistances() const override;
    std::vector<float> GetSplittimeDiffsForFocusedPlayer() const override;
    bool IsFocusedOffPiste() const override;
    RaceDebugInfo GetDebugInfo() const override;
    // May be used only as long as the controller keeps the timer; the adapter neither owns nor
    // checks it.
    FrameTimer* GetFrameTimer() const override;

    void SetCameraMode(CameraMode mode) override;
    CameraMode GetCameraMode() const override;
    void SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation) override;

    void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override;
    void LoadReplayByRank(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                          std::int32_t season, ReplayCallback callback) override;
    void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) override;
    engine::Task<BackendReply> SaveLivePlayerReplay() override;
    void RateTrack(std::int32_t score) override;

private:
    // Being a reference, it makes the adapter impossible to reassign, which is why another
    // controller means another adapter.
    RaceControllerCommon& mController;
};

} // namespace korveld
