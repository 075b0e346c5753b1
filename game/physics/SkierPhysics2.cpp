/*
 * Drives a skier through a race tick by tick. PhysicsUpdate reads input, eases pose and steering
 * toward it, sums the forces along and across the facing direction, integrates Velocity and passes
 * everything to the balancer, after which a replay keyframe may overwrite the result. Init or
 * Start must bind the components first, since the tick returns early without them. The simulation
 * phase decides whether input and ground forces apply. A crash stops the tick and hands the body
 * to a ragdoll until ResetAfterCrash, which SetTo and Init both call.
 */
#include "game/physics/SkierPhysics2.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/course/IRaceCourse.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/ISkierParticles.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer.h"
#include "game/race/input/InputStream.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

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

// The buffer fits the widest finite float: sign, 39 digits, point, four decimals and terminator
// take 46 characters.
std::string Fixed4(float value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
    return text;
}

// Stricter than comparing values: 0.0 and -0.0 differ here. That suits the replay check, which
// looks for exact reproduction.
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

void SetShown(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

} // namespace

// The scene pointers copied here still refer to the source's objects until RemapReferences
// redirects them.
SkierPhysics2::SkierPhysics2(const SkierPhysics2& other)
    : SkierPhysicsBase(other), MaxRotationStandingPose(other.MaxRotationStandingPose),
      MaxRotationNeutralPose(other.MaxRotationNeutralPose), MaxRotationHockePose(other.MaxRotationHockePose),
      FullRotationControlSpeed(other.FullRotationControlSpeed), SkierDragCoefficient(other.SkierDragCoefficient),
      SkierAreaStandingPose(other.SkierAreaStandingPose), SkierAreaHockePose(other.SkierAreaHockePose),
      AirDensity(other.AirDensity), PoseInterpolationSpeed(other.PoseInterpolationSpeed),
      MinSteepness(other.MinSteepness), SkiLeft(other.SkiLeft), SkiRight(other.SkiRight),
      SkistickLeft(other.SkistickLeft), SkistickRight(other.SkistickRight), SkiTemplate(other.SkiTemplate),
      SkistickTemplate(other.SkistickTemplate), Animator(other.Animator), RagdollRoot(other.RagdollRoot),
      RootBone(other.RootBone), BenchWorld(other.BenchWorld)
{
}

// The loose skis and poles of a crash belong to the scene once spawned; they are destroyed by the next reset.
SkierPhysics2::~SkierPhysics2() = default;

// The ski and pole templates and BenchWorld are not remapped, so copies go on sharing them.
void SkierPhysics2::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkiLeft);
    context.Remap(SkiRight);
    context.Remap(SkistickLeft);
    context.Remap(SkistickRight);
    context.Remap(Animator);
    context.Remap(RagdollRoot);
    context.Remap(RootBone);
}

// ---- Set-up and placement ----

void SkierPhysics2::Bind()
{
    mRigidBody = GetComponent<engine::Rigidbody>();
    mSkierBalancer = GetComponent<SkierBalancer>();
    mGroundConstants = GetComponent<GroundConstants>();
    mSkiParameters = GetComponent<SkiParameters>();
    mSkierParticles = GetComponent<ISkierParticles>();
    // A missing part is logged, not fatal: PhysicsUpdate tests the same pointers and returns. The
    // particles are left out of the test because they are optional.
    if (mRigidBody == nullptr || mSkierBalancer == nullptr || mGroundConstants == nullptr ||
        mSkiParameters == nullptr)
    {
        Log::Error("skier physics " + GetName() +
                   " (code version 2) misses its rigid body, balancer or version-1 ground or ski table");
    }
}

void SkierPhysics2::Start()
{
    // Unbound use (the test tools): the same binding as Init, without a race, a stream or a phase change.
    if (!mInitialized)
    {
        // Without a bench world, mWorld keeps whatever it held before.
        if (BenchWorld != nullptr)
        {
            mWorld = BenchWorld;
        }
        Bind();
        if (mSkierBalancer != nullptr)
        {
            mSkierBalancer->Init(mWorld);
        }
    }
}

