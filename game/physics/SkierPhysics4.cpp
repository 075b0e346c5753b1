/*
 * Simulates one skier in fixed steps. PhysicsUpdate reads the input, eases pose and steering
 * toward it, sums forces against the state captured at the start of the tick, integrates them into
 * Velocity and passes the poses, velocity and direction to the balancer, whose ModelPosition
 * serves as the skier's position. Init has to come first, because it binds the race, the world,
 * the input stream and the sibling components; CanTick holds the tick back while a required one is
 * missing. Recorded keyframes overwrite the result last, and the edge load of one grounded tick
 * slows the turn of the next.
 */
#include "game/physics/SkierPhysics4.h"

#include "engine/core/Log.h"
#include "engine/math/MathFormat.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/course/IRaceCourse.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/FinishController.h"
#include "game/physics/GroundConstantsBase.h"
#include "game/physics/ISkierParticles.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkiParametersBase.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierWorld.h"
#include "game/race/input/InputStream.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace korveld
{

using engine::Log;
using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;
using engine::Mathf::Max;
using engine::Mathf::Min;
using engine::Mathf::Sign;

namespace
{

// The buffer fits the longest finite float: 39 digits, a sign, a point, four decimals and the
// terminator take 46 of the 48 characters.
std::string Fixed4(float value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
    return text;
}

// Compares memory rather than values, so 0 and -0 count as different and two identical NaN
// patterns as equal.
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

std::string VectorText(const Vector3& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

// Copies the base part, the tables, the debug flag and the ski settings. The race, world, input
// stream, balancer and running state are not taken over, so a clone needs its own Init. The copied
// table pointers still name the source's components until RemapReferences hands them to the clone
// context.
SkierPhysics4::SkierPhysics4(const SkierPhysics4& other)
    : SkierPhysicsBase(other), GroundConstants(other.GroundConstants), SkiParameters(other.SkiParameters),
      DoDebug(other.DoDebug), PlayerSettings(other.PlayerSettings)
{
}

SkierPhysics4::~SkierPhysics4() = default;

void SkierPhysics4::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(GroundConstants);
    context.Remap(SkiParameters);
}

// ---- Set-up and placement ----

void SkierPhysics4::Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream)
{
    // A second call only warns; it then binds and resets everything again.
    if (mInitialized)
    {
        Log::Warning("Warning, Skier Physics already initialized");
    }
    mGamePlay = gamePlay;
    // The unbound world stands in when there is no race, because the push duration below already
    // divides by FixedStep.
    mWorld = gamePlay != nullptr ? &gamePlay->World() : &SkierWorld::Unbound();
    mPlayerLogic = playerLogic;
    mInputStream = inputStream;
    mSkierConstants = GetComponent<SkierConstants>();
    // FindBalancer is virtual, so a subclass goes through this same set-up with another balancer
    // type.
    mSkierBalancer = FindBalancer();
    mSkierParticles = GetComponent<ISkierParticles>();
    mSkierVisuals = GetComponent<ISkierVisuals>();
    // A table that is already set, by cloning or by a subclass's Init, is kept; the component
    // search is the fallback.
    if (GroundConstants == nullptr)
    {
        GroundConstants = GetComponent<GroundConstantsBase>();
    }
    if (SkiParameters == nullptr)
    {
        SkiParameters = GetComponent<SkiParametersBase>();
    }
    if (mSkierConstants == nullptr || mSkierBalancer == nullptr || GroundConstants == nullptr ||
        SkiParameters == nullptr)
    {
        Log::Error("skier physics " + GetName() + " misses its constants, balancer, ground or ski table");
    }

    // The settings go back to their defaults here, so SetPlayerSettings has to be called after
    // Init to have a lasting effect.
    PlayerSettings = SkiSettings();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->Init(this, mSkierConstants, mWorld);
    }

    Direction = Vector3::Forward();
    Velocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    mIsCrashing = false;
    // Decided once, at set-up: a stream that already holds data marks a replay, which OnCollision
    // later consults.
    mIsReplay = mInputStream != nullptr && mInputStream->HasData();
    mIsFinished = false;
    mIsPushing = false;
    mPushPose = 0.0f;
    // One pole cycle in whole ticks. The cast drops the fraction: a 1.25 s loop at a 0.02 s step
    // would give 62, not 62.5.
    mPushFrameDuration = static_cast<std::uint32_t>(PUSH_LOOP_LENGTH / mWorld->FixedStep);

    SetSimulationPhase(ESimulationPhase::Prewarm);
    mFinishController.reset();
    ResetAfterCrash();
    ResetSimulation();
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->Init();
    }
    mInitialized = true;
}

