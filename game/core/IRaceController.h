#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "game/backend/api/BackendReply.h"
#include "game/model/IController.h"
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
class PlayerLogicBase;
class TrackData;
class TrackPlayerSettings;

/// The race controller as the race pages, the ski-area preview and the settings service reach it: loads a ski area
/// for racing and unloads it, builds the course and its race driver, puts the live racer and the ghosts on it,
/// starts the race and forwards its events, drives the camera and its preview flights, and carries replays and
/// scores to and from the game server. Callers never touch the race scene, the driver or the backend themselves.
///
/// Everything runs on the main thread; callbacks are called there, a done or finish callback at most once per call.
/// Operations that need the race driver answer a neutral value (0, none, empty) when there is none.
class IRaceController : public IController
{
public:
    using DoneCallback = std::function<void(bool success, std::string message)>;
    using ReplayCallback = std::function<void(std::optional<ReplayData> replay, std::string message)>;
    using RaceFinishCallback = std::function<void(RaceEndReason reason, std::int32_t timeMsec, bool)>;
    using FindPlayerCallback = std::function<void(std::int32_t rank, std::string message)>;

    // ---- Area and course ----

    /// Loads the ski area for racing without a course; progress shows on the loading screen.
    virtual void LoadArea(std::int32_t areaId, std::function<void(float)> progress, DoneCallback done) = 0;
    /// Unloads the racing part of the area and returns to the course list (`keepCore` has no effect).
    virtual void UnloadArea(bool keepCore, DoneCallback callback) = 0;
    /// Builds the course and the race driver on the loaded area under the loading screen.
    virtual void GenerateTrack(std::shared_ptr<TrackData> trackData, WeatherType weather, DoneCallback callback) = 0;
    /// Loads the area for racing and, given a course, builds it; the callback gets the success and the error text.
    virtual void LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData, WeatherType weather,
                                  std::string replayPlayerId, std::string challengeId, DoneCallback callback) = 0;
    /// Gives the live racer new settings.
    virtual void UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings> settings, DoneCallback callback) = 0;
    /// Not supported by any race controller: the callback gets rank -1 and the not-implemented error.
    virtual void FindPlayer(std::int32_t rank, std::string name, std::string challengeId,
                            FindPlayerCallback callback) = 0;

    // ---- Replays from the server ----

    virtual void LoadReplay(std::string playerId, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) = 0;
    virtual void LoadReplay(std::int32_t rank, std::string trackId, std::string challengeId, WeatherType weather,
                            std::int32_t season, ReplayCallback callback) = 0;
    virtual void LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId,
                                    WeatherType weather, std::int32_t season, ReplayCallback callback) = 0;

    // ---- Racers ----

    virtual void AddReplay(const ReplayData& replayData, bool focus, bool wasLive) = 0;
    virtual void SetReplays(const std::vector<ReplayData>& replays) = 0;
    virtual void RemoveReplay(const std::string& playerId) = 0;
    virtual void EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings) = 0;
    virtual void RemoveAllPlayers() = 0;
    virtual std::int32_t GetPlayerCount() const = 0;
    /// Uploads the live run as the player's replay.
    virtual engine::Task<BackendReply> SaveLivePlayerReplay() = 0;
    virtual std::optional<ReplayData> GetLivePlayerReplay() const = 0;
    virtual std::vector<ReplayData> GetReplays() const = 0;
    /// True when a driver exists and its focused racer is the live racer.
    virtual bool HasLivePlayer() const = 0;
    virtual std::vector<std::string> GetReplayPlayerNames() const = 0;
    virtual void SetFocusedPlayer(std::int32_t index) = 0;

    // ---- The race ----

    virtual void SetToStart() = 0;
    /// Plays the start beep of the start area.
    virtual void PlayerPrepare() = 0;
    /// Loads the racers' skier models and outfits.
    virtual engine::Task<engine::Result<void>> LoadPlayerResources() = 0;
    virtual void SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                           ChallengeFlags challengeFlags, std::int32_t run) = 0;
    virtual void StartRace(RaceFinishCallback raceFinished, std::function<void(bool, float)> splitTime,
                           std::function<void(std::int32_t, float)> splitTimeUpdate, std::function<void()> crash,
                           std::function<void(float)> jump, std::function<void()> flagMissed,
                           float livePlayerStartFactor) = 0;

    // ---- Camera ----

    virtual void SetCameraMode(CameraMode mode) = 0;
    /// `PlayerReplay` when there is no driver.
    virtual CameraMode GetCameraMode() const = 0;
    /// Flies the camera along a start area's sequence (or the area overview); `finished` is called once.
    virtual void StartPreviewSequence(std::int32_t anchorId, std::function<void()> finished) = 0;
    virtual void SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation) = 0;
    /// Re-applies the graphics quality to the camera, trees and slope objects once loading has finished; runs as
    /// a task nobody awaits (waits while GameStateData.IsLoading, up to 10 s of focused time).
    virtual void RefreshQualitySettings() = 0;

    // ---- Read-outs and input ----

    /// Seconds of race time; 0 without a driver.
    virtual float GetCurrentRaceTime() const = 0;
    /// The focused racer's speed in km/h; 0 without a driver.
    virtual float GetCurrentSpeed() const = 0;
    virtual void ResetAfterCrash() = 0;
    /// One frame of live input.
    virtual void UpdateInputs(float xAxis, float yAxis, bool jumpKey) = 0;
    /// Sends the player's rating (0..5) of the current course.
    virtual void RateTrack(std::int32_t score) = 0;
    virtual PlayerLogicBase* GetLivePlayer() const = 0;
    virtual PlayerLogicBase* GetFocusedPlayer() const = 0;
    /// With exactly two racers the one not focused; otherwise none.
    virtual PlayerLogicBase* GetGhost() const = 0;
    /// A race outside any competition.
    virtual bool IsTraining() const = 0;
    virtual ERacePlayType GetRacePlayType() const = 0;
    /// The course's discipline; `Downhill` when no course is set.
    virtual TrackRaceType GetRaceType() const = 0;
    /// Sends one ghost's drift score.
    virtual engine::Task<BackendReply> ScoreReplay(std::string playerId, std::string trackId, std::string challengeId,
                                                   WeatherType weather, std::int32_t season, float drift) = 0;
    virtual void GetRaceProgress(float& focusedPlayerProgress, float& otherPlayerProgress) const = 0;
    /// The fastest racer at each checkpoint.
    virtual std::vector<PlayerLogicBase*> GetLeadingPlayersForCheckpoints() const = 0;
    /// Each checkpoint's distance as a share of the course length.
    virtual std::vector<float> GetCheckpointRelativeDistances() const = 0;
    virtual std::vector<float> GetSplittimeDiffsForFocusedPlayer() const = 0;
    /// The frame timer of the core scene's camera; none without a core scene.
    virtual FrameTimer* GetFrameTimer() const = 0;
    virtual std::vector<EReplaySelection> GetAvailableReplayTypes() const = 0;
    /// Whether the last skier version listed for the race type is experimental; false without a race scene.
    virtual bool HasExperimentalPhysics(TrackRaceType raceType) const = 0;
};

} // namespace korveld
