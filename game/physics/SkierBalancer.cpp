/*
 * Balances a skier's body on two spring legs in the physics tick and presents the result per
 * frame. UpdatePoseIK steps both legs from the hips, adds their push and gravity to the caller's
 * vertical velocity, then moves the held position and rotation. It smooths the inputs last, so
 * they shape the next tick. LateUpdate blends the held poses and passes the same frame factor to
 * the legs, whose foot targets OnAnimatorIK turns into foot goals. Init must come first, as it
 * creates the legs; without them stepping does nothing.
 */
#include "game/physics/SkierBalancer.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierWorld.h"

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Lerp;
using engine::Mathf::Min;

// Copies the template values and the four object pointers as they are; RemapReferences then passes
// those pointers to the clone context. Legs, inputs and pose state start at their defaults, and
// mListeningTo stays empty because the copy has not registered with an animator.
SkierBalancer::SkierBalancer(const SkierBalancer& other)
    : engine::Component(other), ISkierBalancer(other), engine::IAnimatorIKListener(other),
      LegsMinLength(other.LegsMinLength), LegsMaxLengthBreak(other.LegsMaxLengthBreak),
      LegsMaxLengthNeutral(other.LegsMaxLengthNeutral), LegsMaxLengthHocke(other.LegsMaxLengthHocke),
      OffsetStandingPose(other.OffsetStandingPose), OffsetHockePose(other.OffsetHockePose),
      OffsetJumpSuppressionChange(other.OffsetJumpSuppressionChange),
      FootForwardStandingPose(other.FootForwardStandingPose), FootForwardHockePose(other.FootForwardHockePose),
      PoseInterpolationSpeed(other.PoseInterpolationSpeed), DirectionLeanFactor(other.DirectionLeanFactor),
      LegStabilityFactor(other.LegStabilityFactor), IKLerpSpeed(other.IKLerpSpeed),
      GroundAdaptionLerpSpeed(other.GroundAdaptionLerpSpeed), Interpolate(other.Interpolate),
      LegLength(other.LegLength), AnimatorController(other.AnimatorController), RigidBody(other.RigidBody),
      CharacterRoot(other.CharacterRoot), RootBone(other.RootBone)
{
}

// The animator refers to this object as a listener, so it has to be told before the object goes.
// After OnDestroy the handle is empty and nothing is removed twice.
SkierBalancer::~SkierBalancer()
{
    if (engine::Animator* animator = mListeningTo.Get())
    {
        animator->RemoveIKListener(*this);
    }
}

void SkierBalancer::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(AnimatorController);
    context.Remap(RigidBody);
    context.Remap(CharacterRoot);
    context.Remap(RootBone);
}

void SkierBalancer::OnDestroy()
{
    if (engine::Animator* animator = mListeningTo.Get())
    {
        animator->RemoveIKListener(*this);
    }
    mListeningTo = engine::Handle<engine::Animator>();
}

engine::Transform* SkierBalancer::Root() const
{
    return CharacterRoot != nullptr ? CharacterRoot : GetTransform();
}

engine::Transform* SkierBalancer::Bone() const
{
    return RootBone != nullptr ? RootBone : Root();
}

void SkierBalancer::Start()
{
    // The left leg doubles as the sign that Init has run, so a world bound earlier is not replaced
    // here.
    if (!mLeftLeg)
    {
        const SkierPhysics2* physics = GetComponent<SkierPhysics2>();
        Init(physics != nullptr ? &physics->World() : nullptr);
    }
}