// Clears the running state but keeps the phase, the ski settings and the test values. It writes no
// position itself; SetTo calls it first and places the balancer afterwards.
void SkierPhysics4::ResetSimulation()
{
    Downward = 0.0f;
    Steepness = 0.0f;
    mJumpSuppressionTimer = 0.0f;
    mLastJumpDistance = 0.0f;
    mLastFrameBeforeJump = 0;
    mCurrentForward = 0.0f;
    mCurrentBalance = 0.0f;
    mBalanceChange = 0.0f;
    mFwdPoseChangeVelocity = 0.0f;
    RelativeCorrectionForce = 0.0f;
    UncorrectableDrift = 0.0f;
    mPushPose = 0.0f;
    // Frame 0 stands for no push since the reset, which UpdatePoleCycle takes as the reason to
    // start a new rhythm.
    mFirstPushFrame = 0;
    mLastPushFrame = 0;
    Speed = 0.0f;
    GlideCoefficient = 0.0f;
    mAccumulatedPositionCorrection = 0.0f;
    mCorrectedKeyframes = 0;
    mLastPosBeforeJump = GetPosition();
    mIsFinished = false;
    mIsCrashing = false;
    mIsJumping = false;
    mIsPushing = false;
    mLastVelocity = Vector3::Zero();
    mInterpolatedVelocity = Vector3::Zero();
    Velocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    Direction = Vector3::Forward();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->ResetSimulation();
    }
    mFinishController.reset();
    // The hook comes last, so a subclass finds this class's state already cleared.
    OnResetSimulation();
}

SkierBalancer3* SkierPhysics4::FindBalancer() const
{
    return GetComponent<SkierBalancer3>();
}

// Resets first and writes the pose afterwards, because ResetSimulation turns Direction back to
// forward. The balancer is placed HIP_HEIGHT above the given point, the same offset that
// LerpTowardsPosition adds to its target, so callers pass the point below the hip in both cases.
void SkierPhysics4::SetTo(const Vector3& position, const Vector3& direction)
{
    ResetAfterCrash();
    ResetSimulation();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->Place(position + Vector3::Up() * HIP_HEIGHT,
                              Quaternion::LookRotation(direction, Vector3::Up()));
    }
    Direction = direction;
    Velocity = Vector3::Zero();
    mLastVelocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    mIsCrashing = false;
    mIsJumping = false;
    mIsFinished = false;
    mCurrentForward = 0.0f;
    mCurrentBalance = 0.0f;
    mPushPose = 0.0f;
    mIsPushing = false;
    mFirstPushFrame = 0;
    mLastPushFrame = 0;
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->RefreshVisuals();
    }
}

// Goes back to Prewarm, and that phase change is also what resets the visuals.
// PlaceAtStartKeepingPhase has to reset them itself because it leaves the phase alone.
void SkierPhysics4::SetToStart()
{
    PlaceAtStart();
    SetSimulationPhase(ESimulationPhase::Prewarm);
}

void SkierPhysics4::PlaceAtStartKeepingPhase()
{
    PlaceAtStart();
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->ResetToStartingPosition();
    }
}

void SkierPhysics4::PlaceAtStart()
{
    Vector3 position;
    Vector3 direction = Vector3::Forward();
    if (IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr)
    {
        course->GetStartPosition(position, direction);
    }
    else
    {
        Log::Warning("skier physics without a course: placed at the origin");
    }
    SetTo(position, direction);
}

void SkierPhysics4::SetToFlag(std::int32_t flagIdx, const Vector3& velocity)
{
    IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    engine::Result<CoursePose> pose =
        course != nullptr ? course->GetGatePose(flagIdx) : engine::Result<CoursePose>::Fail("no such gate");
    // A missing course or gate leaves the skier exactly as it was.
    if (!pose)
    {
        Log::Warning("cannot place the skier at gate " + std::to_string(flagIdx) + ": " + pose.Error());
        return;
    }
    ResetSimulation();
    SetTo(pose.Value().Position, pose.Value().Tangent);
    // SetTo zeroes the velocity, so the requested one is written after it. mLastVelocity gets the
    // same value, otherwise RenderUpdate would blend up from zero.
    Velocity = velocity;
    mLastVelocity = velocity;
}

// The phase is stored even without visuals. Pose is the one phase in which the visuals are not
// kinematic. Entering Starting or Prewarm also triggers its visual action, and setting the same
// phase twice triggers it twice.
void SkierPhysics4::SetSimulationPhase(ESimulationPhase phase)
{
    mSimulationPhase = phase;
    if (mSkierVisuals == nullptr)
    {
        return;
    }
    mSkierVisuals->SetKinematic(phase != ESimulationPhase::Pose);
    if (phase == ESimulationPhase::Starting)
    {
        mSkierVisuals->TriggerStart();
    }
    if (phase == ESimulationPhase::Prewarm)
    {
        mSkierVisuals->ResetToStartingPosition();
    }
}

// ---- Table lookups ----

float SkierPhysics4::TurnFactor(float gp) const
{
    // Ground and ski factors multiply here and for the edges, so a ski factor of 1 changes
    // nothing. For glide they add, so there the neutral ski value is 0.
    return GroundConstants->TurnFactor(gp) * SkiParameters->TurnFactor(PlayerSettings.Turning);
}

float SkierPhysics4::EdgeFrictionCoefficient(float gp) const
{
    return GroundConstants->EdgeFactor(gp) * SkiParameters->EdgeFactor(PlayerSettings.Edges);
}

float SkierPhysics4::GlideFactor(float gp) const
{
    return GroundConstants->GlideFactor(gp) + SkiParameters->GlideFactor(PlayerSettings.Glide);
}

float SkierPhysics4::SnowRemovalResistance(float gp) const
{
    return GroundConstants->SnowRemovalFactor(gp);
}

// Two straight pieces that meet at the neutral value, for p from 0 to 1. At p = 0.25 the result
// lies halfway between standing and neutral, at p = 0.75 halfway between neutral and the Hocke
// pose.
float SkierPhysics4::MaxRotation(float p) const
{
    const SkierConstants& c = *mSkierConstants;
    if (p <= 0.5f)
    {
        return Lerp(c.MaxRotationStandingPose, c.MaxRotationNeutralPose, 2.0f * p);
    }
    return Lerp(c.MaxRotationNeutralPose, c.MaxRotationHockePose, (p - 0.5f) * 2.0f);
}

