/*
 * Simulates a body carried by two spring legs, one fixed step at a time. UpdatePoseIK works from
 * the pose committed by the previous tick: it derives hip points, leg directions and rest lengths,
 * steps both legs, then feeds their result into the caller's velocity and the model position. The
 * new inputs are committed last, so they shape the following tick. Init has to create the legs and
 * bind the constants first; without them the tick returns with nothing changed. RenderUpdate
 * blends the last two ticks into the interpolated copies.
 */
#include "game/physics/SkierBalancer3.h"

#include "engine/math/Mathf.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierWorld.h"

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;
using engine::Mathf::Max;
using engine::Mathf::Min;
using engine::Mathf::Sign;

// Members missing from this list take their in-class defaults, so LegLength restarts at 0.5 and
// LegsMaxLength gives 0 until Init supplies constants.
SkierBalancer3::SkierBalancer3(const SkierBalancer3& other)
    : engine::Component(other), ISkierBalancer(other), InputForwardPose(other.InputForwardPose),
      InputDirectionPose(other.InputDirectionPose), InputLean(other.InputLean),
      InputJumpSuppression(other.InputJumpSuppression), InputDirectionPoseChange(other.InputDirectionPoseChange),
      InputPushing(other.InputPushing), ModelPosition(other.ModelPosition)
{
}

SkierBalancer3::~SkierBalancer3() = default;

void SkierBalancer3::Init(SkierPhysicsBase* physics, SkierConstants* constants, const SkierWorld* world)
{
    mSkierPhysics = physics;
    mSkierConstants = constants;
    // Keeps mWorld non-null after Init, because UpdatePoseIK reads the fixed step and gravity from
    // it without a check.
    mWorld = world != nullptr ? world : &SkierWorld::Unbound();
    // A second Init destroys the earlier legs, so pointers obtained from LeftLeg() or RightLeg()
    // before it must not be kept.
    mLeftLeg = std::make_unique<LegBalancer>("Left", this, mWorld);
    mRightLeg = std::make_unique<LegBalancer>("Right", this, mWorld);
    ModelPosition = Vector3::Zero();
    mLastModelPosition = Vector3::Zero();
    mRotation = Quaternion::Identity();
    mLastRotation = Quaternion::Identity();
    mGroundNormal = Vector3::Up();
}

void SkierBalancer3::ResetSimulation()
{
    InputForwardPose = 0.0f;
    InputDirectionPose = 0.0f;
    InputLean = 0.0f;
    InputJumpSuppression = 0.0f;
    InputDirectionPoseChange = 0.0f;
    InputPushing = 0.0f;
    mCurrentForwardPose = 0.0f;
    mCurrentDirectionPose = 0.0f;
    mLastForwardPose = 0.0f;
    mLastDirectionPose = 0.0f;
    mInterpolatedForwardPose = 0.0f;
    mInterpolatedDirectionPose = 0.0f;
    mCurrentLean = 0.0f;
    mCurrentStabilityFactor = 0.0f;
    mGroundDepForward = Vector3::Zero();
    SpringOffsetCorrection = 0.0f;
    Force = 0.0f;
    LeanGroundAngle = 0.0f;
    RelativeGroundLean = 0.0f;
    LegLength = 0.5f;
    LeftLegLength = 0.5f;
    RightLegLength = 0.5f;
    ModelPosition = Vector3::Zero();
    mLastModelPosition = Vector3::Zero();
    mInterpolatedModelPosition = Vector3::Zero();
    mRotation = Quaternion::Identity();
    mLastRotation = Quaternion::Identity();
    mInterpolatedRotation = Quaternion::Identity();
    mGroundNormal = Vector3::Up();
    // The legs do not exist before Init, and a reset is allowed then.
    if (mLeftLeg)
    {
        mLeftLeg->ResetSimulation();
    }
    if (mRightLeg)
    {
        mRightLeg->ResetSimulation();
    }
}

