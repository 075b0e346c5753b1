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

std::string Fixed4(float value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(value));
    return text;
}

std::string VectorText(const Vector3& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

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
    if (mInitialized)
    {
        Log::Warning("Warning, Skier Physics already initialized");
    }
    mGamePlay = gamePlay;
    mWorld = gamePlay != nullptr ? &gamePlay->World() : &SkierWorld::Unbound();
    mPlayerLogic = playerLogic;
    mInputStream = inputStream;
    mSkierConstants = GetComponent<SkierConstants>();
    mSkierBalancer = GetComponent<SkierBalancer3>();
    mSkierParticles = GetComponent<ISkierParticles>();
    mSkierVisuals = GetComponent<ISkierVisuals>();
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

    PlayerSettings = SkiSettings();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->Init(this, mSkierConstants, mWorld);
    }

    Direction = Vector3::Forward();
    Velocity = Vector3::Zero();
    AngularVelocity = Vector3::Zero();
    mIsCrashing = false;
    mIsReplay = mInputStream != nullptr && mInputStream->HasData();
    mIsFinished = false;
    mIsPushing = false;
    mPushPose = 0.0f;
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
    mFirstPushFrame = 0;
    mLastPushFrame = 0;
    Speed = 0.0f;
    GlideCoefficient = 0.0f;
    mAccumulatedPositionCorrection = 0.0f;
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
}