// Gives the downhill unit vector within the slope. For n = (0.6, 0.8, 0) the inner product is (0,
// 0, 0.6) and the outer one (0.48, -0.36, 0), which normalizes to (0.8, -0.6, 0): the way the
// normal leans, and down.
Vector3 SkierPhysics4::SlopeFromNormal(const Vector3& n)
{
    return Vector3::Cross(n, Vector3::Cross(n, Vector3::Up())).Normalized();
}

// Share of the poling force at frame now, for a cycle anchored at frame start. Inside the force
// window it rises and falls linearly, and it does not drop below PushMinForceFactor while pushing.
float SkierPhysics4::GetPushFactor(std::uint32_t start, std::uint32_t now) const
{
    if (!mIsPushing)
    {
        return 0.0f;
    }
    const float dt = mWorld->FixedStep;
    // A step longer than the whole loop gives 0 ticks, which the next line has to keep out of the
    // modulo.
    const auto loop = static_cast<std::uint32_t>(PUSH_LOOP_LENGTH / dt);
    // Unsigned 32-bit arithmetic on purpose: the cycle position of a frame before its anchor wraps.
    const std::uint32_t a = loop != 0u ? (now - start) % loop : now - start;
    const auto b = static_cast<std::int32_t>(PUSH_LOOP_FORCE_START / dt);
    const auto c = static_cast<std::int32_t>(PUSH_LOOP_FORCE_END / dt);
    const float minimum = mSkierConstants->PushMinForceFactor;
    const auto a64 = static_cast<std::int64_t>(a);
    if (a64 < b || a64 > c)
    {
        return minimum;
    }
    // The distance to the nearer window edge sets the ramp, and the + 1 gives the edge frames
    // themselves some force. With a window of 10 to 20 and 5 ramp frames, frame 10 gives 1/5,
    // frame 14 gives 1 and frame 20 gives 1/5 again, each raised to the minimum if lower.
    const auto ramp = std::min(a64 - b, c - a64);
    return Max(minimum, Clamp01(static_cast<float>(ramp + 1) / static_cast<float>(PUSH_RAMP_FRAMES)));
}

// ---- The tick ----

bool SkierPhysics4::HeldByPhase() const
{
    // Prewarm keeps ticking through a pause. Pose is held either way: by the first test while
    // paused and by the second while not. A crash holds every phase until the flag is cleared.
    const bool paused = IsPaused();
    if (paused && mSimulationPhase != ESimulationPhase::Prewarm)
    {
        return true;
    }
    if (!paused && mSimulationPhase == ESimulationPhase::Pose)
    {
        return true;
    }
    return mIsCrashing;
}

bool SkierPhysics4::HasSiblings() const
{
    // The tick dereferences all four without testing them again, so an override of CanTick has to
    // keep this check.
    return mSkierConstants != nullptr && mSkierBalancer != nullptr && GroundConstants != nullptr &&
           SkiParameters != nullptr;
}

bool SkierPhysics4::CanTick() const
{
    // The race test also stops this class's ticks after Cleanup, which clears mGamePlay.
    if (HeldByPhase() || mGamePlay == nullptr || !mGamePlay->PlayersLoaded())
    {
        return false;
    }
    return HasSiblings();
}

std::uint32_t SkierPhysics4::TickFrame() const
{
    // Dereferences the race unchecked, so it may run only after CanTick has returned true.
    return mGamePlay->Frame();
}

std::uint32_t SkierPhysics4::RaceOrTestFrame() const
{
    return mGamePlay != nullptr ? mGamePlay->Frame() : mTestFrame;
}

void SkierPhysics4::PhysicsUpdate()
{
    if (!CanTick())
    {
        return;
    }
    const std::uint32_t f = TickFrame();
    const float dt = mWorld->FixedStep;
    const float gy = mWorld->GravityY();

    TickInput input = ReadInput(f, dt);
    UpdateForwardPose(input.Y);
    const SteeringLimits limits = UpdateSteering(input.X);
    // The jump key's hold time: how deep the skier presses into the snow.
    mJumpSuppressionTimer = input.Jump ? mJumpSuppressionTimer + dt : 0.0f;
    OnSteeringLimits(limits);
    // BeginTick derives the jump press and grip from mJumpSuppressionTimer, so the timer has to be
    // updated before it. It also saves the old Velocity before the forces change it.
    const TickStart start = BeginTick();

    // Uses the signed speed, since Speed has lost its sign. Returning here leaves Velocity as it
    // was for the crash visuals and skips the balancer and the keyframes for this tick.
    if (start.SpeedAlong < BACKWARD_CRASH_SPEED && !mIsFinished)
    {
        Crash();
        return;
    }

    Vector3 force;
    // Runs before the ground forces, so on the frame that switches to Racing the pole cycle can
    // already begin.
    AddStartPush(f, start, force);
    // Pose parameter: 0 standing, 1 tuck.
    const float q = (mCurrentForward + 1.0f) * 0.5f;
    const bool groundPhase = mSimulationPhase == ESimulationPhase::Starting ||
                             mSimulationPhase == ESimulationPhase::Racing ||
                             mSimulationPhase == ESimulationPhase::Finish;
    if (mSkierBalancer->GroundContact() && groundPhase)
    {
        AddGroundForces(f, dt, gy, q, input, start, force);
    }
    UpdateFlightDistance(start.Position);
    AddAirDrag(q, start, force);

    // Forces are summed in newtons and turned into a velocity change here: 800 N on 80 kg over
    // 0.02 s adds 0.2 m/s.
    Velocity += (force / start.Mass) * dt;
    // The velocity is whatever covers the way to the target in one step: 0.3 m at a 0.02 s step
    // gives 15 m/s. The forces summed above therefore have no effect on a finished skier's
    // velocity.
    if (mIsFinished)
    {
        // The run-out's target point and poses replace the simulated ones.
        Velocity = (input.FinishTarget - mSkierBalancer->ModelPosition) / dt;
        mCurrentBalance = input.X;
        mCurrentForward = input.Y;
    }
    const bool pushPose = mIsPushing || mSimulationPhase == ESimulationPhase::Starting;
    // Each tick closes the fixed share PUSH_POSE_SMOOTHING of the remaining gap, so the pose eases
    // in and out instead of jumping.
    mPushPose = Lerp(mPushPose, pushPose ? 1.0f : 0.0f, PUSH_POSE_SMOOTHING);

    DriveBalancer(start);
    // Has to stay last: a keyframe is compared with the finished result of this tick and then
    // replaces it.
    ApplyKeyframes(f);
}

