#pragma once

// A scripted race controller for the race screens' tests and benchmark: it records every call, answers replay
// requests from a table (at once or when the test says so), and lets the test fire the race callbacks and set
// the read-outs the displays show.

#include "game/menu/race/IRaceScreenController.h"
#include "game/model/TrackPlayerSettings.h"

#include <deque>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace korveld::racescreens
{

class FakeRaceScreenController final : public IRaceScreenController
{
public:
    /// Every call by name with its main argument ("LoadReplay player-7", "SetCameraMode 3", ...).
    std::vector<std::string> Calls;
    /// Whether a call whose text starts with `prefix` was made.
    bool Called(const std::string& prefix) const;
    int CountCalls(const std::string& prefix) const;

    // ---- Script ----
    /// Replays the requests answer with: by player id ("rank:1" for ranks, "next:<player>" for the next best).
    std::map<std::string, ReplayData> ReplaysByKey;
    /// Requests wait in Pending until AnswerPending (else they are answered at once).
    bool DeferReplayAnswers = false;
    struct PendingReplay
    {
        std::string Key;
        ReplayCallback Callback;
    };
    std::deque<PendingReplay> Pending;
    /// Answers the oldest pending request from the table; false when none waits.
    bool AnswerPending();

    bool LoadSucceeds = true;
    std::string LoadMessage = "ok";
    bool DeferLoad = false;
    DoneCallback PendingLoad;
    bool UnloadSucceeds = true;
    BackendReply UploadReply{true, "ok"};
    int Uploads = 0;
    std::vector<int> Ratings;

    TrackRaceType RaceType = TrackRaceType::Downhill;
    ChallengeFlags Flags = ChallengeFlags::None;
    ERacePlayType PlayType = ERacePlayType::Live;
    bool Experimental = false;
    bool LivePlayer = false;
    std::shared_ptr<TrackPlayerSettings> LiveSettings;
    std::vector<ReplayData> Replays;
    /// Replays the driver cannot use (a newer version) are dropped on SetReplays.
    bool DropReplays = false;
    std::optional<RaceScreenRacer> Live;
    std::optional<RaceScreenRacer> Ghost;
    std::optional<ReplayData> LiveReplay;
    CameraMode Camera = CameraMode::Preview;
    int FocusedIndex = 0;

    float RaceTime = 0.0f;
    float Speed = 0.0f;
    float FocusedProgress = 0.0f;
    float OtherProgress = 0.0f;
    bool OffPiste = false;
    std::vector<float> CheckpointDistances;
    std::vector<ECheckpointLeader> Leaders;
    std::vector<float> SplitDiffs;
    std::vector<float> SplitDiffsOfSecondRacer;

    RaceCallbacks Callbacks;
    float StartFactor = -1.0f;
    /// Every UpdateInputs call: steering, pose, jump.
    struct Input
    {
        float Steering;
        float Pose;
        bool Jump;
    };
    std::vector<Input> Inputs;

    // ---- IRaceScreenController ----
    void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                   ChallengeFlags challengeFlags, std::int32_t run) override;
    void LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                          std::string replayPlayerId, std::string challengeId, DoneCallback callback) override;
    void UnloadArea(bool keepCore, DoneCallback callback) override;
    std::vector<EReplaySelection> GetAvailableReplayTypes() const override;
    ERacePlayType GetRacePlayType() const override { return PlayType; }
    TrackRaceType GetRaceType() const override { return RaceType; }
    bool HasExperimentalPhysics(TrackRaceType) const override { return Experimental; }

    void EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings) override;
    void AddReplay(const ReplayData& replay, bool focus, bool wasLive) override;
    void SetReplays(const std::vector<ReplayData>& replays) override;
    void RemoveAllPlayers() override;
    std::int32_t GetPlayerCount() const override;
    void SetFocusedPlayer(std::int32_t index) override;
    bool HasLivePlayer() const override { return LivePlayer; }
    std::optional<RaceScreenRacer> GetLivePlayer() const override { return LivePlayer ? Live : std::nullopt; }
    std::optional<RaceScreenRacer> GetGhost() const override { return Ghost; }
    engine::Task<engine::Result<void>> LoadPlayerResources() override;
    std::vector<ReplayData> GetReplays() const override { return Replays; }
    std::optional<ReplayData> GetLivePlayerReplay() const override { return LiveReplay; }
    std::vector<std::string> GetReplayPlayerNames() const override;

    void PlayerPrepare() override { Calls.push_back("PlayerPrepare"); }
    void SetToStart() override { Calls.push_back("SetToStart"); }
    void StartRace(RaceCallbacks callbacks, float livePlayerStartFactor) override;
    void UpdateInputs(float xAxis, float yAxis, bool jumpKey) override;
    void ResetAfterCrash() override { Calls.push_back("ResetAfterCrash"); }

    float GetCurrentRaceTime() const override { return RaceTime; }
    float GetCurrentSpeed() const override { return Speed; }
    void GetRaceProgress(float& focused, float& other) const override;
    void GetLeadingPlayersForCheckpoints(std::vector<ECheckpointLeader>& leaders) const override;
    std::vector<float> GetCheckpointRelativeDistances() const override { return CheckpointDistances; }
    std::vector<float> GetSplittimeDiffsForFocusedPlayer() const override;
    bool IsFocusedOffPiste() const override { return OffPiste; }

    void SetCameraMode(CameraMode mode) override;
    CameraMode GetCameraMode() const override { return Camera; }
    void SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation) override
    {
        FreeCameraMoves.push_back({translation, rotation});
    }
    RaceDebugInfo GetDebugInfo() const override { return DebugInfo; }
    FrameTimer* GetFrameTimer() const override { return Timer; }
    /// What the debug panel reads.
    RaceDebugInfo DebugInfo;
    /// The camera's frame timer the overlay draws (none by default).
    FrameTimer* Timer = nullptr;
    /// Every free-camera movement and rotation passed.
    std::vector<std::pair<engine::Vector3, engine::Vector3>> FreeCameraMoves;

    void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                    std::int32_t season, ReplayCallback callback) override;
    void LoadReplayByRank(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                          std::int32_t season, ReplayCallback callback) override;
    void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) override;
    engine::Task<BackendReply> SaveLivePlayerReplay() override;
    void RateTrack(std::int32_t score) override { Ratings.push_back(score); }

private:
    void Request(const std::string& key, std::int32_t season, ReplayCallback callback);
};

/// A replay record for tests.
ReplayData MakeReplay(const std::string& playerId, const std::string& name, std::int32_t finishMsec);

} // namespace korveld::racescreens
