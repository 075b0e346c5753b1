/*
 * Sits between the race pages and the registered race controller. Pages ask
 * RaceScreens::Controller() for the interface and get either the override or a cached adapter
 * around the controller now in the registry. Most adapter methods pass their arguments straight
 * on, moving strings, shared pointers and callbacks. The rest translate: racer pointers become
 * RaceScreenRacer records, checkpoint leaders become enum values, and the debug info is put
 * together from the focused racer's input and the live player's physics. No racer pointer is
 * handed to a page this way.
 */
#include "game/menu/race/RaceScreenController.h"

#include "game/controllers/RaceControllerCommon.h"
#include "game/core/ControllerManager.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

namespace
{
// Not owned: whoever sets it keeps it alive until it is replaced or cleared with null. While set,
// it wins over the registered controller.
IRaceScreenController* gOverride = nullptr;

// Reads the racer's state at the moment of the call, so a page asks again to see later changes. A
// missing racer gives an empty optional rather than a record of default values, which a page could
// mistake for a real racer.
std::optional<RaceScreenRacer> ReadRacer(const PlayerLogicBase* racer)
{
    if (racer == nullptr)
    {
        return std::nullopt;
    }
    RaceScreenRacer info;
    info.PlayerId = racer->PlayerId;
    info.PlayerName = racer->PlayerName;
    info.NextFlagPairIndex = racer->NextFlagPairIndex();
    info.CrashedAtLeastOnce = racer->CrashedAtLeastOnce;
    info.MissedAtLeastOneFlag = racer->MissedAtLeastOneFlag;
    info.IsOffPiste = racer->IsOffPiste();
    info.ExpectedFinishTimeMsec = racer->ExpectedFinishTimeMsec;
    // One entry per checkpoint of the course, the finish last; checkpoints not passed (and the finish, which keeps
    // no split of its own) hold -1. The finish page lists all but the last.
    info.SplitTimes = racer->SplitTimes;
    return info;
}
} // namespace

// Asks the registry on each call without an override, so the result follows a replaced controller.
// The adapter stays owned here and is destroyed when a later call builds a new one, so callers
// should ask again rather than keep the pointer. Null means there is neither an override nor a
// registered controller.
IRaceScreenController* RaceScreens::Controller()
{
    if (gOverride != nullptr)
    {
        return gOverride;
    }
    // One adapter per registered controller: the registry owns the controller for the whole run, and a new
    // registry (a test fixture) brings a new controller.
    static RaceControllerCommon* adapted = nullptr;
    static std::unique_ptr<RaceScreenController> adapter;
    RaceControllerCommon* controller = ControllerManager::TryGetController<RaceControllerCommon>();
    if (controller == nullptr)
    {
        return nullptr;
    }
    // The adapter holds a reference, which cannot be pointed at another object, so a different
    // controller needs a new adapter. For the same controller the existing adapter is returned and
    // pointers handed out earlier stay valid.
    if (controller != adapted || adapter == nullptr)
    {
        adapter = std::make_unique<RaceScreenController>(*controller);
        // Noted only after the adapter exists: if building it threw, the old address would remain
        // and the next call would try again.
        adapted = controller;
    }
    return adapter.get();
}

// Takes effect at the next Controller() call; a pointer already handed out keeps leading to the
// earlier target. Null switches back to the adapter.
void RaceScreens::SetController(IRaceScreenController* controller)
{
    gOverride = controller;
}

void RaceScreenController::SetupRace(std::string challengeId, std::string requestedReplayId, WeatherType weather,
                                     ChallengeFlags challengeFlags, std::int32_t run)
{
    mController.SetupRace(std::move(challengeId), std::move(requestedReplayId), weather, challengeFlags, run);
}

// The share in the track data and the callback both move on into the controller's call, so the
// adapter itself holds nothing for the duration of the load.
void RaceScreenController::LoadAreaAndTrack(std::int32_t areaId, std::shared_ptr<TrackData> trackData,
                                            WeatherType weather, std::string replayPlayerId, std::string challengeId,
                                            DoneCallback callback)
{
    mController.LoadAreaAndTrack(areaId, std::move(trackData), weather, std::move(replayPlayerId),
                                 std::move(challengeId), std::move(callback));
}

void RaceScreenController::UnloadArea(bool keepCore, DoneCallback callback)
{
    mController.UnloadArea(keepCore, std::move(callback));
}

std::vector<EReplaySelection> RaceScreenController::GetAvailableReplayTypes() const
{
    return mController.GetAvailableReplayTypes();
}