void SkierBalancer::Init(const SkierWorld* world)
{
    mSkierPhysics = GetComponent<SkierPhysics2>();
    // Must be set before the legs are created: their constructor reads the constants through
    // GetSkierConstants and keeps the pointer.
    mSkierConstants = GetComponent<SkierConstants>();
    mWorld = world != nullptr ? world : &SkierWorld::Unbound();
    if (RigidBody == nullptr)
    {
        RigidBody = GetComponent<engine::Rigidbody>();
    }
    mLeftLeg = std::make_unique<LegBalancer>("", this, mWorld);
    mRightLeg = std::make_unique<LegBalancer>("", this, mWorld);
    const engine::Transform* body = GetTransform();
    mPosition = body->GetPosition();
    // All three positions start equal, so the first frame does not blend in from the origin.
    mLastPosition = mPosition;
    mInterpolatedPosition = mPosition;
    mRotation = body->GetRotation();
    mLastRotation = mRotation;
    mInterpolatedRotation = mRotation;
    mIKBlendLeft = 1.0f;
    mIKBlendRight = 1.0f;
    // Running Init again with the same animator does not register twice; with a different one, the
    // old registration is dropped first.
    if (AnimatorController != nullptr && mListeningTo.Get() != AnimatorController)
    {
        if (engine::Animator* animator = mListeningTo.Get())
        {
            animator->RemoveIKListener(*this);
        }
        AnimatorController->AddIKListener(*this);
        mListeningTo = engine::Handle<engine::Animator>(AnimatorController);
    }
}

void SkierBalancer::MoveBody(const Vector3& position, const Quaternion& rotation)
{
    // The body is kinematic: it goes where the balancer puts it.
    GetTransform()->SetPositionAndRotation(position, rotation);
}

// Without interpolation the previous value is overwritten too, so a jump to a new place is not
// drawn as a slide. The rotation comes from the transform, which leaves the visible facing as it
// is.
void SkierBalancer::SetPosition(const Vector3& position, bool interpolate)
{
    mPosition = position;
    if (!interpolate)
    {
        mLastPosition = position;
        mInterpolatedPosition = position;
    }
    MoveBody(mPosition, GetTransform()->GetRotation());
}

void SkierBalancer::SetRotation(const Quaternion& rotation, bool interpolate)
{
    mRotation = rotation;
    if (!interpolate)
    {
        mLastRotation = rotation;
        mInterpolatedRotation = rotation;
    }
    MoveBody(GetTransform()->GetPosition(), mRotation);
}

SkierPhysicsBase* SkierBalancer::GetPhysics()
{
    engine::Log::Error("GetPhysics is not implemented by the balancer of skier physics code version 2");
    return nullptr;
}

// Two linear pieces meeting at pose 0.5: 0.25 lies halfway between break and neutral, 0.75 halfway
// between neutral and hocke. Poses down to -1 occur and, as the interpolation clamps, give the
// break length.
float SkierBalancer::GetLegMaxLength()
{
    const float p = mCurrentForwardPose;
    return p <= 0.5f ? Lerp(LegsMaxLengthBreak, LegsMaxLengthNeutral, 2.0f * p)
                     : Lerp(LegsMaxLengthNeutral, LegsMaxLengthHocke, (p - 0.5f) * 2.0f);
}

Vector3 SkierBalancer::GroundNormal() const
{
    return LegBalancer::CombinedGroundNormal(mLeftLeg.get(), mRightLeg.get());
}

float SkierBalancer::GroundProperty() const
{
    return LegBalancer::CombinedGroundProperty(mLeftLeg.get(), mRightLeg.get());
}

bool SkierBalancer::GroundContact() const
{
    return LegBalancer::AnyFootOnGround(mLeftLeg.get(), mRightLeg.get());
}

Vector3 SkierBalancer::GetFocusPoint()
{
    const Vector3 position = Interpolate ? mInterpolatedPosition : mPosition;
    return position - Root()->Up() * (LegLength * 0.5f);
}

// While this holds, LateUpdate and OnAnimatorIK leave the body and feet alone.
bool SkierBalancer::PhysicsPosed() const
{
    return mSkierPhysics != nullptr &&
           mSkierPhysics->GetSimulationPhase() == SkierPhysicsBase::ESimulationPhase::Pose;
}