SkierPhysics4::TickInput SkierPhysics4::ReadInput(std::uint32_t f, float dt)
{
    TickInput input;
    // Default target for a finished skier without a controller, which makes the run-out velocity
    // come out as zero.
    input.FinishTarget = GetPosition();
    const bool inputPhase =
        mSimulationPhase == ESimulationPhase::Starting || mSimulationPhase == ESimulationPhase::Racing;
    if (mInputStream != nullptr && inputPhase)
    {
        mInputStream->GetInput(f, input.X, input.Y, input.Jump);
    }
    // Test poses replace the stream's values but leave the jump key as read.
    if (TestMode)
    {
        input.Y = TestForwardPose;
        input.X = TestTurnPose;
    }
    OnInputRead();
    // A skier in the air for more than half a second is pulled out of the tuck, fully after 2 s.
    if (mIsJumping)
    {
        const float airborne = dt * static_cast<float>(f - mLastFrameBeforeJump);
        // This is an upper limit, so a pose already below it is untouched. After 1.25 s in the air
        // InverseLerp gives 0.5 and the input is held to at most 0.5; after 2 s it is held to at
        // most 0.
        input.Y = Min(input.Y, 1.0f - InverseLerp(AIRBORNE_TUCK_START, AIRBORNE_TUCK_END, airborne));
    }
    // The run-out steers a finished skier: poses, target point and direction.
    if (mIsFinished && mFinishController)
    {
        mFinishController->HandleSteering(*this, input.Y, input.X, input.FinishSpeed, input.FinishTarget, Direction);
    }
    return input;
}

void SkierPhysics4::UpdateForwardPose(float y)
{
    // The forward pose follows the input with a limited change per tick that itself changes gradually.
    const SkierConstants& c = *mSkierConstants;
    const float d = y - mCurrentForward;
    // The allowed change shrinks with the remaining distance, so the pose settles on the target
    // instead of swinging past it, as long as PoseVelocityChangeSpeed is at most 1. With a change
    // speed of 0.1 and a maximum of 0.05, a gap of 1 allows 0.05 per tick and a gap of 0.2 allows
    // 0.02. At a gap of 0 the limit is 0 and the velocity stops.
    const float limit = Min(Abs(d) * c.PoseVelocityChangeSpeed, c.PoseMaxInterpolationSpeed);
    mFwdPoseChangeVelocity = Clamp(mFwdPoseChangeVelocity + c.PoseVelocityChangeSpeed * Sign(d), -limit, limit);
    mCurrentForward = Clamp(mCurrentForward + mFwdPoseChangeVelocity, -1.0f, 1.0f);
}

SkierPhysics4::SteeringLimits SkierPhysics4::UpdateSteering(float x)
{
    // The steering follows the input the same way, slower in the air; the limits depend on the new pose.
    const SkierConstants& c = *mSkierConstants;
    const float p = mCurrentForward * 0.5f + 0.5f;
    // AgilityFactor scales the acceleration and the top speed alike and is virtual, so a subclass
    // can take it from the ski table. UpdateForwardPose must already have run, since p is read
    // from its result.
    float accel = Lerp(c.MaxBalanceAccelStandingPose, c.MaxBalanceAccelHockePose, p) * AgilityFactor();
    float speed = Lerp(c.MaxBalanceSpeedStandingPose, c.MaxBalanceSpeedHockePose, p) * AgilityFactor();
    if (mIsJumping)
    {
        accel *= AIRBORNE_STEERING_FACTOR;
        speed *= AIRBORNE_STEERING_FACTOR;
    }
    const float d = x - mCurrentBalance;
    const float limit = Min(Abs(d) * accel * STEERING_APPROACH_FACTOR, speed);
    mBalanceChange = Clamp(mBalanceChange + accel * Sign(d), -limit, limit);
    mCurrentBalance = Clamp(mCurrentBalance + mBalanceChange, -1.0f, 1.0f);
    return SteeringLimits{accel, speed};
}

