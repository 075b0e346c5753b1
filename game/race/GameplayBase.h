#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkierWorld.h"
#include "game/race/PlayerLogicBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class PhysicsWorld;
class Time;
} // namespace korveld::engine

namespace korveld
{

class FinishController;
class IRaceArea;
class ITerrainManager;
class IRaceCamera;
class IRaceCourse;
class IRaceServices;
class InputStream;
class PlayerLogicBase;
class SkierFactory;
class SkierPhysicsBase;
class TrackPlayerSettings;

/// What a race driver is set up with (GameplayBase::Init). None of it is owned but the course renderer, which the
/// driver owns from Init to Release; everything else must outlive the driver's use.
struct RaceSetup
{
    IRaceCamera* CameraManager = nullptr;
    IRaceCourse* TrackRenderer = nullptr;
    SkierFactory* Factory = nullptr;
    IRaceArea* SegmentManager = nullptr;
    /// The physics scene of the race (the skiers' ground rays); null: the skiers find no ground.
    engine::PhysicsWorld* Physics = nullptr;
    /// The area's terrain holder (light map under the feet); may be null.
    const ITerrainManager* Terrain = nullptr;
    /// The clocks of the frame loop the race runs in: Init sets their fixed step to the race's, and the visuals
    /// interpolate between ticks by them. Null for a driver stepped by hand (tools, benchmarks).
    engine::Time* LoopClock = nullptr;
};

/// Runs one race on a loaded course: owns the racers (at most one live racer and any number of ghosts), steps
/// them on the fixed step of 0.02 s, counts race frames, decides when the race is over and reports race events
/// through six callbacks. It also answers the race screens, the cameras and the skier physics.
///
/// Race time is counted in frames; times in milliseconds are 32-bit integers, 1,200,000 ms standing for a missing
/// finish time and capping the race. The four discipline drivers differ only in race type, racer class, progress
/// support and two messages.
class GameplayBase : public engine::Component, public ISkierRaceContext
{
public:
    using RaceFinishedCallback = std::function<void(RaceEndReason reason, std::int32_t timeMsec)>;
    using SplitTimeCallback = std::function<void(bool focused, float raceTime)>;
    using SplitTimeUpdateCallback = std::function<void(std::int32_t checkpointIdx, float difference)>;
    using CrashCallback = std::function<void()>;
    using JumpDistanceCallback = std::function<void(float distance)>;
    using FlagMissedCallback = std::function<void()>;

    /// Race frames are 20 ms.
    static constexpr float FIXED_STEP = 0.02f;
    /// The focused racer's jumps longer than this are reported, metres.
    static constexpr float JUMP_REPORT_DISTANCE = 5.0f;

    ~GameplayBase() override;

    // ---- Virtual operations in slot order ----