// With last, current and interpolated values equal, the next blend gives the same point at any
// factor, so the skier does not visibly sweep across from the old place. Poses and lean stay as
// they were.
void SkierBalancer3::Place(const Vector3& position, const Quaternion& rotation)
{
    ModelPosition = position;
    mLastModelPosition = position;
    mInterpolatedModelPosition = position;
    mRotation = rotation;
    mLastRotation = rotation;
    mInterpolatedRotation = rotation;
}

// Blends from neutral toward one of two extremes by the sign of the pose, then scales by steering.
// A pose of -0.5 lies halfway to LegsMaxLengthBreak, and a direction pose of 0.5 multiplies that
// by 0.95.
float SkierBalancer3::LegsMaxLength() const
{
    if (mSkierConstants == nullptr)
    {
        return 0.0f;
    }
    const SkierConstants& c = *mSkierConstants;
    const float p = mCurrentForwardPose;
    const float length = p < 0.0f ? Lerp(c.LegsMaxLengthNeutral, c.LegsMaxLengthBreak, -p)
                                  : Lerp(c.LegsMaxLengthNeutral, c.LegsMaxLengthHocke, p);
    return length * Lerp(0.9f, 1.0f, Abs(mCurrentDirectionPose));
}

Vector3 SkierBalancer3::GroundNormal() const
{
    return LegBalancer::CombinedGroundNormal(mLeftLeg.get(), mRightLeg.get());
}

float SkierBalancer3::GroundProperty() const
{
    return LegBalancer::CombinedGroundProperty(mLeftLeg.get(), mRightLeg.get());
}

bool SkierBalancer3::GroundContact() const
{
    return LegBalancer::AnyFootOnGround(mLeftLeg.get(), mRightLeg.get());
}

Vector3 SkierBalancer3::Up() const
{
    return mRotation * Vector3::Up();
}

Vector3 SkierBalancer3::ForwardVector() const
{
    return mRotation * Vector3::Forward();
}

Vector3 SkierBalancer3::Right() const
{
    return mRotation * Vector3::Right();
}

bool SkierBalancer3::IsPaused()
{
    return mSkierPhysics != nullptr && mSkierPhysics->IsPaused();
}

Vector3 SkierBalancer3::GetFocusPoint()
{
    const bool interpolate = mSkierConstants != nullptr && mSkierConstants->Interpolate;
    const Vector3 position = interpolate ? mInterpolatedModelPosition : ModelPosition;
    // Drops a tenth of the mean leg length below the hip, 0.09 m for a 0.9 m leg. Up() is the
    // tick's rotation even when the position is interpolated.
    return position - Up() * (LegLength * 0.1f);
}