SkierPhysics4::TickStart SkierPhysics4::BeginTick()
{
    const SkierConstants& c = *mSkierConstants;
    // Kept for RenderUpdate, which blends from this value to the new Velocity between ticks.
    mLastVelocity = Velocity;
    TickStart s;
    s.Position = GetPosition();
    // Every force along the direction uses the direction at the start of the tick, not the turned one.
    s.D = Direction;
    s.VelocityDir = Velocity.Normalized();
    s.N = mSkierBalancer->GroundNormal();
    // L lies in the slope and carries the edge force, while R is level and measures sideways
    // speed. On flat snow with D = (0, 0, 1) both are (1, 0, 0), so a force against L opposes a
    // drift along R.
    s.L = Vector3::Cross(s.N, s.D);
    s.R = Vector3(s.D.z, 0.0f, -s.D.x).Normalized();
    s.VelocityMagnitude = Velocity.Magnitude();
    s.Mass = c.SkierMass;
    s.SpeedAlong = Vector3::Dot(Velocity, s.D);
    // Forces and lookups use the size of the speed, while the backward-crash test needs the sign
    // kept in SpeedAlong.
    Speed = Abs(s.SpeedAlong);
    // The press into the snow while the jump key is held: sin(2 x hold), full at 0.79 s, gone again at 1.57 s.
    s.JumpPress = engine::Mathf::Sin(Clamp(2.0f * mJumpSuppressionTimer, 0.0f, JUMP_PRESS_PHASE_LIMIT));
    s.JumpGrip = 0.0f;
    if (mJumpSuppressionTimer > 0.0f)
    {
        // Extra edge grip while pressing: up within 0.2 s of hold, fading out from 0.86 s to 2.29 s.
        s.JumpGrip = Lerp(0.0f, 1.0f, Clamp01(JUMP_GRIP_RISE_RATE * mJumpSuppressionTimer)) *
                     Lerp(1.0f, 0.0f, Clamp01(JUMP_GRIP_FADE_RATE * mJumpSuppressionTimer - JUMP_GRIP_FADE_DELAY)) *
                     JUMP_GRIP_MAX;
    }
    return s;
}

void SkierPhysics4::AddStartPush(std::uint32_t f, const TickStart& start, Vector3& force)
{
    // The start push: the same force on every tick of the start phase, then the race begins.
    if (f <= static_cast<std::uint32_t>(STARTPHASE_FRAME_DURATION - 1) && mInputStream != nullptr && !TestMode &&
        mSimulationPhase == ESimulationPhase::Starting)
    {
        force += start.D * start.Mass * mInputStream->StartFactor() * START_PUSH_FACTOR;
        // The phase changes on exactly this frame number, after the last push has been added.
        if (f == static_cast<std::uint32_t>(STARTPHASE_FRAME_DURATION - 1))
        {
            SetSimulationPhase(ESimulationPhase::Racing);
        }
    }
}

void SkierPhysics4::AddGroundForces(std::uint32_t f, float dt, float gy, float q, const TickInput& input,
                                    const TickStart& start, Vector3& force)
{
    const SkierConstants& c = *mSkierConstants;
    const float y = input.Y;
    const Vector3& d = start.D;
    const float m = start.Mass;
    // Every grounded tick moves the take-off point and frame along, so in the air they still hold
    // the last contact. ReadInput and UpdateFlightDistance measure from them.
    mLastPosBeforeJump = start.Position;
    mLastFrameBeforeJump = f;

    UpdatePoleCycle(f);
    if (mIsPushing)
    {
        // The force fades to nothing as Speed nears POLE_PUSH_SPEED, and it cannot turn negative
        // because UpdatePoleCycle has just ended any push at or above that speed.
        force += d * m * (POLE_PUSH_SPEED - Speed) * GetPushFactor(mFirstPushFrame, f) * c.PushForceFactor;
    }

    const float gp = TestMode ? mTestGroundProperty : mSkierBalancer->GroundProperty();

    // Turn: the rate grows with speed up to the full-control speed, shrinks when the edges slide in a tuck, and is
    // the fixed standing rate in the run-out; degrees about the world up axis.
    const float rot = Lerp(0.0f, MaxRotation(q), Clamp01(Speed / c.FullRotationControlSpeed));
    const float turn = rot * TurnFactor(gp);
    // RelativeCorrectionForce still comes from the previous grounded tick here, as it is
    // recomputed further down. In a full tuck with a demand of twice the edge limit, lean is 2 and
    // the turn rate halves; values up to 1 leave the rate alone.
    const float lean = Lerp(1.0f, Abs(RelativeCorrectionForce), Max(0.0f, y));
    float rate = lean > 1.0f ? turn / lean : turn;
    if (mIsFinished)
    {
        rate = 2.0f * c.MaxRotationStandingPose;
    }
    const float angle = rate * mCurrentBalance * dt;
    Direction = (Quaternion::AngleAxis(angle, Vector3::Up()) * Direction).Normalized();

    // Gravity along the slope.
    const float down = Clamp(Vector3::Dot(SlopeFromNormal(start.N), d), -1.0f, 1.0f);
    const float steep = Max(engine::Mathf::Acos(Clamp01(Vector3::Dot(start.N, Vector3::Up()))), c.MinSteepness);
    Downward = down;
    Steepness = steep;
    // gy is negative, so the push is forward when heading downhill. Straight down a 30 degree
    // slope it is sin 30 = 0.5 times the weight, straight up it brakes as much, and across the
    // slope it is 0.
    force += d * (-engine::Mathf::Sin(down * steep) * m * gy);

    // Edge grip against sideways motion, capped at EDGE_FORCE_CAP_WEIGHTS times the weight.
    const float ec = EdgeFrictionCoefficient(gp);
    const float edgeMax = EdgeLimit(ec, y, m, gy, start.JumpGrip);
    const float lat = Vector3::Dot(start.R, Velocity);
    // The wanted grip grows with the square of the sideways speed and doubles from standing (q =
    // 0) to tuck (q = 1).
    const float demand = (q + 1.0f) * lat * lat * LATERAL_DEMAND_FACTOR;
    force -= start.L * (Sign(lat) * Min(demand, edgeMax));
    UncorrectableDrift = Max(0.0f, demand - edgeMax);
    // Signed against the drift and not limited to 1. With a demand of 300, a limit of 200 and a
    // drift along R, the grip is 200, UncorrectableDrift is 100 and this value is -1.5.
    RelativeCorrectionForce = -(Sign(lat) * demand) / edgeMax;

    // Snow removal: exactly 1 without turning, larger when turning with positive steering, smaller with negative.
    const float k = angle == 0.0f ? 1.0f : 1.0f + angle / Speed;
    // At a speed of 10, a turn of 0.5 degrees in the tick gives k = 1.05 and one of -0.5 gives
    // 0.95.
    force -= d * k * SnowRemovalResistance(gp);

    // Glide friction, never more than what stops the skier within one tick.
    const float gc = GlideFactor(gp);
    GlideCoefficient = gc;
    // The dot product gives friction its sign, so it also brakes a skier who slides backwards.
    // With 80 kg at 0.005 m/s and a 0.02 s step the cap is 20 N, which is exactly the force that
    // removes this speed in one tick.
    force -= d * Vector3::Dot(start.VelocityDir, d) * Min(-gc * m * gy, start.VelocityMagnitude * m / dt);

    // Pressing into the snow while the jump key is held.
    if (input.Jump)
    {
        force += Vector3::Down() * m * JUMP_PRESS_ACCELERATION * start.JumpPress;
    }
}