void SkierPhysics2::Init(ISkierRaceContext* gamePlay, ISkierRacer* /*playerLogic*/, InputStream* inputStream)
{
    // The racer logic is not kept: nothing of this version asks for it.
    mGamePlay = gamePlay;
    // The race's world wins over the bench world, and the unbound one is the last resort, so the
    // tick can use mWorld without a check.
    mWorld = gamePlay != nullptr ? &gamePlay->World() : BenchWorld != nullptr ? BenchWorld : &SkierWorld::Unbound();
    mInputStream = inputStream;
    // Comes before the phase change and the balancer's Init, which use the components found here.
    Bind();
    Cleanup();
    // Puts the ski settings back to their defaults, so SetPlayerSettings has to be called after
    // Init to have an effect.
    PlayerSettings = SkiSettings();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->Init(mWorld);
    }
    Direction = GetTransform()->Forward();
    Velocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    mIsCrashing = false;
    mIsFinished = false;
    // A stream that already holds data is played back. OnCollision then no longer turns obstacle
    // contacts into crashes.
    mIsReplay = mInputStream != nullptr && mInputStream->HasData();
    // In this phase the tick runs even while the race is paused, reads no input and applies no
    // ground forces.
    SetSimulationPhase(ESimulationPhase::Prewarm);
    ResetAfterCrash();
    // This version has no device input of its own (the gyroscope the original bench switched on is not read).
    mInitialized = true;
    // Restarted here so that SetFinished reports the corrections of this run alone.
    mAccumulatedPositionCorrection = 0.0f;
    mCorrectedKeyframes = 0;
}

// Places the skier at rest, lifted by PLACE_LIFT, with any crash undone first. The simulation
// phase is left alone, so a skier placed after the finish stays in that phase until someone
// changes it.
void SkierPhysics2::SetTo(const Vector3& position, const Vector3& direction)
{
    ResetAfterCrash();
    const Quaternion rotation = Quaternion::LookRotation(direction, Vector3::Up());
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->SetPosition(position + Vector3::Up() * PLACE_LIFT, false);
        mSkierBalancer->SetRotation(rotation, false);
    }
    else
    {
        GetTransform()->SetPositionAndRotation(position + Vector3::Up() * PLACE_LIFT, rotation);
    }
    Direction = direction;
    if (mRigidBody != nullptr)
    {
        mRigidBody->SetVelocity(Vector3::Zero());
        mRigidBody->SetAngularVelocity(Vector3::Zero());
    }
    Velocity = Vector3::Zero();
    // Cleared together with Velocity, otherwise the next Update would blend in speed from before
    // the move.
    mLastVelocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    mIsCrashing = false;
    // Also keeps the airborne tuck limit from using a take-off frame that belongs to the old
    // place.
    mIsJumping = false;
    mIsFinished = false;
    mCurrentForward = 0.0f;
    mCurrentSteering = 0.0f;
}