ERacePlayType RaceScreenController::GetRacePlayType() const
{
    return mController.GetRacePlayType();
}
TrackRaceType RaceScreenController::GetRaceType() const
{
    return mController.GetRaceType();
}
bool RaceScreenController::HasExperimentalPhysics(TrackRaceType raceType) const
{
    return mController.HasExperimentalPhysics(raceType);
}

void RaceScreenController::EnableLivePlayer(bool enable, std::shared_ptr<TrackPlayerSettings> playerSettings)
{
    mController.EnableLivePlayer(enable, std::move(playerSettings));
}

void RaceScreenController::AddReplay(const ReplayData& replay, bool focus, bool wasLive)
{
    mController.AddReplay(replay, focus, wasLive);
}

void RaceScreenController::SetReplays(const std::vector<ReplayData>& replays)
{
    mController.SetReplays(replays);
}
void RaceScreenController::RemoveAllPlayers()
{
    mController.RemoveAllPlayers();
}
std::int32_t RaceScreenController::GetPlayerCount() const
{
    return mController.GetPlayerCount();
}
void RaceScreenController::SetFocusedPlayer(std::int32_t index)
{
    mController.SetFocusedPlayer(index);
}
bool RaceScreenController::HasLivePlayer() const
{
    return mController.HasLivePlayer();
}
// Goes through ReadRacer like GetGhost, so a null racer from the controller reaches the page as an
// empty optional.
std::optional<RaceScreenRacer> RaceScreenController::GetLivePlayer() const
{
    return ReadRacer(mController.GetLivePlayer());
}
std::optional<RaceScreenRacer> RaceScreenController::GetGhost() const
{
    return ReadRacer(mController.GetGhost());
}
// Hands back the controller's own task. Nothing is awaited here, so the Result goes to whoever
// awaits the returned task.
engine::Task<engine::Result<void>> RaceScreenController::LoadPlayerResources()
{
    return mController.LoadPlayerResources();
}
std::vector<ReplayData> RaceScreenController::GetReplays() const
{
    return mController.GetReplays();
}
std::optional<ReplayData> RaceScreenController::GetLivePlayerReplay() const
{
    return mController.GetLivePlayerReplay();
}
std::vector<std::string> RaceScreenController::GetReplayPlayerNames() const
{
    return mController.GetReplayPlayerNames();
}

void RaceScreenController::PlayerPrepare()
{
    mController.PlayerPrepare();
}
void RaceScreenController::SetToStart()
{
    mController.SetToStart();
}
// Unpacks the callback record into six separate arguments. They are matched by position alone, so
// a callback added to RaceCallbacks or a changed parameter order in the controller must be
// followed here.
void RaceScreenController::StartRace(RaceCallbacks callbacks, float livePlayerStartFactor)
{
    mController.StartRace(std::move(callbacks.Finished), std::move(callbacks.SplitTime),
                          std::move(callbacks.SplitTimeUpdate), std::move(callbacks.Crash), std::move(callbacks.Jump),
                          std::move(callbacks.FlagMissed), livePlayerStartFactor);
}
// The axes go through as they come, with no clamping or dead zone applied at this level.
void RaceScreenController::UpdateInputs(float xAxis, float yAxis, bool jumpKey)
{
    mController.UpdateInputs(xAxis, yAxis, jumpKey);
}
void RaceScreenController::ResetAfterCrash()
{
    mController.ResetAfterCrash();
}

float RaceScreenController::GetCurrentRaceTime() const
{
    return mController.GetCurrentRaceTime();
}
float RaceScreenController::GetCurrentSpeed() const
{
    return mController.GetCurrentSpeed();
}
// Both references are passed on without being set first, so their values afterwards depend on the
// controller's call alone.
void RaceScreenController::GetRaceProgress(float& focused, float& other) const
{
    mController.GetRaceProgress(focused, other);
}

// Resizes the caller's vector to one entry per checkpoint, so a vector reused between calls can
// keep its storage. With racers A and B, A focused and leaders {A, B, null}, the result is
// Focused, Other, Nobody.
void RaceScreenController::GetLeadingPlayersForCheckpoints(std::vector<ECheckpointLeader>& leaders) const
{
    const std::vector<PlayerLogicBase*> first = mController.GetLeadingPlayersForCheckpoints();
    const PlayerLogicBase* focused = mController.GetFocusedPlayer();
    leaders.resize(first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        // The null test must come first: with no focused player, `focused` is null too, and an
        // entry without a leader would otherwise compare equal and be reported as Focused.
        leaders[i] = first[i] == nullptr   ? ECheckpointLeader::Nobody
                     : first[i] == focused ? ECheckpointLeader::Focused
                                           : ECheckpointLeader::Other;
    }
}