float SkierPhysics4::EdgeLimit(float ec, float y, float m, float gy, float jumpGrip) const
{
    // Both operands are positive, because gy is negative and so are the closing factors. Jump grip
    // raises the first one only, so it cannot lift the limit above the weight cap.
    return Min((jumpGrip + 1.0f) * ec * Lerp(EDGE_GRIP_NEUTRAL_POSE, EDGE_GRIP_FULL_POSE, Abs(y)) * m * gy *
                   (-EDGE_GRIP_FACTOR),
               m * gy * (-EDGE_FORCE_CAP_WEIGHTS));
}

// Called from grounded ticks only, so a push that was running at take-off stays marked as running
// until the next grounded tick.
void SkierPhysics4::UpdatePoleCycle(std::uint32_t f)
{
    // Poling while slow in a forward pose; a push soon after the last one keeps the old rhythm.
    if (Speed < POLE_PUSH_SPEED && mCurrentForward > POLE_PUSH_MIN_FORWARD &&
        mSimulationPhase == ESimulationPhase::Racing)
    {
        if (!mIsPushing)
        {
            mIsPushing = true;
            // With a cycle of 50 ticks and a last push that ended on frame 100, a new push up to
            // frame 150 keeps the old anchor, and one from frame 151 on starts a new rhythm.
            if (mLastPushFrame + mPushFrameDuration < f || mFirstPushFrame == 0u)
            {
                mFirstPushFrame = f;
            }
            if (mSkierVisuals != nullptr)
            {
                mSkierVisuals->SetPushing(true);
            }
        }
    }
    else if (mIsPushing)
    {
        mIsPushing = false;
        mLastPushFrame = f;
        if (mSkierVisuals != nullptr)
        {
            mSkierVisuals->SetPushing(false);
        }
    }
}

void SkierPhysics4::UpdateFlightDistance(const Vector3& position)
{
    // Straight distance from the last grounded point while in the air; 0 one tick after landing.
    if (mIsJumping)
    {
        // On the landing tick AddGroundForces has already moved the take-off point to this
        // position, so the flight measures 0 and the last distance survives for that one tick.
        const float flight = (mLastPosBeforeJump - position).Magnitude();
        if (flight > MIN_JUMP_DISTANCE)
        {
            mLastJumpDistance = flight;
        }
    }
    else
    {
        mLastJumpDistance = 0.0f;
    }
    // Updated last: until here the flag holds the contact state of the previous tick, which
    // ReadInput, UpdateSteering and the test above rely on.
    mIsJumping = !mSkierBalancer->GroundContact();
}

void SkierPhysics4::AddAirDrag(float q, const TickStart& start, Vector3& force)
{
    // Air drag by the speed along the direction (not the whole velocity), against the velocity.
    const SkierConstants& c = *mSkierConstants;
    const float area = Lerp(c.SkierAreaStandingPose, c.SkierAreaHockePose, q);
    // The usual half density times speed squared times area times drag coefficient, so doubling
    // the speed gives four times the drag.
    force -= start.VelocityDir * (Speed * Speed * area * c.SkierDragCoefficient * 0.5f * c.AirDensity);
}