    /// Whether the race screens show progress bars.
    virtual bool SupportsProgress() const = 0;
    /// Stores the collaborators (the course renderer is owned from here to Release) and the racers' world,
    /// empties the racer list, clears the focus, not started, frame 0, paused; tells the camera; initialises the
    /// finish run-out path; sets the loop's fixed step to 0.02 s.
    virtual void Init(const RaceSetup& setup);
    /// Adds and focuses the live racer; false when a live racer or a racer of that id exists.
    virtual bool AddLivePlayer(const std::string& playerId, const std::string& playerName,
                               std::shared_ptr<TrackPlayerSettings> playerSettings);
    /// Replaces every racer but a focused live one by ghosts of `replays`; undecodable replays and replays without
    /// a template of their physics version are skipped.
    virtual void SetReplays(const std::vector<ReplayData>& replays);
    /// Adds one ghost; focuses it when `focus` or nothing was focused.
    virtual void AddReplayPlayer(const ReplayData& replay, bool focus, bool wasLive);
    virtual void RemoveLivePlayer();
    /// Hands the power-start factor to a focused live racer's stream.
    virtual void SetLivePlayerStartFactor(float startFactor);
    /// Plays the start beep.
    virtual void PreparePlayer();
    /// Starts the race with its callbacks (refused, with a warning, while started).
    virtual void StartRace(RaceFinishedCallback raceFinishedCallback, SplitTimeCallback splitTimeCallback,
                           SplitTimeUpdateCallback splitTimeUpdateCallback, CrashCallback crashCallback,
                           JumpDistanceCallback jumpDistanceCallback, FlagMissedCallback flagMissedCallback);
    /// Called by a racer right after it finished: reports the end of the race when it is over.
    virtual void CheckForRaceFinished();
    /// Whether `player` wins among the racers.
    bool HasPlayerWon(const SkierPhysicsBase* player) const override;
    /// The course renderer (the skier physics reads start and gate poses and the ground layers).
    IRaceCourse* GetTrackRenderer() const override { return TrackRenderer; }
    /// Forwards the finish run-out's zoom to the camera.
    void SetFinishZoom(float finishZoom) override;
    /// Called by a ghost whose run became invalid: ends the viewing of replays.
    virtual void CheckForCrashedReplay();
    /// Records the live input at the current frame (steering and pose -1..1) while the focused live racer runs.
    virtual void SetLiveInput(float xAxis, float yAxis, bool jumpKey);
    /// Removes every racer and releases and destroys the course renderer.
    virtual void Release();

    // ---- Racers ----

    /// Sets up every racer in list order and resets it; the first failure ends the task.
    engine::Task<engine::Result<void>> SetupPlayers();
    bool PlayersLoaded() const override;
    void RemoveReplayPlayer(const std::string& playerId);
    void RemoveAllPlayers();
    void SetFocusedPlayer(PlayerLogicBase* player);
    void SetFocusedPlayer(std::string_view playerName);
    void SetFocusedPlayer(int idx);
    /// Moves the focus from a ghost to the next racer (wrapping); the camera is not told.
    void FocusNextPlayer();
    PlayerLogicBase* FocusedPlayer() const { return mFocusedPlayer; }
    SkierPhysicsBase* FocusedPhysics() const override;
    /// A racer is focused and it is live.
    bool HasLivePlayer() const;
    const std::vector<std::unique_ptr<PlayerLogicBase>>& GetPlayers() const { return mPlayers; }
    PlayerLogicBase* GetByPlayerId(std::string_view playerId) const;
    std::vector<std::string> GetReplayPlayerNames() const;
    /// The focused live racer's valid run for upload, or none.
    std::optional<ReplayData> GetLivePlayerReplay() const;
    /// One record per racer, valid or not (names marked "-live" / "-ghost").
    std::vector<ReplayData> GetAllReplays() const;
    /// Resets and prewarms every racer; not started, frame 0, not paused.
    void ResetToStart();
    /// Puts a focused live racer back after a crash or a missed gate.
    void ResetAfterCrash();
    void SetLivePlayerSettings(const TrackPlayerSettings& settings);
    /// Clears every callback but the jump-distance one.
    void DisableCallbacks();

    // ---- Split times ----

    /// With exactly two racers, reports the running difference to the other racer for every checkpoint one has
    /// passed and the other not yet.
    void UpdateSplittimes();
    std::vector<float> GetSplittimeDiffsForPlayer(const PlayerLogicBase* player) const;
    /// Per checkpoint the racer with the smallest positive split time (earliest in list order on ties), or null.
    std::vector<PlayerLogicBase*> GetLeadingPlayersForCheckpoints() const;

    // ---- Queries ----