void SkierPhysics2::SetToStart()
{
    Vector3 position;
    Vector3 direction = Vector3::Forward();
    // Without a course the skier ends up at the default position facing forward, and the warning
    // is the sole sign of it.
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

void SkierPhysics2::SetToFlag(std::int32_t flagIdx, const Vector3& velocity)
{
    IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    engine::Result<CoursePose> pose =
        course != nullptr ? course->GetGatePose(flagIdx) : engine::Result<CoursePose>::Fail("no such gate");
    // An unknown gate leaves the skier where it was, with its velocity intact.
    if (!pose)
    {
        Log::Warning("cannot place the skier at gate " + std::to_string(flagIdx) + ": " + pose.Error());
        return;
    }
    SetTo(pose.Value().Position, pose.Value().Tangent);
    // Has to follow SetTo, which zeroes both velocities.
    Velocity = velocity;
    mLastVelocity = velocity;
}

void SkierPhysics2::SetSimulationPhase(ESimulationPhase phase)
{
    mSimulationPhase = phase;
    if (mRigidBody != nullptr)
    {
        // The balancer moves the body; only the posed skier hands it to the engine.
        const bool moved = phase != ESimulationPhase::Pose;
        mRigidBody->SetKinematic(moved);
        mRigidBody->SetUseGravity(moved);
    }
}

// ---- Table lookups ----

float SkierPhysics2::TurnFactor(float g) const
{
    return mGroundConstants->TurnFactor(g) * mSkiParameters->TurnFactor(PlayerSettings.Turning);
}

float SkierPhysics2::EdgeFactor(float g) const
{
    return mGroundConstants->EdgeFactor(g) * mSkiParameters->EdgeFactor(PlayerSettings.Edges);
}

float SkierPhysics2::SnowRemovalFactor(float g) const
{
    return mGroundConstants->SnowRemovalFactor(g);
}

// Unlike turning and edges, the two parts add up: 0.04 from the ground and 0.01 from the skis give
// 0.05.
float SkierPhysics2::GlideFactor(float g) const
{
    return mGroundConstants->GlideFactor(g) + mSkiParameters->GlideFactor(PlayerSettings.Glide);
}

// Two straight pieces that meet at the neutral rate for w 0.5. At w 0.25 the result is halfway
// between standing and neutral, at 0.75 halfway between neutral and tuck.
float SkierPhysics2::MaxRotation(float w) const
{
    return w <= 0.5f ? Lerp(MaxRotationStandingPose, MaxRotationNeutralPose, 2.0f * w)
                     : Lerp(MaxRotationNeutralPose, MaxRotationHockePose, (w - 0.5f) * 2.0f);
}

// Returns 0 without a body, which makes the tick return before it divides by the mass.
float SkierPhysics2::Mass() const
{
    return mRigidBody != nullptr ? mRigidBody->GetMass() : 0.0f;
}

// ---- The tick ----

void SkierPhysics2::PhysicsUpdate()
{
    if (mGamePlay != nullptr && mGamePlay->Paused() && mSimulationPhase != ESimulationPhase::Prewarm)
    {
        return;
    }
    if (mSimulationPhase == ESimulationPhase::Pose || mIsCrashing)
    {
        return;
    }
    if (mSkierBalancer == nullptr || mRigidBody == nullptr || mGroundConstants == nullptr ||
        mSkiParameters == nullptr || Mass() <= 0.0f)
    {
        return;
    }
    const std::uint32_t f = mGamePlay != nullptr ? mGamePlay->Frame() : mTestFrame;
    const float dt = mWorld->FixedStep;
    const float gy = mWorld->GravityY();

    // Input.
    float x = 0.0f;
    float y = 0.0f;
    bool jump = false;
    // In the other phases x and y stay 0, so after the finish the pose and steering ease back to
    // neutral.
    if (mInputStream != nullptr &&
        (mSimulationPhase == ESimulationPhase::Starting || mSimulationPhase == ESimulationPhase::Racing))
    {
        mInputStream->GetInput(f, x, y, jump);
    }
    // Replaces the stream's steering and forward pose but leaves its jump flag in force.
    if (mTestMode)
    {
        x = mTestTurnPose;
        y = mTestForwardPose;
    }
    if (mIsJumping)
    {
        // The upper limit on the tuck falls from 1 to 0 between the two times since the last
        // grounded tick; midway a y of 0.8 is cut to 0.5, while 0.3 passes. The frame difference
        // is unsigned, so f must not fall below mLastFrameBeforeJump.
        y = Min(y, 1.0f - InverseLerp(AIRBORNE_TUCK_START, AIRBORNE_TUCK_END,
                                       dt * static_cast<float>(f - mLastFrameBeforeJump)));
    }

    // The forward pose moves by at most PoseInterpolationSpeed per tick; the steering by min(k, 2 k speed).
    const float e = y - mCurrentForward;
    if (e != 0.0f)
    {
        // Taking the smaller of gap and rate lands exactly on the target: at rate 0.05 a gap of
        // 0.3 moves 0.05 and a gap of 0.02 closes fully.
        mCurrentForward += Min(Abs(e), PoseInterpolationSpeed) * Sign(e);
    }
    const float s = x - mCurrentSteering;
    const float k = Abs(s);
    if (s != 0.0f)
    {
        // Closes a share of the gap: rate 0.05 takes 10 % of it per tick. The Min prevents
        // overshoot once the rate passes 0.5.
        mCurrentSteering += Min(k, k * PoseInterpolationSpeed * 2.0f) * Sign(s);
    }
    // Large when hard steering is requested far from the current value: x 1 from 0 gives 1. It is
    // 0 when steering is held, and also when it is released to 0.
    const float stability = Clamp(k * Abs(x), 0.0f, 1.0f);

    // Releasing the key restarts the crouch from zero. Held for 0.25 s, the phase is 0.5 rad and j
    // about 0.48, unless the limit is lower.
    mJumpSuppressionTimer = jump ? mJumpSuppressionTimer + dt : 0.0f;
    const float j = engine::Mathf::Sin(Clamp(2.0f * mJumpSuppressionTimer, 0.0f, JUMP_PRESS_PHASE_LIMIT));

    // The start push below tests the phase again, so it already stops on this tick.
    if (mSimulationPhase == ESimulationPhase::Starting && Abs(mCurrentSteering) > START_CANCEL_STEERING)
    {
        SetSimulationPhase(ESimulationPhase::Racing);
        Log::Info("cancelled starting phase due to steering");
    }

    const Vector3 p = GetPosition();
    const Vector3 vDir = Velocity.Normalized();
    const Vector3 facing = GetTransform()->Forward();
    const Vector3 n = mSkierBalancer->GroundNormal();
    // On level ground this points to the skier's right.
    const Vector3 lateral = Vector3::Cross(n, facing);
    const float m = Mass();
    // Signed, so that backward motion can be told from forward; Speed drops the sign.
    const float u = Vector3::Dot(Velocity, facing);
    Speed = Abs(u);
    Vector3 force;
    if (u < BACKWARD_CRASH_SPEED)
    {
        // Thrown backwards, finished or not.
        Crash();
        return;
    }
    mIsPushing = false;

    // The start push: the same force on every tick from 0 to 149.
    if (f < START_PUSH_FRAMES && mInputStream != nullptr && !mTestMode &&
        mSimulationPhase == ESimulationPhase::Starting)
    {
        // Scaled by the mass, which the integration divides out again, so light and heavy skiers
        // gain the same speed.
        force += facing * m * START_PUSH_FACTOR * mInputStream->StartFactor();
        // The phase changes on the last push tick, and the ground forces below already see Racing.
        if (f == START_PUSH_FRAMES - 1u)
        {
            SetSimulationPhase(ESimulationPhase::Racing);
            Log::Info("finished starting phase");
        }
    }

    const float w = (mCurrentForward + 1.0f) * 0.5f;
    const bool groundPhase = mSimulationPhase == ESimulationPhase::Starting ||
                             mSimulationPhase == ESimulationPhase::Racing ||
                             mSimulationPhase == ESimulationPhase::Finish;
    if (mSkierBalancer->GroundContact() && groundPhase)
    {
        // Refreshed on each grounded tick of these phases, so in flight they hold the last point
        // and frame with contact.
        mLastPosBeforeJump = p;
        mLastFrameBeforeJump = f;
        if (mSimulationPhase == ESimulationPhase::Racing && Speed < PUSH_SPEED && mCurrentForward > 0.0f)
        {
            // Fades linearly to zero as Speed nears PUSH_SPEED, so the push ends without a step in
            // the force.
            force += facing * m * (PUSH_SPEED - Speed) * PUSH_FACTOR;
            mIsPushing = true;
        }
        const float g = mTestMode ? mTestGroundProperty : mSkierBalancer->GroundProperty();

        // Turn about the world up axis; the radius enters the edge demand and the snow removal.
        const float angle =
            Lerp(0.0f, MaxRotation(w), Clamp01(Speed / FullRotationControlSpeed)) * TurnFactor(g) * mCurrentSteering * dt;
        // Speed over degrees per tick, so 15 m/s and 0.3 give 50, with the sign of the turn.
        // FLT_MAX stands for going straight and makes the divisions below vanish. At a standstill
        // the angle is 0 too, so the radius does not become 0.
        const float radius = angle != 0.0f ? Speed / angle : FLT_MAX;
        // Steering turns Direction alone. The velocity follows through the edge force further
        // down.
        Direction = (Quaternion::AngleAxis(angle, Vector3::Up()) * Direction).Normalized();

        // Gravity along the slope.
        Downward = Clamp(Vector3::Dot(Vector3::Cross(n, Vector3::Cross(n, Vector3::Up())).Normalized(), facing),
                         -1.0f, 1.0f);
        Steepness = Max(engine::Mathf::Acos(Clamp(Vector3::Dot(n, Vector3::Up()), 0.0f, 1.0f)), MinSteepness);
        // Expects gy to be negative, which makes the downhill force positive. On a 20 degree
        // slope, facing straight down gives about 3.4 m/s² of acceleration at 9.81, and a Downward
        // of 0.5 about 1.7.
        force += facing * (-engine::Mathf::Sin(Downward * Steepness) * m * gy);

        // Edge grip against sideways motion and the turn's centripetal demand, up to three weights.
        const float c = EdgeFactor(g);
        const float d = Vector3::Dot(lateral, Velocity);
        // Takes the larger of a drift term that grows with the square of sideways speed and the
        // force needed to follow the turn. With demand 2500 and capacity 2000, the edge gives
        // 2000, UncorrectableDrift is 500 and the relative force has magnitude 1.25. The edge
        // factor must be positive, as the capacity is a divisor.
        const float demand = Max(c * d * d * LATERAL_DEMAND_FACTOR, Abs(Speed * (Speed * m) / radius));
        const float capacity = c * m * gy * (-EDGE_CAPACITY_WEIGHTS);
        force -= lateral * (Sign(d) * Min(demand, capacity));
        UncorrectableDrift = Max(0.0f, demand - capacity);
        RelativeCorrectionForce = -(Sign(d) * demand) / capacity;

        // Snow removal: exactly SR(g) without turning, more turning right, less turning left.
        force -= facing * ((1.0f / radius + 1.0f) * SnowRemovalFactor(g));

        // Glide friction, capped by what stops the skier within a tick (a finished skier brakes harder).
        GlideCoefficient = GlideFactor(g);
        const float b = GlideCoefficient * m * gy;
        const float cap = mIsFinished ? b * (-FINISH_GLIDE_CAP) : -b;
        // The second limit is the force that would use up the whole velocity in one tick. At 70
        // kg, a 0.02 s step and 0.005 m/s that is 17.5 N, below the 34 N of a 0.05 glide
        // coefficient, so friction cannot reverse the motion. The dot product makes it oppose
        // backward sliding as well.
        force -= facing * Vector3::Dot(vDir, facing) * Min(cap, Velocity.Magnitude() * m / dt);

        if (jump)
        {
            force += Vector3::Down() * m * JUMP_PRESS_ACCELERATION * j;
        }
    }

    // On the landing tick the take-off point has just been moved to p, so flight is 0 and the last
    // airborne distance survives for that tick. The next grounded tick clears it.
    if (mIsJumping)
    {
        const float flight = (mLastPosBeforeJump - p).Magnitude();
        if (flight > MIN_JUMP_DISTANCE)
        {
            mLastJumpDistance = flight;
        }
    }
    else
    {
        mLastJumpDistance = 0.0f;
    }
    // Updated after the distance check, which needs the previous tick's state.
    mIsJumping = !mSkierBalancer->GroundContact();

    // Half density times area times coefficient times speed squared: 1.2, 0.5 m², 1 and 20 m/s
    // give 120 N. Regrouping the products can change the rounding, which the bitwise replay
    // comparison would notice.
    force -= vDir * (Speed * (Speed * (AirDensity * (Lerp(SkierAreaStandingPose, SkierAreaHockePose, w) *
                                                     (SkierDragCoefficient * 0.5f)))));
    Velocity += force / m * dt;

    mSkierBalancer->InputForwardPose = mCurrentForward;
    mSkierBalancer->InputDirectionPose = mCurrentSteering;
    // Doubled before clamping, so using half of the edge capacity already gives the full lean
    // input.
    mSkierBalancer->InputLean = Clamp(2.0f * RelativeCorrectionForce, -1.0f, 1.0f);
    mSkierBalancer->InputJumpSuppression = j;
    mSkierBalancer->InputDirectionPoseChange = stability;
    mSkierBalancer->UpdatePoseIK(Velocity, Direction);

    // Runs last, so that a keyframe is compared with the finished state of this tick.
    ApplyKeyframes(f);
}

// Hands the simulated state to the stream and, when that returns a keyframe, replaces the state
// with it. Position is set each time; velocity and direction are set when the keyframe has them
// and otherwise keep their simulated values.
void SkierPhysics2::ApplyKeyframes(std::uint32_t frame)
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
    if (!mInputStream->KeyframeStep(frame, GetPosition(), Velocity, Direction, keyframe))
    {
        return;
    }
    const Vector3 position = GetPosition();
    const float ep = (position - keyframe.Position).Magnitude();
    // Measured before the overwrite below, after which the differences would be gone.
    if (ep > REPLAY_ERROR_LOG_DISTANCE)
    {
        const float ev = keyframe.HasVelocity() ? (Velocity - keyframe.Velocity).Magnitude() : 0.0f;
        const float ed = keyframe.HasDirection() ? (Direction - keyframe.Direction).Magnitude() : 0.0f;
        Log::Info("Replay Errors, pos = " + Fixed4(ep) + ", vel = " + Fixed4(ev) + ", dir = " + Fixed4(ed));
    }
    // Counts any deviation at all, even one far below the logging distance.
    if (!SameBits(keyframe.Position, position) || (keyframe.HasVelocity() && !SameBits(keyframe.Velocity, Velocity)) ||
        (keyframe.HasDirection() && !SameBits(keyframe.Direction, Direction)))
    {
        ++mCorrectedKeyframes;
    }
    // Signed along the facing direction: a keyframe 0.3 m ahead followed by one 0.2 m behind
    // leaves 0.1. Sideways error does not enter.
    mAccumulatedPositionCorrection += Vector3::Dot(GetTransform()->Forward(), keyframe.Position - position);
    // The body moves to the recorded point; the rendered pose starts from where it was.
    mSkierBalancer->SetPosition(keyframe.Position, true);
    if (keyframe.HasVelocity())
    {
        Velocity = keyframe.Velocity;
    }
    if (keyframe.HasDirection())
    {
        Direction = keyframe.Direction;
    }
}