void SkierPhysics4::DriveBalancer(const TickStart& start)
{
    // The balancer's poses from this tick's; the steering lean fades in between 2 and 15 m/s.
    mSkierBalancer->InputForwardPose = mCurrentForward;
    mSkierBalancer->InputDirectionPose = BalancerDirectionPose();
    mSkierBalancer->InputLean = BalancerLean();
    mSkierBalancer->InputJumpSuppression = start.JumpPress;
    mSkierBalancer->InputDirectionPoseChange = mBalanceChange;
    mSkierBalancer->InputPushing = mPushPose;
    mSkierBalancer->UpdatePoseIK(Velocity, Direction);
}

float SkierPhysics4::BalancerDirectionPose() const
{
    return mCurrentBalance *
           Lerp(SLOW_LEAN_SHARE, 1.0f, InverseLerp(LEAN_FADE_START_SPEED, LEAN_FADE_END_SPEED, Speed));
}

float SkierPhysics4::BalancerLean() const
{
    // The raw ratio passes 1 once the edges slide, so the lean is cut to the full pose there.
    return Clamp(RelativeCorrectionForce, -1.0f, 1.0f);
}

void SkierPhysics4::ApplyKeyframes(std::uint32_t frame)
{
    if (mInputStream == nullptr)
    {
        return;
    }
    if (mSimulationPhase != ESimulationPhase::Starting && mSimulationPhase != ESimulationPhase::Racing)
    {
        return;
    }
    InputStream::SimData keyframe;
    // A false return means there is nothing to apply on this frame, and the simulated state
    // stands.
    if (!mInputStream->KeyframeStep(frame, GetPosition(), Velocity, Direction, keyframe))
    {
        return;
    }
    // Compared before anything is overwritten. A keyframe may lack velocity or direction, and a
    // null pointer then counts as no error for that part.
    CheckReplayErrors(keyframe.Position, keyframe.HasVelocity() ? &keyframe.Velocity : nullptr,
                      keyframe.HasDirection() ? &keyframe.Direction : nullptr);
    // Counted, unlike the signed sum below, whose corrections can cancel: any keyframe that changes a bit.
    const bool corrected = !SameBits(keyframe.Position, mSkierBalancer->ModelPosition) ||
                           (keyframe.HasVelocity() && !SameBits(keyframe.Velocity, Velocity)) ||
                           (keyframe.HasDirection() && !SameBits(keyframe.Direction, Direction));
    if (corrected)
    {
        ++mCorrectedKeyframes;
    }
    // Measured along the simulated Direction, so it has to come before the keyframe's direction is
    // taken over. Positive means that the recording was ahead.
    mAccumulatedPositionCorrection += Vector3::Dot(Direction, keyframe.Position - mSkierBalancer->ModelPosition);
    // The balancer's last-tick position stays, so the rendered skier slides to the corrected point.
    mSkierBalancer->ModelPosition = keyframe.Position;
    if (keyframe.HasVelocity())
    {
        Velocity = keyframe.Velocity;
    }
    if (keyframe.HasDirection())
    {
        Direction = keyframe.Direction;
    }
}

void SkierPhysics4::CheckReplayErrors(const Vector3& position, const Vector3* velocity, const Vector3* direction) const
{
    const Vector3 model = mSkierBalancer->ModelPosition;
    const float ep = (model - position).Magnitude();
    const float ev = velocity != nullptr ? (Velocity - *velocity).Magnitude() : 0.0f;
    const float ed = direction != nullptr ? (Direction - *direction).Magnitude() : 0.0f;
    // Position alone decides whether to log; the velocity and direction errors are only reported
    // along with it.
    if (ep > REPLAY_ERROR_LOG_DISTANCE)
    {
        Log::Warning("Replay Errors, pos = " + Fixed4(ep) + ", vel = " + Fixed4(ev) + ", dir = " + Fixed4(ed));
        Log::Warning("stream pos = " + VectorText(position) + ", balancer pos = " + VectorText(model));
    }
}

// ---- Events ----

void SkierPhysics4::RenderUpdate(bool /*interpolate*/)
{
    // There is no progress between ticks to blend over during a pause, so the current velocity is
    // shown directly.
    if (IsPaused())
    {
        mInterpolatedVelocity = Velocity;
        return;
    }
    mInterpolatedVelocity = Vector3::Lerp(mLastVelocity, Velocity, mWorld->FrameFactor());
}

// Sets the flag that HeldByPhase tests, so ticking ends until ResetAfterCrash or ResetSimulation
// clears it. Velocity is kept and gives the visuals the motion to start from.
void SkierPhysics4::Crash()
{
    mIsCrashing = true;
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->Crash(Velocity);
    }
}

void SkierPhysics4::ResetAfterCrash()
{
    mIsCrashing = false;
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->ResetAfterCrash();
    }
}

// Hands the steering to the finish controller, which may be null, and records the finish frame in
// the stream when there is also a race. The log reports the summed keyframe corrections as a
// distance, as a warning from 0.1 up.
void SkierPhysics4::SetFinished(std::shared_ptr<FinishController> finishController)
{
    mIsFinished = true;
    mFinishController = std::move(finishController);
    if (mInputStream != nullptr && mGamePlay != nullptr)
    {
        mInputStream->SetFinishFrame(mGamePlay->Frame());
    }
    SetSimulationPhase(ESimulationPhase::Finish);
    const std::string name = mPlayerLogic != nullptr ? mPlayerLogic->RacerName() : std::string("null");
    const float error = Abs(mAccumulatedPositionCorrection);
    const std::string text = "accumulated position error for player " + name + " = " + Fixed4(error);
    if (error >= 0.1f)
    {
        Log::Warning(text);
    }
    else
    {
        Log::Info(text);
    }
}