    /// The racers' world: the race step, the physics scene, the terrain holder and the loop's clocks.
    const SkierWorld& World() const override { return mWorld; }
    std::uint32_t Frame() const override { return mFrame; }
    bool Paused() const override { return mPaused; }
    bool RaceStarted() const override { return mRaceStarted; }
    bool RaceRunning() const { return mRaceStarted && !RaceFinishedForAll(); }
    bool RaceFinishedFocused() const;
    bool RaceFinishedForAll() const;
    void SetPause(bool pause) { mPaused = pause; }
    /// Frame x the race's fixed step, seconds (single precision).
    float RaceTime() const;
    float SpeedMps() const;
    float SpeedKmh() const { return SpeedMps() * 3.6f; }
    std::int32_t CheckPlayerSegment(const engine::Vector3& position, std::int32_t lastSegmentId) const;
    std::shared_ptr<FinishController> CreateFinishController();
    std::shared_ptr<FinishController> CreateFinishController(std::int32_t segmentId);
    /// The current area's catalogue version; 0 (logged) without an entry.
    std::int32_t GetAreaVersion() const;
    bool IsInFinishSegment(std::int32_t segmentId, engine::Vector2& leftFinishGate,
                           engine::Vector2& rightFinishGate) const;

    // ---- Forwarders used by the racers ----

    void RaceFinishedCallbackInvoke(RaceEndReason reason, std::int32_t timeMsec);
    void SplitTimeCallbackInvoke(bool focusedPlayer, float raceTime);
    void CrashCallbackInvoke();
    void JumpDistanceCallbackInvoke(float distance);
    void FlagMissedCallbackInvoke();

    // ---- Engine hooks (public so tools and benchmarks can drive a driver without a frame loop) ----

    /// The fixed-step update: every racer's step in list order, then the frame count and the race-time cap.
    void RunFixedStep();
    /// The per-frame update: ghost fade near the focused racer, then the split-time updates.
    void RunFrameUpdate();

    /// The application state the driver reads; null gives the defaults of IRaceServices. Not owned.
    void SetServices(IRaceServices* services) { mServices = services; }
    IRaceServices* Services() const { return mServices; }

    // ---- Collaborators ----

    IRaceCourse* TrackRenderer = nullptr;
    SkierFactory* Factory = nullptr;
    IRaceCamera* CameraManager = nullptr;

    IRaceArea* SegmentManager() const { return mSegmentManager; }
    /// The discipline's race type.
    virtual TrackRaceType RaceType() const = 0;

protected:
    GameplayBase() = default;

    void FixedUpdate() override { RunFixedStep(); }
    void Update() override { RunFrameUpdate(); }

    /// The discipline's racer.
    virtual std::unique_ptr<PlayerLogicBase> CreatePlayer(RacerSetup setup) = 0;
    /// Error texts for an undecodable replay, followed by the player's name.
    virtual const char* InvalidReplayMessage() const = 0;
    virtual const char* InvalidAddedReplayMessage() const = 0;

private:
    /// Decodes a replay into a ghost (null when skipped, with its message).
    std::unique_ptr<PlayerLogicBase> MakeGhost(const ReplayData& replay, const char* invalidMessage, bool visible);
    bool GhostsVisible() const;
    /// The end-of-race report, made once: the callbacks are cleared as DisableCallbacks does.
    void ReportRaceEnd(RaceEndReason reason, std::int32_t timeMsec);
    std::string LoggedInPlayerName() const;
    std::int32_t CurrentSeason() const;
    ReplayData MakeReplay(const PlayerLogicBase& player, std::string playerName) const;
    /// The loop's fixed step := the race's (when a loop clock was handed in).
    void SetLoopFixedStep();

    IRaceArea* mSegmentManager = nullptr;
    IRaceServices* mServices = nullptr;
    SkierWorld mWorld;
    engine::Time* mLoopClock = nullptr;
    bool mRaceStarted = false;
    RaceFinishedCallback mRaceFinishedCallback;
    SplitTimeCallback mSplitTimeCallback;
    SplitTimeUpdateCallback mSplitTimeUpdateCallback;
    CrashCallback mCrashCallback;
    JumpDistanceCallback mJumpDistanceCallback;
    FlagMissedCallback mFlagMissedCallback;
    std::vector<std::unique_ptr<PlayerLogicBase>> mPlayers;
    std::uint32_t mFrame = 0;
    bool mPaused = true;
    PlayerLogicBase* mFocusedPlayer = nullptr;
};

} // namespace korveld
