#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "game/backend/api/BackendReply.h"
#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{

class FrameTimer;
class TrackData;
class TrackPlayerSettings;

/// What the race screens read of one racer (the live racer, the focused racer or the ghost).
struct RaceScreenRacer
{
    std::string PlayerId;
    std::string PlayerName;
    /// Index of the next gate pair to pass; 0 before the first gate.
    std::int32_t NextFlagPairIndex = 0;
    bool CrashedAtLeastOnce = false;
    bool MissedAtLeastOneFlag = false;
    bool IsOffPiste = false;
    /// The finish time the racer's recording promises (ghosts), milliseconds.
    std::int32_t ExpectedFinishTimeMsec = 0;
    /// Race time in seconds at each checkpoint of the course, in order, the finish last; -1 where none was taken
    /// (a checkpoint not passed yet, and the finish, which keeps no split time of its own).
    std::vector<double> SplitTimes;
};

/// What the race page's debug panel shows.
struct RaceDebugInfo
{
    /// The focused racer's recorded input at the race's current frame.
    float Steering = 0.0f;
    float Pose = 0.0f;
    bool PressJump = false;
    /// The live racer's state: "Pushing", "Crashing" or its simulation phase's name; empty without one.
    const char* LiveStatus = "";
};

/// Who passed a checkpoint first, as the checkpoint markers colour it.
enum class ECheckpointLeader : std::int32_t
{
    Nobody = 0,
    Focused = 1,
    Other = 2,
};

/// The race controller as the race pages use it: area and course, racers, the race and its read-outs, the camera
/// and the online replay operations. The game's implementation forwards to the registered race controller; tests
/// put a scripted one in its place.
class IRaceScreenController
{
public:
    using DoneCallback = std::function<void(bool success, std::string message)>;
    using ReplayCallback = std::function<void(std::optional<ReplayData> replay, std::string message)>;
    using RaceFinishCallback = std::function<void(RaceEndReason reason, std::int32_t timeMsec, bool newBest)>;

    /// The six race callbacks handed to StartRace, in their order.
    struct RaceCallbacks
    {
        RaceFinishCallback Finished;
        std::function<void(bool focused, float raceTime)> SplitTime;
        std::function<void(std::int32_t index, float difference)> SplitTimeUpdate;
        std::function<void()> Crash;
        std::function<void(float distance)> Jump;
        std::function<void()> FlagMissed;
    };

    virtual ~IRaceScreenController() = default;

    // ---- Area and course ----
    virtual void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                           ChallengeFlags challengeFlags, std::int32_t run) = 0;
    virtual void LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                                  std::string replayPlayerId, std::string challengeId, DoneCallback callback) = 0;
    virtual void UnloadArea(bool keepCore, DoneCallback callback) = 0;
    virtual std::vector<EReplaySelection> GetAvailableReplayTypes() const = 0;
    virtual ERacePlayType GetRacePlayType() const = 0;
    virtual TrackRaceType GetRaceType() const = 0;
    virtual bool HasExperimentalPhysics(TrackRaceType raceType) const = 0;

    // ---- Racers ----
    virtual void EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings) = 0;
    virtual void AddReplay(const ReplayData& replay, bool focus, bool wasLive) = 0;
    virtual void SetReplays(const std::vector<ReplayData>& replays) = 0;
    virtual void RemoveAllPlayers() = 0;
    virtual std::int32_t GetPlayerCount() const = 0;
    virtual void SetFocusedPlayer(std::int32_t index) = 0;
    virtual bool HasLivePlayer() const = 0;
    virtual std::optional<RaceScreenRacer> GetLivePlayer() const = 0;
    virtual std::optional<RaceScreenRacer> GetGhost() const = 0;
    virtual engine::Task<engine::Result<void>> LoadPlayerResources() = 0;
    virtual std::vector<ReplayData> GetReplays() const = 0;
    virtual std::optional<ReplayData> GetLivePlayerReplay() const = 0;
    virtual std::vector<std::string> GetReplayPlayerNames() const = 0;

    // ---- The race ----
    virtual void PlayerPrepare() = 0;
    virtual void SetToStart() = 0;
    virtual void StartRace(RaceCallbacks callbacks, float livePlayerStartFactor) = 0;
    virtual void UpdateInputs(float xAxis, float yAxis, bool jumpKey) = 0;
    virtual void ResetAfterCrash() = 0;

    // ---- Read-outs ----
    /// Seconds since the start.
    virtual float GetCurrentRaceTime() const = 0;
    /// km/h of the focused racer.
    virtual float GetCurrentSpeed() const = 0;
    /// The focused and the other racer's progress, 0..1 (1 once finished); both 0 without progress.
    virtual void GetRaceProgress(float& focused, float& other) const = 0;
    /// Writes one entry per checkpoint into `leaders` (resized; no allocation once it has the size).
    virtual void GetLeadingPlayersForCheckpoints(std::vector<ECheckpointLeader>& leaders) const = 0;
    virtual std::vector<float> GetCheckpointRelativeDistances() const = 0;
    virtual std::vector<float> GetSplittimeDiffsForFocusedPlayer() const = 0;
    /// Whether the focused racer is off the piste now.
    virtual bool IsFocusedOffPiste() const = 0;
    /// Allocation-free: the texts are static.
    virtual RaceDebugInfo GetDebugInfo() const = 0;
    /// The race's frame timer for the frame-time overlay; null without one.
    virtual FrameTimer* GetFrameTimer() const = 0;

    // ---- Camera ----
    virtual void SetCameraMode(CameraMode mode) = 0;
    virtual CameraMode GetCameraMode() const = 0;
    virtual void SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation) = 0;

    // ---- Online operations ----
    virtual void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) = 0;
    virtual void LoadReplayByRank(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                                  std::int32_t season, ReplayCallback callback) = 0;
    virtual void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId,
                                    WeatherType weather, std::int32_t season, ReplayCallback callback) = 0;
    virtual engine::Task<BackendReply> SaveLivePlayerReplay() = 0;
    virtual void RateTrack(std::int32_t score) = 0;
};

/// Where the race pages find their controller: the one set by a test, else the game's adapter over the
/// registered race controller (null while none is registered).
class RaceScreens
{
public:
    static IRaceScreenController* Controller();
    /// Replaces the controller (not owned; null returns to the registered one).
    static void SetController(IRaceScreenController* controller);
};

} // namespace korveld