void SkierPhysics4::OnCollision(const engine::Collision& collision)
{
    const IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    for (const engine::ContactPoint& contact : collision.contacts)
    {
        // The contact's own collider is preferred, with the collision's as a fallback; without
        // either the layer counts as 0.
        const engine::Collider* other = contact.otherCollider != nullptr ? contact.otherCollider : collision.collider;
        const int layer = other != nullptr ? other->GetLayer() : 0;
        const bool ground = course != nullptr && course->IsGroundLayer(layer);
        // Tested for each contact, so once one of them causes a crash, the remaining contacts of
        // the same collision already count as those of a crashed body.
        if (mIsCrashing)
        {
            // Snow flies while the crashed body tumbles on snow.
            if (ground && mSkierParticles != nullptr)
            {
                mSkierParticles->Burst(contact.point, contact.normal, collision.relativeVelocity.Magnitude());
            }
            continue;
        }
        // Without a course no layer can be told apart as ground, so nothing here causes a crash.
        if (course != nullptr && !ground)
        {
            const engine::GameObject* object = other != nullptr ? other->GetGameObject() : nullptr;
            Log::Info("non-terrain collision -> crash, layer = " + std::to_string(layer) +
                      ", obj = " + (object != nullptr ? object->GetName() : std::string("null")));
            // A ghost passes through obstacles; the live skier crashes on them.
            if (!mIsReplay)
            {
                Crash();
            }
        }
    }
}

void SkierPhysics4::Cleanup()
{
    if (mSkierVisuals != nullptr)
    {
        mSkierVisuals->Cleanup();
    }
    // The racer's logic goes right after this, while the skier object lives on until the frame's end; nothing on it
    // may reach the logic or the race any more.
    mPlayerLogic = nullptr;
    mGamePlay = nullptr;
}

// ---- Getters ----

Vector3 SkierPhysics4::GetPosition() const
{
    return mSkierBalancer != nullptr ? mSkierBalancer->ModelPosition : Vector3::Zero();
}

Vector3 SkierPhysics4::GetCameraTargetPosition() const
{
    if (mSkierBalancer == nullptr)
    {
        return Vector3::Zero();
    }
    // After a crash the camera target falls back from the balancer's focus point to its model
    // position.
    return mIsCrashing ? mSkierBalancer->ModelPosition : mSkierBalancer->GetFocusPoint();
}

Vector3 SkierPhysics4::GetEyePosition() const
{
    return mSkierVisuals != nullptr ? mSkierVisuals->GetEyePosition() : GetPosition();
}

Vector3 SkierPhysics4::GetForward() const
{
    return mSkierBalancer != nullptr ? mSkierBalancer->ForwardVector() : Vector3::Forward();
}

Vector3 SkierPhysics4::GetRight() const
{
    return mSkierBalancer != nullptr ? mSkierBalancer->Right() : Vector3::Right();
}

float SkierPhysics4::GetDriftFactor() const
{
    // During the run-out the value is 0 to 1 and reaches 1 at a speed of 5. Before that it is the
    // signed edge load, which can go beyond 1 either way.
    return mIsFinished ? Clamp01(Speed * 0.2f) : RelativeCorrectionForce;
}

ISkierBalancer* SkierPhysics4::GetSkierBalancer() const
{
    return mSkierBalancer;
}

bool SkierPhysics4::IsPaused() const
{
    return mGamePlay != nullptr && mGamePlay->Paused();
}

bool SkierPhysics4::IsFocused() const
{
    return mGamePlay != nullptr && mGamePlay->FocusedPhysics() == this;
}

bool SkierPhysics4::GhostVisible() const
{
    // A skier without racer logic counts as visible.
    return mPlayerLogic == nullptr || mPlayerLogic->IsVisible();
}

void SkierPhysics4::SetPlayerSettings(const TrackPlayerSettings& settings)
{
    PlayerSettings.Edges = settings.SkiSettings.Edges;
    PlayerSettings.Turning = settings.SkiSettings.Turning;
    PlayerSettings.Glide = settings.SkiSettings.Glide;
}

// Switches TestMode on, which also turns off the start push and replaces the balancer's ground
// property. Only that property is clamped here; the poses are limited later, when the tick applies
// them.
void SkierPhysics4::SetTestingValues(float groundProperty, float forwardPose, float turnPose)
{
    TestMode = true;
    mTestGroundProperty = Clamp01(groundProperty);
    TestForwardPose = forwardPose;
    TestTurnPose = turnPose;
}

void SkierPhysics4::LerpTowardsPosition(const Vector3& position, float factor)
{
    if (mSkierBalancer != nullptr)
    {
        // A factor of 0 keeps the position and 1 moves fully to the target. Velocity and Direction
        // stay as they are.
        mSkierBalancer->ModelPosition = Vector3::Lerp(GetPosition(), position + Vector3::Up() * HIP_HEIGHT, factor);
    }
}

void SkierPhysics4::ApplyForce(const Vector3& v)
{
    // The vector works as an acceleration, since it is not divided by the mass: a length of 10
    // over a 0.02 s step adds 0.2 m/s.
    Velocity += v * mWorld->FixedStep;
}

} // namespace korveld
