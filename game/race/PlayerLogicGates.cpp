/*
 * Runs a racer through an ordered list of gates. Each step ticks the physics, checks the slope
 * segment, tests one gate against the movement since the last step and hands the result to
 * PassLogic, which advances the gate index, records split times or ends the run. A copied finish
 * gate, compared by value, decides which gate ends it. The gate index also tells the crash reset
 * where to put the skier back.
 */
#include "game/race/PlayerLogicGates.h"

#include "engine/core/Log.h"
#include "game/model/TrackDefinition.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/course/IRaceCourse.h"
#include "game/race/input/InputStream.h"
#include "game/race/input/LogText.h"

#include <cmath>

namespace korveld
{

using engine::Log;
using engine::Vector3;

PlayerLogicGates::PlayerLogicGates(const Options& options, GameplayBase& gameplay, RacerSetup setup)
    : PlayerLogicBase(gameplay, std::move(setup)), mOptions(options)
{
    NextFlagPairIdx = mOptions.FirstFlagIdx;
    const std::vector<FlagPair>* gates = FlagPairs();
    const auto count = gates != nullptr ? static_cast<std::int32_t>(gates->size()) : 0;
    // With 20 gates, a distance of 1 gives index 19 and 2 gives 18. A list that is too short gives
    // a negative index and leaves the finish gate empty, so no gate can end the run. The distance
    // must be at least 1, since 0 would index past the end.
    const std::int32_t finish = count - mOptions.FinishFromEnd;
    if (finish >= 0)
    {
        // A copy: the renderer's list may be rebuilt, the finish gate of this course stays the same.
        mFinishFlagPair = (*gates)[static_cast<std::size_t>(finish)];
    }
    mMissedPreviousFlag = false;
}

// Asks the renderer on every call instead of keeping the pointer, because the list may be rebuilt.
// Callers must handle null.
const std::vector<FlagPair>* PlayerLogicGates::FlagPairs() const
{
    return Gameplay->TrackRenderer != nullptr ? Gameplay->TrackRenderer->GetFlagPairs() : nullptr;
}

void PlayerLogicGates::Reset()
{
    // mLastFlagVelocity keeps its old value, which does no harm: ResetAfterCrash reads it only
    // after the index has moved on, and passing a gate sets it anew.
    NextFlagPairIdx = mOptions.FirstFlagIdx;
    mMissedPreviousFlag = false;
    PlayerLogicBase::Reset();
}

void PlayerLogicGates::FixedStep()
{
    SkierPhysicsBase* physics = TickPhysics();
    if (physics == nullptr)
    {
        return;
    }

    if (!HasFinished && !physics->IsCrashing())
    {
        LastSegmentId = Gameplay->CheckPlayerSegment(physics->GetPosition(), LastSegmentId);
        if (LastSegmentId < 0)
        {
            Log::Info("Player outside segments -> Crash");
            physics->Crash();
        }

        const std::vector<FlagPair>* gates = FlagPairs();
        if (mOptions.WarnNoFlagPairs && (gates == nullptr || gates->empty()))
        {
            Log::Warning("no flag pairs");
        }
        const Vector3 position = physics->GetPosition();
        // A foot without a leg balancer falls back to the body position, so the gate test has two
        // foot points in every case.
        Vector3 leftFoot = position;
        Vector3 rightFoot = position;
        if (ISkierBalancer* balancer = physics->GetSkierBalancer())
        {
            if (LegBalancer* leg = balancer->LeftLeg())
            {
                leftFoot = leg->FootTarget();
            }
            if (LegBalancer* leg = balancer->RightLeg())
            {
                rightFoot = leg->FootTarget();
            }
        }
        float t = 0.0f;
        // After a reported miss the index still names the missed gate, so only the finish gate is
        // tested, letting the skier end the run without the gates between.
        if (mMissedPreviousFlag)
        {
            if (mFinishFlagPair)
            {
                const FlagPair::PassType result =
                    mFinishFlagPair->PassedFlag(LastPlayerPos, position, leftFoot, rightFoot, t, Visible);
                // A miss of the finish gate is dropped here, which keeps the miss callback from
                // being raised again. A crash into it still goes through.
                if (result != FlagPair::PassType::Not_Passed && result != FlagPair::PassType::Missed)
                {
                    PassLogic(*mFinishFlagPair, result, t);
                }
            }
        }
        else if (gates != nullptr && NextFlagPairIdx >= 0 && static_cast<std::size_t>(NextFlagPairIdx) < gates->size())
        {
            const FlagPair& gate = (*gates)[static_cast<std::size_t>(NextFlagPairIdx)];
            const FlagPair::PassType result = gate.PassedFlag(LastPlayerPos, position, leftFoot, rightFoot, t, Visible);
            PassLogic(gate, result, t);
        }
    }
    FinishStep(mOptions.CheckReplayRightAfterCrash);
}

// A miss and a gate crash both return before the index advances, so the same gate stays next. Only
// Passed and HitPassed reach the code below the switch.
void PlayerLogicGates::PassLogic(const FlagPair& flagPair, FlagPair::PassType passType, float t)
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return;
    }
    const std::uint32_t f = Gameplay->Frame();
    const float dt = FixedStepLength();
    switch (passType)
    {
    case FlagPair::PassType::Missed:
        MissedAtLeastOneFlag = true;
        // For other racers only the invalid-run mark is set, and they go on testing the same gate
        // in later steps.
        if (Gameplay->FocusedPlayer() == this && IsLive)
        {
            mMissedPreviousFlag = true;
            Gameplay->FlagMissedCallbackInvoke();
        }
        return;
    case FlagPair::PassType::HitCrash:
        Log::Info("gate hit crash");
        physics->Crash();
        return;
    case FlagPair::PassType::Passed:
    case FlagPair::PassType::HitPassed:
        break;
    default:
        return;
    }

    if (mOptions.LogPassedFlag)
    {
        const std::vector<FlagPair>* gates = FlagPairs();
        Log::Info("passed flag pair " + std::to_string(NextFlagPairIdx) + " of " +
                  std::to_string(gates != nullptr ? gates->size() : 0));
    }
    // The tick's own velocity, not the one interpolated for the last rendered frame.
    mLastFlagVelocity = physics->GetPhysicsVelocity();
    ++NextFlagPairIdx;

    // The positions are compared because the finish gate is a copy, so addresses would differ. The
    // index would not do either: after a miss it lags behind the finish.
    const bool isFinish = mFinishFlagPair && flagPair.ControlPoint() == mFinishFlagPair->ControlPoint() &&
                          flagPair.PositionRight() == mFinishFlagPair->PositionRight() &&
                          flagPair.PositionLeft() == mFinishFlagPair->PositionLeft();
    if (!isFinish)
    {
        if (flagPair.IsSplittime())
        {
            // Split times are single precision: dt x (frame + fraction).
            const float s = dt * (static_cast<float>(f) + t);
            const TrackDefinition* track =
                Gameplay->TrackRenderer != nullptr ? Gameplay->TrackRenderer->GetTrackDefinition() : nullptr;
            // The index stays -1 without a track definition. The range check then logs an error
            // and stores nothing, but the split callback is still raised with the time. With a
            // 0.02 s step, frame 1500 and t = 0.5 give 30.01 s.
            CurrentSplittimeIdx = track != nullptr ? track->GetCheckpointIndex(flagPair.ControlPoint()) : -1;
            if (CurrentSplittimeIdx < 0 || static_cast<std::size_t>(CurrentSplittimeIdx) >= SplitTimes.size())
            {
                Log::Error("could not find checkpoint index " + std::to_string(CurrentSplittimeIdx));
            }
            else
            {
                SplitTimes[static_cast<std::size_t>(CurrentSplittimeIdx)] = s;
            }
            Gameplay->SplitTimeCallbackInvoke(Gameplay->FocusedPlayer() == this, s);
        }
        return;
    }

    HasFinished = true;
    physics->SetFinished(Gameplay->CreateFinishController());
    FinishFrame = f;
    // The maximum doubles as the "not set" mark, so a time that was already stored is kept.
    if (FinishTimeMsec == FINISH_TIME_MAX_MSEC)
    {
        // Finish times are double precision over the single-precision step, truncated: 3000 whole frames give
        // 59,999 ms. Recorded times depend on this.
        const double msec = (static_cast<double>(t) + static_cast<double>(f)) * static_cast<double>(dt) * 1000.0;
        FinishTimeMsec = static_cast<std::int32_t>(std::trunc(msec));
    }
    else
    {
        Log::Error("finish time already set");
    }
    LogFinish(f);
    // Comes last, so that finish flag, frame and time are all set when the driver looks at the
    // race.
    Gameplay->CheckForRaceFinished();
}