std::vector<float> RaceScreenController::GetCheckpointRelativeDistances() const
{
    return mController.GetCheckpointRelativeDistances();
}
std::vector<float> RaceScreenController::GetSplittimeDiffsForFocusedPlayer() const
{
    return mController.GetSplittimeDiffsForFocusedPlayer();
}
// Without a focused player the answer is false, so callers need no check of their own.
bool RaceScreenController::IsFocusedOffPiste() const
{
    const PlayerLogicBase* focused = mController.GetFocusedPlayer();
    return focused != nullptr && focused->IsOffPiste();
}

namespace
{
// Returns string literals, so the pointer stays valid for the whole run.
const char* PhaseName(SkierPhysicsBase::ESimulationPhase phase)
{
    using Phase = SkierPhysicsBase::ESimulationPhase;
    switch (phase)
    {
    case Phase::Prewarm:
        return "Prewarm";
    case Phase::Prepare:
        return "Prepare";
    case Phase::Starting:
        return "Starting";
    case Phase::Racing:
        return "Racing";
    case Phase::Finish:
        return "Finish";
    case Phase::Pose:
        return "Pose";
    }
    // Reached only by a value outside the listed phases. The switch has no default, which lets
    // compilers warn when a new phase is added without a name.
    return "";
}
} // namespace

// Combines two racers that need not be the same: the input comes from the focused one, the status
// from the live one. While a replay is focused, the steering shown is the replay's. Parts that
// cannot be read keep the record's defaults.
RaceDebugInfo RaceScreenController::GetDebugInfo() const
{
    RaceDebugInfo info;
    PlayerLogicBase* focused = mController.GetFocusedPlayer();
    const GameplayBase* gameplay = mController.GamePlay();
    // The input is looked up by frame, so it takes the gameplay for the frame number as well as a
    // racer with a stream.
    if (focused != nullptr && focused->Stream != nullptr && gameplay != nullptr)
    {
        focused->Stream->GetInput(gameplay->Frame(), info.Steering, info.Pose, info.PressJump);
    }
    const PlayerLogicBase* live = mController.GetLivePlayer();
    // A live player can exist while its instance yields no physics, hence the second null check
    // before the status is read.
    const SkierPhysicsBase* physics = live != nullptr ? live->PlayerInstance.Get() : nullptr;
    if (physics != nullptr)
    {
        // Pushing and crashing are more specific than the phase, so they are tested first and hide
        // its name. Pushing wins if both hold.
        info.LiveStatus = physics->IsPushing()    ? "Pushing"
                          : physics->IsCrashing() ? "Crashing"
                                                  : PhaseName(physics->GetSimulationPhase());
    }
    return info;
}

FrameTimer* RaceScreenController::GetFrameTimer() const
{
    return mController.GetFrameTimer();
}

void RaceScreenController::SetCameraMode(CameraMode mode)
{
    mController.SetCameraMode(mode);
}
CameraMode RaceScreenController::GetCameraMode() const
{
    return mController.GetCameraMode();
}
void RaceScreenController::SetFreeCameraMovement(const engine::Vector3& translation, const engine::Vector3& rotation)
{
    mController.SetFreeCameraMovement(translation, rotation);
}

void RaceScreenController::LoadReplay(std::string playerId, std::string trackId, std::string challengeId,
                                      WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    mController.LoadReplay(std::move(playerId), std::move(trackId), std::move(challengeId), weather, season,
                           std::move(callback));
}
// Has a name of its own in the interface but calls the controller's LoadReplay overload that takes
// a rank in place of the player id.
void RaceScreenController::LoadReplayByRank(std::int32_t rank, std::string trackId, std::string challengeId,
                                            WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    mController.LoadReplay(rank, std::move(trackId), std::move(challengeId), weather, season, std::move(callback));
}
void RaceScreenController::LoadNextBestReplay(std::string playerId, std::string trackId, std::string challengeId,
                                              WeatherType weather, std::int32_t season, ReplayCallback callback)
{
    mController.LoadNextBestReplay(std::move(playerId), std::move(trackId), std::move(challengeId), weather, season,
                                   std::move(callback));
}
// Returns the controller's task as it is; the backend's reply comes with awaiting it.
engine::Task<BackendReply> RaceScreenController::SaveLivePlayerReplay()
{
    return mController.SaveLivePlayerReplay();
}
void RaceScreenController::RateTrack(std::int32_t score)
{
    mController.RateTrack(score);
}

} // namespace korveld