void SkierPhysics4::SetTo(const Vector3& position, const Vector3& direction)
{
    ResetAfterCrash();
    ResetSimulation();
    if (mSkierBalancer != nullptr)
    {
        mSkierBalancer->Place(position + Vector3::Up() * 0.8f, Quaternion::LookRotation(direction, Vector3::Up()));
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

void SkierPhysics4::SetToStart()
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
    SetSimulationPhase(ESimulationPhase::Prewarm);
}

void SkierPhysics4::SetToFlag(std::int32_t flagIdx, const Vector3& velocity)
{
    IRaceCourse* course = mGamePlay != nullptr ? mGamePlay->GetTrackRenderer() : nullptr;
    engine::Result<CoursePose> pose = course != nullptr ? course->GetGatePose(flagIdx)
                                                        : engine::Result<CoursePose>::Fail("no such gate");
    if (!pose)
    {
        Log::Warning("cannot place the skier at gate " + std::to_string(flagIdx) + ": " + pose.Error());
        return;
    }
    ResetSimulation();
    SetTo(pose.Value().Position, pose.Value().Tangent);
    Velocity = velocity;
    mLastVelocity = velocity;
}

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

float SkierPhysics4::MaxRotation(float p) const
{
    const SkierConstants& c = *mSkierConstants;
    if (p <= 0.5f)
    {
        return Lerp(c.MaxRotationStandingPose, c.MaxRotationNeutralPose, 2.0f * p);
    }
    return Lerp(c.MaxRotationNeutralPose, c.MaxRotationHockePose, (p - 0.5f) * 2.0f);
}

Vector3 SkierPhysics4::SlopeFromNormal(const Vector3& n)
{
    return Vector3::Cross(n, Vector3::Cross(n, Vector3::Up())).Normalized();
}

float SkierPhysics4::GetPushFactor(std::uint32_t start, std::uint32_t now) const
{
    if (!mIsPushing)
    {
        return 0.0f;
    }
    const float dt = mWorld->FixedStep;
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
    const auto ramp = std::min(a64 - b, c - a64);
    return Max(minimum, Clamp01(static_cast<float>(ramp + 1) / static_cast<float>(PUSH_RAMP_FRAMES)));
}

// ---- The tick ----

void SkierPhysics4::PhysicsUpdate()
{
    const bool paused = IsPaused();
    if (paused && mSimulationPhase != ESimulationPhase::Prewarm)
    {
        return;
    }
    if (!paused && mSimulationPhase == ESimulationPhase::Pose)
    {
        return;
    }
    if (mGamePlay == nullptr || !mGamePlay->PlayersLoaded() || mIsCrashing)
    {
        return;
    }
    if (mSkierConstants == nullptr || mSkierBalancer == nullptr || GroundConstants == nullptr ||
        SkiParameters == nullptr)
    {
        return;
    }
    const SkierConstants& c = *mSkierConstants;
    const std::uint32_t f = mGamePlay->Frame();
    const float dt = mWorld->FixedStep;
    const float gy = mWorld->GravityY();

    // 2-3. Input.
    float x = 0.0f;
    float y = 0.0f;
    bool jump = false;
    float finishSpeed = 1.0f;
    Vector3 finishTarget = GetPosition();
    const bool inputPhase =
        mSimulationPhase == ESimulationPhase::Starting || mSimulationPhase == ESimulationPhase::Racing;
    if (mInputStream != nullptr && inputPhase)
    {
        mInputStream->GetInput(f, x, y, jump);
    }
    if (TestMode)
    {
        y = TestForwardPose;
        x = TestTurnPose;
    }

    // 4. A skier that has been in the air for more than half a second is pulled out of the tuck, fully after 2 s.
    if (mIsJumping)
    {
        y = Min(y, 1.0f - InverseLerp(0.5f, 2.0f, dt * static_cast<float>(f - mLastFrameBeforeJump)));
    }

    // 5. The run-out steers a finished skier.
    if (mIsFinished && mFinishController)
    {
        mFinishController->HandleSteering(*this, y, x, finishSpeed, finishTarget, Direction);
    }

    // 6. Forward pose.
    {
        const float d = y - mCurrentForward;
        const float limit = Min(Abs(d) * c.PoseVelocityChangeSpeed, c.PoseMaxInterpolationSpeed);
        mFwdPoseChangeVelocity = Clamp(mFwdPoseChangeVelocity + c.PoseVelocityChangeSpeed * Sign(d), -limit, limit);
        mCurrentForward = Clamp(mCurrentForward + mFwdPoseChangeVelocity, -1.0f, 1.0f);
    }

    // 7. Steering.
    {
        const float p = mCurrentForward * 0.5f + 0.5f;
        float accel = Lerp(c.MaxBalanceAccelStandingPose, c.MaxBalanceAccelHockePose, p) * 0.6f;
        float speed = Lerp(c.MaxBalanceSpeedStandingPose, c.MaxBalanceSpeedHockePose, p) * 0.6f;
        if (mIsJumping)
        {
            accel *= 0.2f;
            speed *= 0.2f;
        }
        const float d = x - mCurrentBalance;
        const float limit = Min(Abs(d) * accel * 10.0f, speed);
        mBalanceChange = Clamp(mBalanceChange + accel * Sign(d), -limit, limit);
        mCurrentBalance = Clamp(mCurrentBalance + mBalanceChange, -1.0f, 1.0f);
    }

    // 8. Jump key.
    mJumpSuppressionTimer = jump ? mJumpSuppressionTimer + dt : 0.0f;

    // 9. Tick start values.
    mLastVelocity = Velocity;
    const Vector3 position = GetPosition();
    const Vector3 d = Direction;
    const Vector3 velocityDir = Velocity.Normalized();
    const Vector3 n = mSkierBalancer->GroundNormal();
    const Vector3 l = Vector3::Cross(n, d);
    const Vector3 r = Vector3(d.z, 0.0f, -d.x).Normalized();
    Vector3 force;
    const float vmag = Velocity.Magnitude();
    const float m = c.SkierMass;
    const float vd = Vector3::Dot(Velocity, d);
    Speed = Abs(vd);
    const float sJ = engine::Mathf::Sin(Clamp(2.0f * mJumpSuppressionTimer, 0.0f, 3.1415f));
    float g = 0.0f;
    if (mJumpSuppressionTimer > 0.0f)
    {
        g = Lerp(0.0f, 1.0f, Clamp01(5.0f * mJumpSuppressionTimer)) *
            Lerp(1.0f, 0.0f, Clamp01(0.7f * mJumpSuppressionTimer - 0.6f)) * 0.5f;
    }

    // 10. Skiing backwards throws the skier.
    if (vd < BACKWARD_CRASH_SPEED && !mIsFinished)
    {
        Crash();
        return;
    }

    // 11. Start push: the same force on every tick of the start phase.
    if (f <= static_cast<std::uint32_t>(STARTPHASE_FRAME_DURATION - 1) && mInputStream != nullptr && !TestMode &&
        mSimulationPhase == ESimulationPhase::Starting)
    {
        force += d * m * mInputStream->StartFactor() * 4.0f;
        if (f == static_cast<std::uint32_t>(STARTPHASE_FRAME_DURATION - 1))
        {
            SetSimulationPhase(ESimulationPhase::Racing);
        }
    }

    // 12. Pose parameter: 0 standing, 1 tuck.
    const float q = (mCurrentForward + 1.0f) * 0.5f;

    // 13. Ground block.
    const bool groundPhase = mSimulationPhase == ESimulationPhase::Starting ||
                             mSimulationPhase == ESimulationPhase::Racing ||
                             mSimulationPhase == ESimulationPhase::Finish;
    if (mSkierBalancer->GroundContact() && groundPhase)
    {
        mLastPosBeforeJump = position;
        mLastFrameBeforeJump = f;

        // 13.2 Pole pushing while slow.
        if (Speed < 5.0f && mCurrentForward > 0.1f && mSimulationPhase == ESimulationPhase::Racing)
        {
            if (!mIsPushing)
            {
                mIsPushing = true;
                // A push soon after the last one keeps the old rhythm.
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
        if (mIsPushing)
        {
            force += d * m * (5.0f - Speed) * GetPushFactor(mFirstPushFrame, f) * c.PushForceFactor;
        }

        // 13.3 Ground property.
        const float gp = TestMode ? mTestGroundProperty : mSkierBalancer->GroundProperty();

        // 13.4 Turn.
        const float rot = Lerp(0.0f, MaxRotation(q), Clamp01(Speed / c.FullRotationControlSpeed));
        const float turn = rot * TurnFactor(gp);
        const float lean = Lerp(1.0f, Abs(RelativeCorrectionForce), Max(0.0f, y));
        float rate = lean > 1.0f ? turn / lean : turn;
        if (mIsFinished)
        {
            rate = 2.0f * c.MaxRotationStandingPose;
        }
        const float angle = rate * mCurrentBalance * dt;
        Direction = (Quaternion::AngleAxis(angle, Vector3::Up()) * Direction).Normalized();

        // 13.5 Gravity along the slope.
        const float down = Clamp(Vector3::Dot(SlopeFromNormal(n), d), -1.0f, 1.0f);
        const float steep = Max(engine::Mathf::Acos(Clamp01(Vector3::Dot(n, Vector3::Up()))), c.MinSteepness);
        Downward = down;
        Steepness = steep;
        force += d * (-engine::Mathf::Sin(down * steep) * m * gy);

        // 13.6 Edge grip against sideways motion, capped at three times the weight.
        const float ec = EdgeFrictionCoefficient(gp);
        const float edgeMax = Min((g + 1.0f) * ec * Lerp(3.0f, 2.0f, Abs(y)) * m * gy * (-1.3f), m * gy * (-3.0f));
        const float lat = Vector3::Dot(r, Velocity);
        const float demand = (q + 1.0f) * lat * lat * 500.0f;
        force -= l * (Sign(lat) * Min(demand, edgeMax));
        UncorrectableDrift = Max(0.0f, demand - edgeMax);
        RelativeCorrectionForce = -(Sign(lat) * demand) / edgeMax;

        // 13.7 Snow removal, larger when turning with positive steering, smaller with negative.
        const float k = angle == 0.0f ? 1.0f : 1.0f + angle / Speed;
        force -= d * k * GroundConstants->SnowRemovalFactor(gp);

        // 13.8 Glide friction, never more than what stops the skier within one tick.
        const float gc = GlideFactor(gp);
        GlideCoefficient = gc;
        force -= d * Vector3::Dot(velocityDir, d) * Min(-gc * m * gy, vmag * m / dt);

        // 13.9 Pressing into the snow while the jump key is held.
        if (jump)
        {
            force += Vector3::Down() * m * 5.0f * sJ;
        }
    }

    // 14. Flight distance.
    if (mIsJumping)
    {
        const float flight = (mLastPosBeforeJump - position).Magnitude();
        if (flight > 0.1f)
        {
            mLastJumpDistance = flight;
        }
    }
    else
    {
        mLastJumpDistance = 0.0f;
    }
    mIsJumping = !mSkierBalancer->GroundContact();

    // 15. Air drag, by the speed along the direction.
    const float area = Lerp(c.SkierAreaStandingPose, c.SkierAreaHockePose, q);
    force -= velocityDir * (Speed * Speed * area * c.SkierDragCoefficient * 0.5f * c.AirDensity);

    // 16. Integration.
    Velocity += (force / m) * dt;

    // 17. The run-out's target point and poses replace the simulated ones.
    if (mIsFinished)
    {
        Velocity = (finishTarget - mSkierBalancer->ModelPosition) / dt;
        mCurrentBalance = x;
        mCurrentForward = y;
    }

    // 18. Push pose.
    const bool pushPose = mIsPushing || mSimulationPhase == ESimulationPhase::Starting;
    mPushPose = Lerp(mPushPose, pushPose ? 1.0f : 0.0f, 0.1f);

    // 19. Balancer.
    mSkierBalancer->InputForwardPose = mCurrentForward;
    mSkierBalancer->InputDirectionPose = mCurrentBalance * Lerp(0.3f, 1.0f, InverseLerp(2.0f, 15.0f, Speed));
    mSkierBalancer->InputLean = Clamp(RelativeCorrectionForce, -1.0f, 1.0f);
    mSkierBalancer->InputJumpSuppression = sJ;
    mSkierBalancer->InputDirectionPoseChange = mBalanceChange;
    mSkierBalancer->InputPushing = mPushPose;
    mSkierBalancer->UpdatePoseIK(Velocity, Direction);

    // 20. Keyframes.
    ApplyKeyframes(f);
}

void SkierPhysics4::ApplyKeyframes(std::uint32_t frame)
{
    if (mInputStream == nullptr || mInputStream->SimUpdateFrames() <= 0)
    {
        return;
    }
    if (mSimulationPhase != ESimulationPhase::Starting && mSimulationPhase != ESimulationPhase::Racing)
    {
        return;
    }
    const auto interval = static_cast<std::uint32_t>(mInputStream->SimUpdateFrames());
    if (frame % interval != 0u)
    {
        return;
    }
    if (mInputStream->Mode() == InputStream::EMode::Recording)
    {
        if (frame % (4u * interval) == 0u)
        {
            mInputStream->SetSimData(frame, GetPosition(), Velocity, Direction);
        }
        else
        {
            mInputStream->SetSimData(frame, GetPosition(), Velocity);
        }
        return;
    }
    InputStream::SimData keyframe;
    if (!mInputStream->GetSimData(frame, keyframe))
    {
        return;
    }
    CheckReplayErrors(keyframe.Position, keyframe.HasVelocity() ? &keyframe.Velocity : nullptr,
                      keyframe.HasDirection() ? &keyframe.Direction : nullptr);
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
    if (ep > REPLAY_ERROR_LOG_DISTANCE)
    {
        Log::Warning("Replay Errors, pos = " + Fixed4(ep) + ", vel = " + Fixed4(ev) + ", dir = " + Fixed4(ed));
        Log::Warning("stream pos = " + VectorText(position) + ", balancer pos = " + VectorText(model));
    }
}

// ---- Events ----

void SkierPhysics4::RenderUpdate(bool /*interpolate*/)
{
    if (IsPaused())
    {
        mInterpolatedVelocity = Velocity;
        return;
    }
    mInterpolatedVelocity = Vector3::Lerp(mLastVelocity, Velocity, mWorld->FrameFactor());
}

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
        const engine::Collider* other = contact.otherCollider != nullptr ? contact.otherCollider : collision.collider;
        const int layer = other != nullptr ? other->GetLayer() : 0;
        const bool ground = course != nullptr && course->IsGroundLayer(layer);
        if (mIsCrashing)
        {
            // Snow flies while the crashed body tumbles on snow.
            if (ground && mSkierParticles != nullptr)
            {
                mSkierParticles->Burst(contact.point, contact.normal, collision.relativeVelocity.Magnitude());
            }
            continue;
        }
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
    return mPlayerLogic == nullptr || mPlayerLogic->IsVisible();
}

void SkierPhysics4::SetPlayerSettings(const TrackPlayerSettings& settings)
{
    PlayerSettings.Edges = settings.SkiSettings.Edges;
    PlayerSettings.Turning = settings.SkiSettings.Turning;
    PlayerSettings.Glide = settings.SkiSettings.Glide;
}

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
        mSkierBalancer->ModelPosition = Vector3::Lerp(GetPosition(), position + Vector3::Up() * 0.8f, factor);
    }
}

void SkierPhysics4::ApplyForce(const Vector3& v)
{
    Velocity += v * mWorld->FixedStep;
}

} // namespace korveld