// ---- Events ----

void SkierPhysics2::Update()
{
    const float factor = mWorld != nullptr ? mWorld->FrameFactor() : 1.0f;
    mInterpolatedVelocity = Vector3::Lerp(mLastVelocity, Velocity, factor);
    mLastVelocity = Velocity;
}

void SkierPhysics2::Crash()
{
    // Crash can be reached again before a reset, and the non-empty list prevents a second set of
    // loose skis and poles.
    if (mSpawnedObjects.empty())
    {
        // Loose skis and poles where the attached ones are, flying on with the skier.
        auto spawn = [this](engine::GameObject* templateObject, engine::GameObject* attached)
        {
            if (templateObject == nullptr || attached == nullptr)
            {
                return;
            }
            const engine::Transform* at = attached->GetTransform();
            engine::GameObject* loose = engine::Instantiate(*templateObject, at->GetPosition(), at->GetRotation());
            if (loose == nullptr)
            {
                return;
            }
            if (auto* body = loose->GetComponent<engine::Rigidbody>())
            {
                body->SetKinematic(false);
                body->SetVelocity(Velocity);
            }
            // Remembered so that Cleanup can destroy the object later.
            mSpawnedObjects.emplace_back(loose);
        };
        spawn(SkiTemplate, SkiLeft);
        spawn(SkiTemplate, SkiRight);
        spawn(SkistickTemplate, SkistickLeft);
        spawn(SkistickTemplate, SkistickRight);
    }
    // From here PhysicsUpdate returns early, contacts with the ground produce particles and the
    // camera follows RootBone.
    mIsCrashing = true;
    if (Animator != nullptr)
    {
        Animator->SetEnabled(false);
    }
    for (engine::GameObject* object : {SkiLeft, SkiRight, SkistickLeft, SkistickRight})
    {
        SetShown(object, false);
    }
    if (RagdollRoot != nullptr)
    {
        RagdollRoot->SetKinematic(false);
        // Starts the ragdoll at the skier's speed, so the fall carries on from the motion before
        // it.
        RagdollRoot->SetVelocity(Velocity);
    }
}