void SkierBalancer::UpdatePoseIK(Vector3& physicsVelocity, const Vector3& direction)
{
    if (!mLeftLeg || !mRightLeg || mSkierConstants == nullptr)
    {
        return;
    }
    const float dt = mWorld->FixedStep;
    mPhysicsVelocity = physicsVelocity;

    // Maps the pose from -1..1 to 0..1. At pose 0 with the default offsets the rest length is 0.9
    // m, and full jump suppression lowers it to 0.75 m.
    const float a = (mCurrentForwardPose + 1.0f) * 0.5f;
    const float offset =
        Lerp(OffsetStandingPose, OffsetHockePose, a) + OffsetJumpSuppressionChange * InputJumpSuppression;
    const float footForward = Lerp(FootForwardStandingPose, FootForwardHockePose, a);

    const engine::Transform* root = Root();
    // Looks one tick ahead, so the legs test the ground where the body is about to be.
    const Vector3 base = Bone()->GetPosition() + physicsVelocity * dt;
    const Vector3 up = root->Up();
    const Vector3 right = root->Right();
    const Vector3 forward = root->Forward();
    // The heading flattened to the horizontal, with r its right-hand side: h (0,0,1) gives r
    // (1,0,0). The direction needs a horizontal part for this to mean anything.
    const Vector3 h = Vector3(direction.x, 0.0f, direction.z).Normalized();
    const Vector3 r(h.z, 0.0f, -h.x);

    const Vector3 originLeft = base - right * HIP_HALF_WIDTH + forward * footForward;
    const Vector3 originRight = base + right * HIP_HALF_WIDTH + forward * footForward;
    const float lean = DirectionLeanFactor * mCurrentLean;
    const float spread = mCurrentStabilityFactor * LegStabilityFactor;
    // Lean tilts both legs the same way, spread pushes them apart. A lean of 0.3 and a spread of
    // 0.2 tilt the left leg 0.5 to the left and the right leg 0.1 to the left; with no lean they
    // open by 0.2 each.
    const Vector3 dirLeft = (-up - right * (lean + spread)).Normalized();
    const Vector3 dirRight = (-up - right * (lean - spread)).Normalized();

    mForward = h;
    // Both legs step before the normal, contact and accelerations below are read, as those come
    // from this tick's hits.
    mLeftLeg->Step(originLeft, dirLeft, forward, r, offset, false);
    mRightLeg->Step(originRight, dirRight, forward, r, offset, false);

    const Vector3 normal = GroundNormal();
    // In contact the forward follows the slope at once; with ground merely in ray range it bends
    // partly toward it, and with no hit it stays the flat heading.
    if (GroundContact())
    {
        mForward = Vector3::Cross(r, normal);
    }
    else if (mLeftLeg->HadHit() || mRightLeg->HadHit())
    {
        mForward = Vector3::Lerp(mForward, Vector3::Cross(r, normal), GroundAdaptionLerpSpeed).Normalized();
    }

    // Velocity is updated before the position uses it. Two legs at 4 m/s^2 against a gravity of
    // -10 change y by -0.04 m/s in a 0.02 s step. The caller sees the change, as the velocity is a
    // reference.
    physicsVelocity.y += (mLeftLeg->Acceleration() + mRightLeg->Acceleration()) * dt;
    physicsVelocity.y += mWorld->GravityY() * dt;
    mPosition += physicsVelocity * dt;
    const float shortest = Min(mLeftLeg->CurrentLegLength(), mRightLeg->CurrentLegLength());
    // With a minimum of 0.4 m and a shortest leg of 0.3 m the body rises by 0.1 m.
    if (shortest < LegsMinLength)
    {
        // The hips rise out of the ground; the legs keep their length.
        mPosition.y += LegsMinLength - shortest;
    }

    // An upright skier (a = 0) keeps to the flat heading, a tucked one (a = 1) pitches with the
    // slope; IKLerpSpeed then smooths the turn.
    mRotation =
        Quaternion::Lerp(mRotation, Quaternion::LookRotation(Vector3::Lerp(h, mForward, a), Vector3::Up()), IKLerpSpeed);
    // With interpolation on, LateUpdate moves the transform instead.
    if (!Interpolate)
    {
        MoveBody(mPosition, mRotation);
    }
    mIKBlendLeft = 1.0f;
    mIKBlendRight = 1.0f;

    // Order matters: the forward pose subtracts the new stability and the direction pose averages
    // in the new lean. An input of 0.8 with a stability of 0.3 gives a forward pose of 0.5.
    // Stability moves at a fifth of IKLerpSpeed, 0.02 per tick by default.
    mCurrentStabilityFactor = Lerp(mCurrentStabilityFactor, InputDirectionPoseChange, IKLerpSpeed * 0.2f);
    mCurrentLean = Lerp(mCurrentLean, InputLean, dt * PoseInterpolationSpeed);
    mCurrentForwardPose = Clamp(InputForwardPose - mCurrentStabilityFactor, -1.0f, 1.0f);
    mCurrentDirectionPose = Clamp((InputDirectionPose + mCurrentLean) * 0.5f, -1.0f, 1.0f);
}

