/*
 * Moves a skier by setting its position directly, with no force simulation, so race code can be
 * run against exactly known results. Init has to come first: it finds the sibling components,
 * links the balancer back and decides between recording and replay. After that each position
 * change goes through Place, which keeps body and feet together. PhysicsUpdate advances one race
 * frame: it reads steering, moves the body, then writes a keyframe to the stream or applies one
 * from it.
 */
#include "tests/support/race/ScriptedSkier.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/race/input/InputStream.h"

namespace korveld::test
{

void ScriptedAppearance::SetOutfit(const PlayerOutfitInstance& poi)
{
    ++OutfitCalls;
    Outfit = &poi;
    // Sampled during the call because only the address is kept, and the instance may be loaded or
    // released later.
    OutfitWasLoaded = poi.IsLoaded();
}

using engine::Vector3;

void ScriptedBalancer::Place(const Vector3& position)
{
    Position = position;
    // The offset runs along world x, whatever the heading: with the default 0.15 a body at x = 2
    // has feet at 1.85 and 2.15.
    mLeft.SetFootTarget(position - Vector3(FootOffset, 0.0f, 0.0f));
    mRight.SetFootTarget(position + Vector3(FootOffset, 0.0f, 0.0f));
}

SkierPhysicsBase* ScriptedBalancer::GetPhysics()
{
    return Physics;
}

void ScriptedSkierPhysics::Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream)
{
    ++InitCalls;
    mRace = gamePlay;
    mRacer = playerLogic;
    mStream = inputStream;
    mBalancer = GetComponent<ScriptedBalancer>();
    mVisuals = GetComponent<ScriptedVisuals>();
    if (mBalancer != nullptr)
    {
        // Copying a balancer carries over only FootOffset, so a cloned skier has no link back
        // until this line runs.
        mBalancer->Physics = this;
    }
    // Decided once here: a stream that starts empty stays in recording mode even after the first
    // keyframes are written to it.
    mReplay = inputStream != nullptr && inputStream->HasData();
    mPhase = ESimulationPhase::Prewarm;
    mCrashing = false;
    Finished = false;
}

void ScriptedSkierPhysics::Place(const Vector3& position)
{
    mPosition = position;
    if (mBalancer != nullptr)
    {
        mBalancer->Place(position);
    }
}

void ScriptedSkierPhysics::SetToStart()
{
    ++SetToStartCalls;
    SetTo(StartPosition, Vector3::Forward());
    mPhase = ESimulationPhase::Prewarm;
}

void ScriptedSkierPhysics::SetToFlag(std::int32_t flagIdx, const Vector3& velocity)
{
    LastFlagIdx = flagIdx;
    LastFlagVelocity = velocity;
    SetTo(FlagPosition ? FlagPosition(flagIdx) : StartPosition, Vector3::Forward());
    // Has to follow SetTo, which zeroes the velocity.
    mVelocity = velocity;
}

void ScriptedSkierPhysics::SetTo(const Vector3& position, const Vector3& /*direction*/)
{
    Place(position);
    mVelocity = Vector3::Zero();
    mCrashing = false;
    Finished = false;
    FinishControllerHeld.reset();
}

void ScriptedSkierPhysics::PhysicsUpdate()
{
    if (mCrashing || mPhase == ESimulationPhase::Pose)
    {
        return;
    }
    // Prewarm ticks are still counted while the race is paused; in the other phases a pause stops
    // the tick before anything changes.
    if (IsPaused() && mPhase != ESimulationPhase::Prewarm)
    {
        return;
    }
    ++Ticks;
    if (mPhase == ESimulationPhase::Prewarm)
    {
        return;
    }
    const std::uint32_t frame = CurrentFrame();
    // Compared as signed 64-bit, so the default -1 matches no frame. The crashing tick is counted
    // but does not move the skier.
    if (CrashAtFrame >= 0 && static_cast<std::int64_t>(frame) == CrashAtFrame)
    {
        Crash();
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    bool jump = false;
    if (mStream != nullptr)
    {
        mStream->GetInput(frame, x, y, jump);
    }
    mSteering = x;
    const float dt = engine::Time::Current().FixedDeltaTime();
    if (Path)
    {
        const Vector3 next = Path(frame);
        // Derived from the distance covered, so speed read-outs agree with the path: 0.4 m in a
        // 0.02 s step gives 20 m/s.
        mVelocity = (next - mPosition) / dt;
        Place(next);
    }
    else
    {
        mVelocity = Velocity + Vector3(x * SteerSpeed, 0.0f, 0.0f);
        Place(mPosition + mVelocity * dt);
    }
    if (mPhase == ESimulationPhase::Starting)
    {
        mPhase = ESimulationPhase::Racing;
    }
    // A finished skier keeps moving but neither writes nor applies keyframes.
    if (mStream == nullptr || mPhase == ESimulationPhase::Finish)
    {
        return;
    }
    const auto interval = static_cast<std::uint32_t>(mStream->SimUpdateFrames() > 0 ? mStream->SimUpdateFrames()
                                                                                    : InputStream::SIM_UPDATE_FRAMES);
    if (frame % interval != 0)
    {
        return;
    }
    if (!mReplay)
    {
        // Every fourth keyframe also carries a direction: with an interval of 10, frames 0 and 40
        // do, while 10, 20 and 30 do not.
        if (frame % (4 * interval) == 0)
        {
            mStream->SetSimData(frame, mPosition, mVelocity, Vector3::Forward());
        }
        else
        {
            mStream->SetSimData(frame, mPosition, mVelocity);
        }
        return;
    }
    InputStream::SimData key;
    if (mStream->GetSimData(frame, key))
    {
        // Measured before Place overwrites the simulated position, otherwise the correction would
        // read as zero.
        MaxCorrection = std::max(MaxCorrection, Vector3::Distance(key.Position, mPosition));
        Place(key.Position);
        if (key.HasVelocity())
        {
            mVelocity = key.Velocity;
        }
    }
}

void ScriptedSkierPhysics::SetFinished(std::shared_ptr<FinishController> finishController)
{
    Finished = true;
    FinishControllerHeld = std::move(finishController);
    if (mStream != nullptr && mRace != nullptr)
    {
        mStream->SetFinishFrame(mRace->Frame());
    }
    mPhase = ESimulationPhase::Finish;
}

void ScriptedSkierPhysics::Cleanup()
{
    ++CleanupCalls;
    if (mVisuals != nullptr)
    {
        mVisuals->Cleanup();
    }
}

void ScriptedSkierPhysics::LerpTowardsPosition(const Vector3& position, float factor)
{
    // The target is raised by 0.8 before blending: from y = 0 towards a position at y = 0, a
    // factor of 0.25 gives y = 0.2.
    Place(Vector3::Lerp(mPosition, position + Vector3(0.0f, 0.8f, 0.0f), factor));
}

void ScriptedSkierPhysics::ApplyForce(const Vector3& v)
{
    mVelocity += v * engine::Time::Current().FixedDeltaTime();
}

ScriptedSkierPhysics* MakeSkierTemplate(engine::GameObject& object, std::int32_t physicsVersion)
{
    auto* physics = object.AddComponent<ScriptedSkierPhysics>();
    physics->PhysicsVersion = physicsVersion;
    object.AddComponent<ScriptedBalancer>();
    object.AddComponent<ScriptedVisuals>();
    object.AddComponent<ScriptedAppearance>();
    return physics;
}

} // namespace korveld::test
