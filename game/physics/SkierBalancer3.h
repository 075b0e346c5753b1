#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/LegBalancer.h"

#include <memory>

namespace korveld
{

class SkierConstants;
class SkierPhysicsBase;
struct SkierWorld;

/// Body balancer of the live skier physics: owns the model position (the hip point) and rotation and the two legs.
/// Once per tick the physics hands it six pose inputs and calls UpdatePoseIK: it places the hips, steps both legs,
/// adds the legs' spring accelerations and gravity to the vertical velocity, moves the model, keeps the hips above
/// the minimum leg length, turns the body toward the ground-following heading and takes over the new pose. Once per
/// frame it interpolates for the visuals and cameras.
///
/// The physics moves nothing vertically itself: gravity and the leg springs act here, on the velocity's y.
class SkierBalancer3 : public engine::Component, public ISkierBalancer
{
public:
    KV_COMPONENT_CLONE(SkierBalancer3)
    std::string TypeName() const override { return "SkierBalancer3"; }

    SkierBalancer3() = default;
    /// A copy starts unbound (no legs, no physics): Init binds it.
    SkierBalancer3(const SkierBalancer3& other);
    ~SkierBalancer3() override;

    // ---- Inputs from the physics (set before each UpdatePoseIK) ----

    /// Forward pose, -1..1.
    float InputForwardPose = 0.0f;
    /// Steering lean.
    float InputDirectionPose = 0.0f;
    /// Relative edge force (stored, not read here).
    float InputLean = 0.0f;
    /// Jump-key crouch, 0..1.
    float InputJumpSuppression = 0.0f;
    /// Steering change per tick.
    float InputDirectionPoseChange = 0.0f;
    /// Push pose, 0..1.
    float InputPushing = 0.0f;

    // ---- Read-outs of the last tick ----

    /// Set to 0 on reset, not used otherwise.
    float Force = 0.0f;
    /// Mean of both leg lengths, metres.
    float LegLength = 0.5f;
    /// Angle between the leaned body axis and the ground normal, degrees.
    float LeanGroundAngle = 0.0f;
    /// LeanGroundAngle / MaxLeanGroundAngle (not clamped).
    float RelativeGroundLean = 0.0f;
    /// Rest-length shift between the legs from the lean, metres.
    float SpringOffsetCorrection = 0.0f;
    float LeftLegLength = 0.5f;
    float RightLegLength = 0.5f;

    /// Model position (the hip point) of the last tick, world metres. The physics writes it when it places the
    /// skier and when it applies a replay keyframe.
    engine::Vector3 ModelPosition;

    /// Binds the physics, constants and the race's world (tick step, gravity, ground rays; must outlive the
    /// balancer's use, null for none), creates the legs "Left" and "Right", positions at zero, identity rotations,
    /// ground normal up.
    void Init(SkierPhysicsBase* physics, SkierConstants* constants, const SkierWorld* world);
    /// Every input, pose, length, position and rotation back to rest; both legs reset.
    void ResetSimulation();
    /// The tick; `velocity` is updated (legs and gravity in y), `direction` is the physics' direction after its turn.
    void UpdatePoseIK(engine::Vector3& velocity, const engine::Vector3& direction);
    /// Sets position and rotation, their last-tick and interpolated copies included (placing the skier).
    void Place(const engine::Vector3& position, const engine::Quaternion& rotation);

    /// Maximum leg length for the current pose, metres (10 % less without steering lean).
    float LegsMaxLength() const;
    /// Both legs hit ground: the normalised sum of their normals; one: its normal; none: up.
    engine::Vector3 GroundNormal() const;
    float GroundProperty() const;
    bool GroundContact() const;
    /// The ground normal of the last tick.
    const engine::Vector3& LastGroundNormal() const { return mGroundNormal; }
    engine::Vector3 Up() const;
    engine::Vector3 ForwardVector() const;
    engine::Vector3 Right() const;

    // ISkierBalancer
    void RenderUpdate(bool interpolate) override;
    SkierConstants* GetSkierConstants() override { return mSkierConstants; }
    SkierPhysicsBase* GetPhysics() override { return mSkierPhysics; }
    float GetLegMaxLength() override { return LegsMaxLength(); }
    float GetGroundProperty() override { return GroundProperty(); }
    bool HasGroundContact() override { return GroundContact(); }
    LegBalancer* LeftLeg() override { return mLeftLeg.get(); }
    LegBalancer* RightLeg() override { return mRightLeg.get(); }
    bool IsPaused() override;
    engine::Vector3 GetInterpolatedPosition() override { return mInterpolatedModelPosition; }
    engine::Quaternion GetInterpolatedRotation() override { return mInterpolatedRotation; }
    engine::Vector3 GetPosition() override { return ModelPosition; }
    engine::Quaternion GetRotation() override { return mRotation; }
    engine::Vector3 GetFocusPoint() override;
    float ForwardPose() override { return mCurrentForwardPose; }
    float DirectionPose() override { return mCurrentDirectionPose; }
    float InterpolatedForwardPose() override { return mInterpolatedForwardPose; }
    float InterpolatedDirectionPose() override { return mInterpolatedDirectionPose; }

protected:
    /// Where the older balancers and the slalom balancer differ from this one, inside UpdatePoseIK. The defaults
    /// are this balancer's own formulas.
    ///
    /// Rest length of the leg springs before the push and lean shifts, metres, for the pose parameter `q` (0
    /// standing .. 1 tuck) and the forward pose's positive part `fpPlus`.
    virtual float RestLength(float q, float fpPlus) const;
    /// Factor on LeanLegDistReduction from the relative ground lean (not capped here).
    virtual float LeanLegTilt(float relativeGroundLean) const;
    /// The body lean taken over at the end of the tick: the steering lean.
    virtual float BodyLean() const { return InputDirectionPose; }
    /// The bound constants (UpdatePoseIK runs only with them).
    const SkierConstants& Constants() const { return *mSkierConstants; }

private:
    float mCurrentForwardPose = 0.0f;
    float mCurrentDirectionPose = 0.0f;
    float mLastForwardPose = 0.0f;
    float mLastDirectionPose = 0.0f;
    float mInterpolatedForwardPose = 0.0f;
    float mInterpolatedDirectionPose = 0.0f;
    float mCurrentLean = 0.0f;
    float mCurrentStabilityFactor = 0.0f;
    SkierPhysicsBase* mSkierPhysics = nullptr;
    const SkierWorld* mWorld = nullptr;
    engine::Vector3 mGroundDepForward;
    std::unique_ptr<LegBalancer> mLeftLeg;
    std::unique_ptr<LegBalancer> mRightLeg;
    SkierConstants* mSkierConstants = nullptr;
    engine::Vector3 mLastModelPosition;
    engine::Quaternion mLastRotation = engine::Quaternion::Identity();
    engine::Quaternion mRotation = engine::Quaternion::Identity();
    engine::Vector3 mInterpolatedModelPosition;
    engine::Quaternion mInterpolatedRotation = engine::Quaternion::Identity();
    engine::Vector3 mGroundNormal = engine::Vector3::Up();
};

} // namespace korveld