void SkierBalancer::FixedUpdate()
{
    // Without a physics of its own version the balancer steps itself.
    if (GetComponent<SkierPhysics2>() == nullptr)
    {
        // The result is stored back, so gravity and leg push build up from tick to tick.
        Vector3 velocity = mPhysicsVelocity;
        UpdatePoseIK(velocity, Root()->Forward());
        mPhysicsVelocity = velocity;
    }
}

void SkierBalancer::LateUpdate()
{
    if (PhysicsPosed())
    {
        return;
    }
    if (AnimatorController != nullptr)
    {
        AnimatorController->SetFloat("forward", mCurrentForwardPose);
        AnimatorController->SetFloat("direction", mCurrentDirectionPose);
    }
    // With no world bound, a factor of 1 shows the current pose unblended.
    const float factor = mWorld != nullptr ? mWorld->FrameFactor() : 1.0f;
    mInterpolatedPosition = Vector3::Lerp(mLastPosition, mPosition, factor);
    mInterpolatedRotation = Quaternion::Lerp(mLastRotation, mRotation, factor);
    // Kept as the older balancer did it: the previous pose takes the current one every frame, so only the first
    // frame after a tick is blended.
    mLastPosition = mPosition;
    mLastRotation = mRotation;
    if (Interpolate)
    {
        MoveBody(mInterpolatedPosition, mInterpolatedRotation);
    }
    if (mLeftLeg && mRightLeg)
    {
        mLeftLeg->RenderUpdate(Interpolate, false, factor);
        mRightLeg->RenderUpdate(Interpolate, false, factor);
    }
}

void SkierBalancer::OnAnimatorIK(engine::Animator& animator, int /*layerIndex*/)
{
    if (PhysicsPosed() || !mLeftLeg || !mRightLeg)
    {
        return;
    }
    struct Foot
    {
        engine::AvatarIKGoal goal;
        const LegBalancer* leg;
        float blend;
    };
    for (const Foot& foot : {Foot{engine::AvatarIKGoal::LeftFoot, mLeftLeg.get(), mIKBlendLeft},
                             Foot{engine::AvatarIKGoal::RightFoot, mRightLeg.get(), mIKBlendRight}})
    {
        animator.SetIKPositionWeight(foot.goal, foot.blend);
        animator.SetIKRotationWeight(foot.goal, foot.blend);
        // Feet use the same kind of pose as the body, blended or per tick, so they do not drift
        // against it.
        const Vector3 target = Interpolate ? foot.leg->InterpolatedFootTarget() : foot.leg->FootTarget();
        const Quaternion rotation = Interpolate ? foot.leg->InterpolatedFootRotation() : foot.leg->FootRotation();
        animator.SetIKPosition(foot.goal, target + Vector3::Up() * FOOT_GOAL_LIFT);
        animator.SetIKRotation(foot.goal, rotation);
    }
}

} // namespace korveld