// Undoes Crash step by step. It also works without a preceding crash, and Init and SetTo rely on
// that.
void SkierPhysics2::ResetAfterCrash()
{
    mIsCrashing = false;
    if (Animator != nullptr)
    {
        Animator->SetEnabled(true);
    }
    for (engine::GameObject* object : {SkiLeft, SkiRight, SkistickLeft, SkistickRight})
    {
        SetShown(object, true);
    }
    if (RagdollRoot != nullptr)
    {
        RagdollRoot->SetKinematic(true);
    }
    Cleanup();
}

void SkierPhysics2::Cleanup()
{
    for (engine::Handle<engine::GameObject>& object : mSpawnedObjects)
    {
        // The scene may have removed the object already, or be about to, so the handle is resolved
        // and checked before Destroy.
        if (engine::GameObject* loose = object.Get(); loose != nullptr && !loose->IsBeingDestroyed())
        {
            engine::Destroy(loose);
        }
    }
    // An empty list is also what allows the next Crash to spawn again.
    mSpawnedObjects.clear();
}

void SkierPhysics2::SetFinished(std::shared_ptr<FinishController> /*finishController*/)
{
    // The legacy tick has no run-out steering: the controller is not kept.
    mIsFinished = true;
    if (mInputStream != nullptr && mGamePlay != nullptr)
    {
        mInputStream->SetFinishFrame(mGamePlay->Frame());
    }
    // Ground forces stay active in this phase, but input is no longer read and glide friction uses
    // the finish cap.
    SetSimulationPhase(ESimulationPhase::Finish);
    const std::string text = "accumulated position error = " + Fixed4(mAccumulatedPositionCorrection);
    // The sum is signed, so the warning appears when keyframes moved the skier forward by a net
    // metre or more; a net backward shift is logged as information.
    if (mAccumulatedPositionCorrection >= 1.0f)
    {
        Log::Warning(text);
    }
    else
    {
        Log::Info(text);
    }
}