void SkierBalancer3::UpdatePoseIK(Vector3& velocity, const Vector3& direction)
{
    if (mSkierConstants == nullptr || !mLeftLeg || !mRightLeg)
    {
        return;
    }
    const SkierConstants& c = *mSkierConstants;
    const float dt = mWorld->FixedStep;

    // Saved before anything moves, as the starting point for RenderUpdate's blend.
    mLastModelPosition = ModelPosition;
    mLastRotation = mRotation;

    // Every pose value up to the leg steps is the previous tick's; the new inputs take effect at the end.
    const float fp = mCurrentForwardPose;
    // fpPlus stays 0 for the whole standing half, so constants that have just neutral and tuck
    // values hold at neutral there. q maps -1, 0 and 1 to 0, 0.5 and 1.
    const float fpPlus = Max(0.0f, fp);
    const float q = (fp + 1.0f) * 0.5f;
    const float footForward = Lerp(c.FootForwardStandingPose, c.FootForwardHockePose, q);
    const float leanFactor = fp < 0.0f ? Lerp(c.LeanFactorNeutral, c.LeanFactorStanding, -fp)
                                       : Lerp(c.LeanFactorNeutral, c.LeanFactorHocke, fp);
    const float legMin = Lerp(c.LegsMinLengthNeutral, c.LegsMinLengthHocke, fpPlus);
    const float rest = RestLength(q, fpPlus);
    const float push = c.OffsetPushing * InputPushing;

    // The legs are stepped from where the incoming velocity would carry the body, before springs
    // and gravity change it.
    const Vector3 hip = ModelPosition + velocity * dt;

    // The body axes tilted by the lean.
    const Vector3 bodyRight = Right();
    const Vector3 bodyUp = Up();
    // Adding a share of one axis to the other, with opposite signs, keeps the pair perpendicular.
    // Lean 1 with factor 0.9 tilts both by about 42 degrees.
    const Vector3 leanUp = (bodyRight * (leanFactor * mCurrentLean) + bodyUp).Normalized();
    const Vector3 leanRight = (bodyUp * (-leanFactor * mCurrentLean) + bodyRight).Normalized();

    // The legs have not been stepped yet, so this compares against the previous tick's ground
    // normal.
    LeanGroundAngle = Vector3::Angle(leanUp, mGroundNormal);
    const float side = Sign(Vector3::Dot(leanRight, mGroundNormal));
    RelativeGroundLean = LeanGroundAngle / c.MaxLeanGroundAngle;
    // Leaning right on level ground makes side -1. At 30 degrees the relative lean is 0.5 and the
    // default shift -0.05 m, which shortens the right leg's rest length and lengthens the left's.
    SpringOffsetCorrection = side * RelativeGroundLean * c.OffsetLeanCorrectionFactor;

    const float restRight = Max(legMin, rest + push + SpringOffsetCorrection);
    const float restLeft = Max(legMin, rest + push - SpringOffsetCorrection);

    const float footMin = Lerp(c.FootForwardLegMinLengthNeutral, c.FootForwardLegMinLengthHocke, fpPlus);
    const float footMax = Lerp(c.FootForwardLegMaxLengthNeutral, c.FootForwardLegMaxLengthHocke, fpPlus);
    const float legMax = LegsMaxLength();
    // A longer leg moves its foot back. In neutral with the defaults, a leg midway between its
    // limits gets 0.05 on top of footForward 0.025, so 0.075 m. The lean term shifts the two legs
    // in opposite directions.
    const float footRight =
        footForward +
        Lerp(footMin, footMax, InverseLerp(legMin, legMax, mRightLeg->CurrentLegLength() - 0.2f * mCurrentLean));
    const float footLeft =
        footForward +
        Lerp(footMin, footMax, InverseLerp(legMin, legMax, mLeftLeg->CurrentLegLength() + 0.2f * mCurrentLean));

    const Vector3 flat = Vector3(direction.x, 0.0f, direction.z).Normalized();
    const Vector3 flatRight(flat.z, 0.0f, -flat.x);

    const Vector3 hipLeft = hip - leanRight * 0.2f + direction * footLeft;
    const Vector3 hipRight = hip + leanRight * 0.2f + direction * footRight;

    // Only one leg tilts, and only once the relative lean exceeds 0.5.
    const float strong = LeanLegTilt(RelativeGroundLean);
    // With side -1 the left leg swings toward body right, with +1 the right leg swings toward body
    // left, so the tilting foot closes in on the other. A relative lean of 0.75 gives strong 0.5
    // and, by default, a sideways share of 0.1.
    const float tiltA = Max(0.0f, side * strong * c.LeanLegDistReduction);
    const float tiltB = Min(0.0f, side * strong * c.LeanLegDistReduction);
    const Vector3 dirLeft = (-leanUp + bodyRight * (side * tiltB)).Normalized();
    const Vector3 dirRight = (-leanUp + bodyRight * (-side * tiltA)).Normalized();

    mLeftLeg->Step(hipLeft, dirLeft, direction, flatRight, restLeft, false);
    mRightLeg->Step(hipRight, dirRight, direction, flatRight, restRight, false);

    // Has to follow both leg steps; the heading uses it now and the lean angle uses it next tick.
    mGroundNormal = GroundNormal();

    Vector3 heading;
    if (GroundContact())
    {
        heading = Vector3::Cross(flatRight, mGroundNormal);
        mGroundDepForward = heading;
    }
    else if (mLeftLeg->HadHit() || mRightLeg->HadHit())
    {
        // Ground is detected but no foot touches it, so the heading eases toward the slope from
        // the last one kept. With no hit at all that kept heading stays untouched.
        heading = Vector3::Lerp(mGroundDepForward, Vector3::Cross(flatRight, mGroundNormal), c.GroundAdaptionLerpSpeed)
                      .Normalized();
        mGroundDepForward = heading;
    }
    else
    {
        heading = flat;
    }

    const float accelLeft = mLeftLeg->Acceleration();
    const float accelRight = mRightLeg->Acceleration();
    // Velocity is updated before the position, so this tick's springs and gravity already affect
    // the move below.
    velocity.y += (accelLeft + accelRight) * dt;
    velocity.y += mWorld->GravityY() * dt;

    ModelPosition += velocity * dt;

    LeftLegLength = mLeftLeg->CurrentLegLength();
    RightLegLength = mRightLeg->CurrentLegLength();
    LegLength = (LeftLegLength + RightLegLength) * 0.5f;

    const float shortest = Min(LeftLegLength, RightLegLength);
    // Lifts the body and both legs by the same amount: a 0.35 m leg with a 0.4 m minimum raises
    // them 0.05 m. Velocity and the length read-outs above are not adjusted.
    if (shortest < legMin)
    {
        const float correction = legMin - shortest;
        ModelPosition.y += correction;
        mLeftLeg->Depenetrate(correction);
        mRightLeg->Depenetrate(correction);
    }

    // Standing upright the body faces the horizontal heading; in the tuck it follows the ground.
    const Vector3 target = Vector3::Lerp(flat, heading, q);
    // Covers a fixed fraction per tick, so a different tick length changes the turning speed; at
    // 0.1 about 35 % of the gap is left after ten ticks.
    mRotation = Quaternion::Lerp(mRotation, Quaternion::LookRotation(target, Vector3::Up()), c.IKLerpSpeed);

    mCurrentStabilityFactor = Lerp(mCurrentStabilityFactor, InputDirectionPoseChange, c.IKLerpSpeed * 0.2f);
    mCurrentLean = BodyLean();
    mLastForwardPose = mCurrentForwardPose;
    mLastDirectionPose = mCurrentDirectionPose;
    // Fast steering changes make the body stand up a little.
    mCurrentForwardPose = Clamp(InputForwardPose - mCurrentStabilityFactor, -1.0f, 1.0f);
    mCurrentDirectionPose = mCurrentLean;
}

