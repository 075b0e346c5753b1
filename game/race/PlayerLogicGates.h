#pragma once

#include "engine/math/Vector3.h"
#include "game/course/FlagPair.h"
#include "game/race/PlayerLogicBase.h"

#include <optional>

namespace korveld
{

/// The racer of the gate disciplines (downhill, super-G, slalom): tests the next gate on every step, takes split
/// times at checkpoint gates, finishes at the finish gate and puts a crashed skier back at the last passed gate.
/// The disciplines differ only in the first and the finish gate and in a few messages (the subclasses' options).
class PlayerLogicGates : public PlayerLogicBase
{
public:
    /// How a discipline differs.
    struct Options
    {
        /// First gate tested after a reset.
        std::int32_t FirstFlagIdx = 0;
        /// The finish gate's distance from the end of the gate list (1: the last entry, 2: the one before).
        std::int32_t FinishFromEnd = 1;
        /// Warn "no flag pairs" when the gate list is missing or empty.
        bool WarnNoFlagPairs = false;
        /// Log "passed flag pair " per passed gate.
        bool LogPassedFlag = false;
        /// The live finish log names the stream's time as well.
        bool LiveFinishLogWithStreamTime = false;
        /// A crashing ghost also checks for a crashed replay right after the crash is marked.
        bool CheckReplayRightAfterCrash = false;
    };

    PlayerLogicGates(const Options& options, GameplayBase& gameplay, RacerSetup setup);

    void Reset() override;
    std::int32_t NextFlagPairIndex() const override { return NextFlagPairIdx; }
    void ResetAfterCrash() override;
    void FixedStep() override;

    /// Applies one gate test's result `passType` for `flagPair`, crossed at fraction `t` of this step.
    void PassLogic(const FlagPair& flagPair, FlagPair::PassType passType, float t);

    /// Index of the next gate in the course renderer's gate list.
    std::int32_t NextFlagPairIdx = 0;
    /// The focused live racer missed a gate and was not reset since.
    bool MissedPreviousFlag() const { return mMissedPreviousFlag; }
    /// The physics velocity of the tick the last gate was passed in, m/s (a crashed skier restarts there with half
    /// of it).
    const engine::Vector3& LastFlagVelocity() const { return mLastFlagVelocity; }
    /// The finish gate taken from the gate list at construction, if the list had one.
    const std::optional<FlagPair>& FinishFlagPair() const { return mFinishFlagPair; }

protected:
    const Options mOptions;
    engine::Vector3 mLastFlagVelocity;
    std::optional<FlagPair> mFinishFlagPair;
    bool mMissedPreviousFlag = false;

private:
    const std::vector<FlagPair>* FlagPairs() const;
    void LogFinish(std::uint32_t frame) const;
};

} // namespace korveld