void PlayerLogicGates::LogFinish(std::uint32_t frame) const
{
    const std::int32_t streamTime = Stream ? Stream->FinishTimeMsec() : 0;
    // A ghost without a known finish time has nothing to compare with and gets the live message.
    if (IsLive || ExpectedFinishTimeMsec <= 0)
    {
        if (mOptions.LiveFinishLogWithStreamTime)
        {
            Log::Info("live player reached finish line exact time = " + std::to_string(FinishTimeMsec) +
                      " InputStream time = " + std::to_string(streamTime));
        }
        else
        {
            Log::Info("live player reached finish line time = " + std::to_string(FinishTimeMsec));
        }
        return;
    }
    // The difference is expected minus simulated: 60010 against 60000 logs 10, meaning the
    // simulation was faster.
    Log::Info("replay player reached finish line, simulated time = " + std::to_string(FinishTimeMsec) +
              ", InputStream (adaptive) time= " + std::to_string(streamTime) +
              ", InputStream (standard) time= " + std::to_string(Stream ? Stream->StandardFinishTimeMsec() : 0) +
              ", FinishFrame (simulated) = " + std::to_string(frame) +
              ", FinishFrame (inputstream) = " + std::to_string(Stream ? Stream->FinishFrame() : 0) +
              ", diff = " + std::to_string(static_cast<std::int64_t>(ExpectedFinishTimeMsec) - FinishTimeMsec) +
              ", valid=" + LogText::Bool(!InvalidRun()));
}

void PlayerLogicGates::ResetAfterCrash()
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return;
    }
    // An index still at the first gate means none was passed. Otherwise the last passed gate is
    // one before the next: with next index 4 the skier returns to gate 3.
    if (NextFlagPairIdx != mOptions.FirstFlagIdx)
    {
        physics->SetToFlag(NextFlagPairIdx - 1, mLastFlagVelocity * 0.5f);
    }
    else
    {
        physics->SetToStart();
        if (ISkierVisuals* visuals = physics->GetSkierVisuals())
        {
            visuals->TriggerStart();
        }
    }
    // The next gate test starts from here; the old crash position would make the relocation look
    // like a movement through gates.
    LastPlayerPos = physics->GetPosition();
    // Gate tests resume at the missed gate, while MissedAtLeastOneFlag stays set and keeps the run
    // invalid.
    mMissedPreviousFlag = false;
}

} // namespace korveld