void SkierPhysics2::OnCollision(const engine::Collision& collision)
{
    const IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    for (const engine::ContactPoint& contact : collision.contacts)
    {
        // Falls back to the collision's own collider; if that is missing too, the contact counts
        // as layer 0.
        const engine::Collider* other = contact.otherCollider != nullptr ? contact.otherCollider : collision.collider;
        const int layer = other != nullptr ? other->GetLayer() : 0;
        const bool ground = course != nullptr && course->IsGroundLayer(layer);
        if (mIsCrashing)
        {
            if (ground && mSkierParticles != nullptr)
            {
                mSkierParticles->Burst(contact.point, contact.normal, collision.relativeVelocity.Magnitude());
            }
            continue;
        }
        // Needs a course to tell ground from obstacles. Once Crash has run, the remaining contacts
        // of this collision take the branch above.
        if (course != nullptr && !ground && !mIsReplay)
        {
            Crash();
        }
    }
}

// ---- Getters ----

float SkierPhysics2::GetSpeedMps() const
{
    return Vector3::Dot(Velocity, GetTransform()->Forward());
}

Vector3 SkierPhysics2::GetPosition() const
{
    return mSkierBalancer != nullptr ? mSkierBalancer->GetPosition() : GetTransform()->GetPosition();
}

// After a crash the balancer is no longer stepped, so the target switches to the root bone, or to
// the skier's transform if there is none.
Vector3 SkierPhysics2::GetCameraTargetPosition() const
{
    if (mIsCrashing)
    {
        return (RootBone != nullptr ? RootBone : GetTransform())->GetPosition();
    }
    return mSkierBalancer != nullptr ? mSkierBalancer->GetFocusPoint() : GetPosition();
}

