#pragma once

#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/physics/ISkierRaceContext.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class GameplayBase;
class ISkierAppearence;
class InputStream;
class SkierPhysicsBase;
class TrackPlayerSettings;

/// What a racer is created with (GameplayBase::CreatePlayer).
struct RacerSetup
{
    /// The skier template the racer copies its model from (not owned).
    SkierPhysicsBase* Prefab = nullptr;
    /// Ski settings and outfit of the run; a default record when null.
    std::shared_ptr<TrackPlayerSettings> Settings;
    /// A ghost's decoded stream; the live racer makes its own in Setup.
    std::unique_ptr<InputStream> Stream;
    std::string PlayerId;
    std::string PlayerName;
    /// The live racer (IsLive and WasLive) or a ghost.
    bool IsLive = false;
    bool IsVisible = true;
    /// The finish time the run is known to have, milliseconds (ghosts; 0 for the live racer).
    std::int32_t ExpectedFinishTimeMsec = 0;
    std::int32_t Season = 0;
};

/// One skier in a race: the live racer the player steers, or a ghost re-simulating a recorded run. The driver
/// creates, owns and steps it; it owns its skier model (a copy of a skier template) and its input stream. Around
/// the physics it keeps the rules: segments, gates, split times, finish and finish time, jumps, crashes, invalid
/// runs, and the reset after a crash.
class PlayerLogicBase : public ISkierRacer
{
public:
    /// Stands for a missing finish time and caps the race time, milliseconds.
    static constexpr std::int32_t FINISH_TIME_MAX_MSEC = 1200000;
    static constexpr float FINISH_TIME_MAX_SEC = 1200.0f;
    /// FinishFrame while not finished.
    static constexpr std::uint32_t FRAME_NOT_FINISHED = 2147483647u;

    /// Takes the set-up (IsLive and WasLive from its IsLive) and sizes the split times to the course's checkpoints.
    PlayerLogicBase(GameplayBase& gameplay, RacerSetup setup);
    ~PlayerLogicBase() override;
    PlayerLogicBase(const PlayerLogicBase&) = delete;
    PlayerLogicBase& operator=(const PlayerLogicBase&) = delete;

    // ---- Virtual operations in slot order ----

    /// Back to the start for a new attempt.
    virtual void Reset();
    /// Releases the skier model.
    virtual void Remove();
    /// Index of the next gate to test (0 for free ride); 0 tells the race page that no gate was passed yet.
    std::int32_t NextFlagPairIndex() const override = 0;
    virtual void ResetAfterCrash() = 0;
    /// Takes the three ski shares of `settings` (the outfit stays) and hands the settings to stream and physics.
    virtual void UpdateSettings(const TrackPlayerSettings& settings);
    /// The racer's part of one fixed step.
    virtual void FixedStep() = 0;
    /// Where the skier lies along the course, 0..1.
    virtual float Progress();
    /// One physics tick and a visuals refresh (twice per racer before each start).
    virtual void Prewarm();
    /// Free ride: the skier is off the slope segments.
    virtual bool IsOffPiste() const { return false; }

    // ---- Non-virtual ----

    /// Makes the skier model and, for the live racer, the recording stream; loads the outfit; places the skier.
    /// A failing template copy or outfit load answers the failure and leaves the racer not loaded.
    engine::Task<engine::Result<void>> Setup();
    bool Loaded() const { return mLoaded; }
    /// A crash or a missed gate happened in this attempt.
    bool InvalidRun() const { return CrashedAtLeastOnce || MissedAtLeastOneFlag; }
    /// The skier model's physics, or null.
    SkierPhysicsBase* Physics() const;
    std::int32_t Season() const { return mSeason; }
    /// The build number of an application version string: the integer after the last "." (the whole string
    /// without one); false when that part is not a number.
    static bool ParseAppVersion(const std::string& version, std::uint32_t& build);

    // ISkierRacer
    bool IsVisible() const override { return Visible; }
    std::string RacerName() const override { return PlayerName; }

    // ---- Fields ----

    engine::Handle<SkierPhysicsBase> PlayerInstance;
    engine::Vector3 LastPlayerPos;
    std::unique_ptr<InputStream> Stream;
    bool IsLive = false;
    bool WasLive = false;
    std::string PlayerId;
    std::string PlayerName;
    /// Ski settings and outfit of the run; the live racer's recording stream shares this record.
    std::shared_ptr<TrackPlayerSettings> Settings;
    GameplayBase* Gameplay = nullptr;
    ISkierAppearence* SkierOutfit = nullptr;
    bool HasFinished = false;
    std::uint32_t FinishFrame = FRAME_NOT_FINISHED;
    std::int32_t FinishTimeMsec = FINISH_TIME_MAX_MSEC;
    bool CrashedAtLeastOnce = false;
    bool MissedAtLeastOneFlag = false;
    std::int32_t LastSegmentId = -1;
    std::int32_t ExpectedFinishTimeMsec = 0;
    /// Race time in seconds at each checkpoint, -1 where not passed.
    std::vector<double> SplitTimes;
    std::int32_t CurrentSplittimeIdx = -1;
    bool Visible = true;

protected:
    /// The driver's frame and the race's fixed step (single precision) for this step.
    std::uint32_t CurrentFrame() const;
    float FixedStepLength() const;
    /// A new attempt: not crashed, no gate missed, not finished, no segment, no finish frame or time, no split
    /// times.
    void ClearRun();
    /// The physics tick that starts every racer's step: before the start only the live racer's physics runs.
    /// Answers the physics when the race runs (the rest of the step follows), null otherwise.
    SkierPhysicsBase* TickPhysics();
    /// Step 4 shared by every racer: last position, jump report, crash bookkeeping. `afterCrashMark` runs right
    /// after a crash was marked (the slalom racer's extra crashed-replay check).
    void FinishStep(bool checkReplayAfterCrash);

    std::int32_t mLastSplineIndex = -1;
    SkierPhysicsBase* mPlayerPrefab = nullptr;
    std::int32_t mSeason = 0;
    bool mLoaded = false;
    /// Expires with the racer: a set-up suspended while the racer is removed ends without touching it.
    std::shared_ptr<bool> mLife = std::make_shared<bool>(true);
};

} // namespace korveld
