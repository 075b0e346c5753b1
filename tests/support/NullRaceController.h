/*
 * Stands in for a race controller by giving each operation it overrides a body that does nothing
 * or returns a fixed value. It declares no data members, so no call influences a later one: after
 * AddReplay, GetReplays is still empty, and SetCameraMode does not change what GetCameraMode
 * answers. The getters agree with one another on a controller without players, so a test that
 * overrides one of them may have to override its partners too. Pointer results are null and need a
 * check before use.
 */
#pragma once

#include "game/core/RaceControllerBase.h"

namespace korveld::testing
{

/// A race controller with no race: every operation answers the neutral value a controller without a race driver
/// answers (0, none, empty), and callbacks are not called. Tests derive from it and override what they watch.
class NullRaceController : public RaceControllerBase
{
public:
    // Code that waits for the done callback stays waiting, so a test that needs the load to
    // complete must override this and call the callback itself.
    void LoadArea(std::int32_t, std::function<void(float)>, DoneCallback) override {}
    void UnloadArea(bool, DoneCallback) override {}
    void GenerateTrack(std::shared_ptr<TrackData>, WeatherType, DoneCallback) override {}
    void LoadAreaAndTrack(std::int32_t, std::shared_ptr<TrackData>, WeatherType, std::string, std::string,
                          DoneCallback) override
    {
    }
    void UpdatePlayerSettings(std::shared_ptr<TrackPlayerSettings>, DoneCallback) override {}
    void FindPlayer(std::int32_t, std::string, std::string, FindPlayerCallback) override {}
    void LoadReplay(std::string, std::string, std::string, WeatherType, std::int32_t, ReplayCallback) override {}
    // Both LoadReplay overloads share one name: a derived class that overrides just one hides the
    // other from calls made through the derived type, unless it adds a using declaration.
    void LoadReplay(std::int32_t, std::string, std::string, WeatherType, std::int32_t, ReplayCallback) override {}
    void LoadNextBestReplay(std::string, std::string, std::string, WeatherType, std::int32_t, ReplayCallback) override
    {
    }
    void AddReplay(const ReplayData&, bool, bool) override {}
    void SetReplays(const std::vector<ReplayData>&) override {}
    void RemoveReplay(const std::string&) override {}
    void EnableLivePlayer(bool, std::shared_ptr<TrackPlayerSettings>) override {}
    void RemoveAllPlayers() override {}
    std::int32_t GetPlayerCount() const override { return 0; }
    // The body awaits nothing, so once the task runs it goes straight to its failure reply; the
    // caller sees a refused save, not an exception.
    engine::Task<BackendReply> SaveLivePlayerReplay() override { co_return BackendReply(false, "no race"); }
    std::optional<ReplayData> GetLivePlayerReplay() const override { return std::nullopt; }
    std::vector<ReplayData> GetReplays() const override { return {}; }
    bool HasLivePlayer() const override { return false; }
    std::vector<std::string> GetReplayPlayerNames() const override { return {}; }
    void SetFocusedPlayer(std::int32_t) override {}
    void SetToStart() override {}
    void PlayerPrepare() override {}
    // Succeeds, unlike the tasks that answer a BackendReply, so code that loads resources before a
    // race gets past this step.
    engine::Task<engine::Result<void>> LoadPlayerResources() override { co_return engine::Result<void>::Ok(); }
    void SetupRace(std::string, std::string, WeatherType, ChallengeFlags, std::int32_t) override {}
    // The finish callback is dropped with the others, so a race started here does not end until a
    // derived class keeps the callback and calls it.
    void StartRace(RaceFinishCallback, std::function<void(bool, float)>, std::function<void(std::int32_t, float)>,
                   std::function<void()>, std::function<void(float)>, std::function<void()>, float) override
    {
    }
    void SetCameraMode(CameraMode) override {}
    CameraMode GetCameraMode() const override { return CameraMode::PlayerReplay; }
    void StartPreviewSequence(std::int32_t, std::function<void()>) override {}
    void SetFreeCameraMovement(const engine::Vector3&, const engine::Vector3&) override {}
    float GetCurrentRaceTime() const override { return 0.0f; }
    float GetCurrentSpeed() const override { return 0.0f; }
    void ResetAfterCrash() override {}
    void UpdateInputs(float, float, bool) override {}
    void RateTrack(std::int32_t) override {}
    // Null here goes with HasLivePlayer answering false and GetPlayerCount answering 0; override
    // the three together to present a live player.
    PlayerLogicBase* GetLivePlayer() const override { return nullptr; }
    PlayerLogicBase* GetFocusedPlayer() const override { return nullptr; }
    PlayerLogicBase* GetGhost() const override { return nullptr; }
    bool IsTraining() const override { return true; }
    // Value-initialisation yields the enumeration's zero value without naming an enumerator.
    ERacePlayType GetRacePlayType() const override { return ERacePlayType{}; }
    TrackRaceType GetRaceType() const override { return TrackRaceType::Downhill; }
    engine::Task<BackendReply> ScoreReplay(std::string, std::string, std::string, WeatherType, std::int32_t,
                                           float) override
    {
        co_return BackendReply(false, "no race");
    }
    void GetRaceProgress(float& focused, float& other) const override
    {
        // Both outputs are written because callers may pass uninitialised floats and read them
        // afterwards.
        focused = 0.0f;
        other = 0.0f;
    }
    std::vector<PlayerLogicBase*> GetLeadingPlayersForCheckpoints() const override { return {}; }
    std::vector<float> GetCheckpointRelativeDistances() const override { return {}; }
    std::vector<float> GetSplittimeDiffsForFocusedPlayer() const override { return {}; }
    FrameTimer* GetFrameTimer() const override { return nullptr; }
    std::vector<EReplaySelection> GetAvailableReplayTypes() const override { return {}; }
    bool HasExperimentalPhysics(TrackRaceType) const override { return false; }
};

} // namespace korveld::testing