Vector3 SkierPhysics2::GetRight() const
{
    // A quarter turn about the vertical axis with y kept: (0, 0, 1) becomes (1, 0, 0), and a
    // sloping direction gives an equally sloping result.
    return Vector3(Direction.z, Direction.y, -Direction.x);
}

Vector3 SkierPhysics2::ForwardVector() const
{
    return GetTransform()->Forward();
}

ISkierBalancer* SkierPhysics2::GetSkierBalancer() const
{
    return mSkierBalancer;
}

bool SkierPhysics2::IsPaused() const
{
    return mGamePlay != nullptr && mGamePlay->Paused();
}

bool SkierPhysics2::IsFocused() const
{
    return mGamePlay != nullptr && mGamePlay->FocusedPhysics() == this;
}

void SkierPhysics2::SetPlayerSettings(const TrackPlayerSettings& settings)
{
    PlayerSettings.Edges = settings.SkiSettings.Edges;
    PlayerSettings.Turning = settings.SkiSettings.Turning;
    PlayerSettings.Glide = settings.SkiSettings.Glide;
}

// Switches to test values until further notice, as nothing here turns the mode off. It also
// disables the start push. The ground property is limited to 0..1, while the two poses are taken
// as given.
void SkierPhysics2::SetTestingValues(float groundProperty, float forwardPose, float turnPose)
{
    mTestMode = true;
    mTestGroundProperty = Clamp01(groundProperty);
    mTestForwardPose = forwardPose;
    mTestTurnPose = turnPose;
}

