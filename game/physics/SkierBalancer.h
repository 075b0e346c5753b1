#pragma once

#include "engine/anim/Animator.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/LegBalancer.h"

#include <memory>

namespace korveld
{

namespace engine
{
class Rigidbody;
class Transform;
} // namespace engine

class SkierConstants;
class SkierPhysics2;
struct SkierWorld;

/// Body balancer of the skier physics of code version 2: it poses the body on two legs, moves the kinematic rigid
/// body with the position and rotation it holds, and drives the animation ("forward" and "direction" parameters)
/// with the feet placed by inverse kinematics on the legs' foot targets.
///
/// Unlike the later balancers it keeps its own template values (leg lengths, offsets, smoothing); the legs read
/// the skier constants beside it. Where the object has no SkierPhysics2, its fixed-step callback steps the pose by
/// itself with the last physics velocity it was handed and the character's facing.
class SkierBalancer : public engine::Component, public ISkierBalancer, public engine::IAnimatorIKListener
{
public:
    KV_COMPONENT_CLONE(SkierBalancer)
    std::string TypeName() const override { return "SkierBalancer"; }

    /// Leg origins sit this far either side of the base point, metres; foot goals this far above the foot target.
    static constexpr float HIP_HALF_WIDTH = 0.2f;
    static constexpr float FOOT_GOAL_LIFT = 0.15f;

    SkierBalancer() = default;
    /// A copy starts unbound (no legs): Init binds it.
    SkierBalancer(const SkierBalancer& other);
    ~SkierBalancer() override;

    // ---- Template values ----

    /// Lowest allowed leg length, and the leg-length limits by forward pose, metres.
    float LegsMinLength = 0.0f;
    float LegsMaxLengthBreak = 0.0f;
    float LegsMaxLengthNeutral = 0.0f;
    float LegsMaxLengthHocke = 0.0f;
    /// Leg spring rest length by pose, and its change at full jump suppression, metres.
    float OffsetStandingPose = 1.0f;
    float OffsetHockePose = 0.8f;
    float OffsetJumpSuppressionChange = -0.15f;
    /// Foot position ahead of the hip by pose, metres.
    float FootForwardStandingPose = -0.05f;
    float FootForwardHockePose = 0.1f;
    /// Lean smoothing rate per second.
    float PoseInterpolationSpeed = 2.0f;
    /// Sideways tilt of the legs per unit of lean, and their spread per unit of stability.
    float DirectionLeanFactor = 0.3f;
    float LegStabilityFactor = 0.2f;
    /// Body rotation and stability smoothing per tick; ground-forward smoothing while briefly airborne.
    float IKLerpSpeed = 0.1f;
    float GroundAdaptionLerpSpeed = 0.1f;
    /// Move the body to the interpolated pose every frame.
    bool Interpolate = false;
    /// For the camera focus point only, metres.
    float LegLength = 0.0f;
    /// The animation, the rigid body, the character root and its root bone (the object's own where unset).
    engine::Animator* AnimatorController = nullptr;
    engine::Rigidbody* RigidBody = nullptr;
    engine::Transform* CharacterRoot = nullptr;
    engine::Transform* RootBone = nullptr;

    // ---- Inputs from the physics (set before each UpdatePoseIK) ----

    float InputForwardPose = 0.0f;
    float InputDirectionPose = 0.0f;
    float InputLean = 0.0f;
    float InputJumpSuppression = 0.0f;
    float InputDirectionPoseChange = 0.0f;

    /// Binds the SkierPhysics2 and the skier constants of the object and the world the legs cast their rays into
    /// (null: none), creates both legs and takes position and rotation, current and previous, from the body.
    void Init(const SkierWorld* world);
    /// The tick: legs, vertical motion (on `physicsVelocity`'s y), position and rotation; `direction` is the
    /// physics' heading after its turn.
    void UpdatePoseIK(engine::Vector3& physicsVelocity, const engine::Vector3& direction);
    /// Set the current value and move the body with it; the previous value too unless `interpolate`.
    void SetPosition(const engine::Vector3& position, bool interpolate);
    void SetRotation(const engine::Quaternion& rotation, bool interpolate);

    /// Both legs hit ground: the normalised sum of their normals; one: its normal; none: up.
    engine::Vector3 GroundNormal() const;
    float GroundProperty() const;
    bool GroundContact() const;
    /// The ground-following forward of the last tick.
    const engine::Vector3& GroundForward() const { return mForward; }
    float CurrentLean() const { return mCurrentLean; }
    float CurrentStabilityFactor() const { return mCurrentStabilityFactor; }

    // ISkierBalancer
    void RenderUpdate(bool /*interpolate*/) override {}
    SkierConstants* GetSkierConstants() override { return mSkierConstants; }
    SkierPhysicsBase* GetPhysics() override;
    float GetLegMaxLength() override;
    float GetGroundProperty() override { return GroundProperty(); }
    bool HasGroundContact() override { return GroundContact(); }
    LegBalancer* LeftLeg() override { return mLeftLeg.get(); }
    LegBalancer* RightLeg() override { return mRightLeg.get(); }
    bool IsPaused() override { return false; }
    engine::Vector3 GetInterpolatedPosition() override { return mInterpolatedPosition; }
    engine::Quaternion GetInterpolatedRotation() override { return mInterpolatedRotation; }
    engine::Vector3 GetPosition() override { return mPosition; }
    engine::Quaternion GetRotation() override { return mRotation; }
    engine::Vector3 GetFocusPoint() override;
    float ForwardPose() override { return mCurrentForwardPose; }
    float DirectionPose() override { return mCurrentDirectionPose; }
    /// Not interpolated in this version: the current poses.
    float InterpolatedForwardPose() override { return mCurrentForwardPose; }
    float InterpolatedDirectionPose() override { return mCurrentDirectionPose; }

    /// The foot goals on the legs' foot targets.
    void OnAnimatorIK(engine::Animator& animator, int layerIndex) override;

    void Start() override;
    void FixedUpdate() override;
    /// After the frame's updates: the animation's parameters, the interpolated pose, the legs' frame.
    void LateUpdate() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Transform* Root() const;
    engine::Transform* Bone() const;
    bool PhysicsPosed() const;
    void MoveBody(const engine::Vector3& position, const engine::Quaternion& rotation);

    float mIKBlendLeft = 1.0f;
    float mIKBlendRight = 1.0f;
    float mCurrentForwardPose = 0.0f;
    float mCurrentDirectionPose = 0.0f;
    float mCurrentLean = 0.0f;
    float mCurrentStabilityFactor = 0.0f;
    engine::Vector3 mForward = engine::Vector3::Forward();
    engine::Vector3 mPosition;
    engine::Vector3 mLastPosition;
    engine::Vector3 mInterpolatedPosition;
    engine::Quaternion mRotation = engine::Quaternion::Identity();
    engine::Quaternion mLastRotation = engine::Quaternion::Identity();
    engine::Quaternion mInterpolatedRotation = engine::Quaternion::Identity();
    /// The physics velocity of the last step, for stepping without a physics.
    engine::Vector3 mPhysicsVelocity;
    std::unique_ptr<LegBalancer> mLeftLeg;
    std::unique_ptr<LegBalancer> mRightLeg;
    SkierConstants* mSkierConstants = nullptr;
    SkierPhysics2* mSkierPhysics = nullptr;
    const SkierWorld* mWorld = nullptr;
    /// The animation whose inverse-kinematics pass this balancer listens to (a weak reference).
    engine::Handle<engine::Animator> mListeningTo;
};

} // namespace korveld