// With the defaults, full suppression gives 0.8 m in neutral and 0.98 m in the tuck.
float SkierBalancer3::RestLength(float /*q*/, float fpPlus) const
{
    const SkierConstants& c = *mSkierConstants;
    const float jumpOffset = Lerp(c.OffsetJumpSuppressionNeutral, c.OffsetJumpSuppressionHocke, fpPlus);
    return 1.0f + jumpOffset * InputJumpSuppression;
}

// A relative lean of 0.5 gives 0, 0.75 gives 0.5 and 1.5 gives 2.
float SkierBalancer3::LeanLegTilt(float relativeGroundLean) const
{
    return Max(0.0f, 2.0f * relativeGroundLean - 1.0f);
}

void SkierBalancer3::RenderUpdate(bool interpolate)
{
    const bool paused = IsPaused();
    const float factor = mWorld != nullptr ? mWorld->FrameFactor() : 1.0f;
    // While paused the body snaps to its latest tick and the interpolated poses keep their last
    // values.
    if (paused)
    {
        mInterpolatedModelPosition = ModelPosition;
        mInterpolatedRotation = mRotation;
    }
    else
    {
        mInterpolatedModelPosition = Vector3::Lerp(mLastModelPosition, ModelPosition, factor);
        mInterpolatedRotation = Quaternion::Lerp(mLastRotation, mRotation, factor);
        mInterpolatedForwardPose = Lerp(mLastForwardPose, mCurrentForwardPose, factor);
        mInterpolatedDirectionPose = Lerp(mLastDirectionPose, mCurrentDirectionPose, factor);
    }
    if (mLeftLeg)
    {
        mLeftLeg->RenderUpdate(interpolate, paused, factor);
    }
    if (mRightLeg)
    {
        mRightLeg->RenderUpdate(interpolate, paused, factor);
    }
}

} // namespace korveld