// ---- What this version does not have ----

void SkierPhysics2::NotImplemented(const char* operation) const
{
    Log::Error(std::string(operation) + " is not implemented by skier physics code version 2");
}

float SkierPhysics2::GetCurrentBalance() const
{
    NotImplemented("GetCurrentBalance");
    return 0.0f;
}

float SkierPhysics2::GetCurrentForward() const
{
    NotImplemented("GetCurrentForward");
    return 0.0f;
}

// Answers with the skier's position, so a camera still gets a usable point.
Vector3 SkierPhysics2::GetEyePosition() const
{
    NotImplemented("GetEyePosition");
    return GetPosition();
}

ISkierVisuals* SkierPhysics2::GetSkierVisuals() const
{
    NotImplemented("GetSkierVisuals");
    return nullptr;
}

ISkierRacer* SkierPhysics2::GetPlayerLogic() const
{
    NotImplemented("GetPlayerLogic");
    return nullptr;
}

// Ignores its arguments and leaves the skier in place, as does ApplyForce.
void SkierPhysics2::LerpTowardsPosition(const Vector3& /*position*/, float /*factor*/)
{
    NotImplemented("LerpTowardsPosition");
}

void SkierPhysics2::ApplyForce(const Vector3& /*v*/)
{
    NotImplemented("ApplyForce");
}

} // namespace korveld
