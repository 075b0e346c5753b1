#pragma once

// Stand-ins for the skier's simulation as the presentation reads it (visuals, sounds, snow, track marks): a
// balancer and legs whose interpolated and stepped states a test sets, and physics answering set values.

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/physics/LegBalancer.h"
#include "tests/support/race/ScriptedSkier.h"

namespace korveld::test
{

/// A leg whose foot, ground and contact a test sets.
class PresentationLeg : public LegBalancer
{
public:
    using LegBalancer::LegBalancer;
    void Set(const engine::Vector3& interpolated, const engine::Quaternion& rotation, const engine::Vector3& stepped)
    {
        mInterpolatedFootTarget = interpolated;
        mInterpolatedFootRotation = rotation;
        mFootTarget = stepped;
        mFootRotation = rotation;
    }
    void SetGround(bool onGround, float groundProperty, const engine::Vector3& normal)
    {
        mFootOnGround = onGround;
        mGroundProperty = groundProperty;
        mHit.normal = normal;
    }
};

/// A balancer with set interpolated states and ground property.
class PresentationBalancer : public ScriptedBalancer
{
public:
    engine::Vector3 Interpolated;
    engine::Quaternion Rotation = engine::Quaternion::Identity();
    float Forward = 0.0f;
    float Direction = 0.0f;
    float Ground = 0.0f;
    PresentationLeg Left{"Left", this, nullptr};
    PresentationLeg Right{"Right", this, nullptr};

    LegBalancer* LeftLeg() override { return &Left; }
    LegBalancer* RightLeg() override { return &Right; }
    engine::Vector3 GetInterpolatedPosition() override { return Interpolated; }
    engine::Quaternion GetInterpolatedRotation() override { return Rotation; }
    float InterpolatedForwardPose() override { return Forward; }
    float InterpolatedDirectionPose() override { return Direction; }
    float GetGroundProperty() override { return Ground; }
};

/// Physics answering set values.
class PresentationPhysics : public ScriptedSkierPhysics
{
public:
    PresentationBalancer* Balancer = nullptr;
    bool Crashing = false;
    bool Visible = true;
    bool Focused = true;
    float Correction = 0.0f;
    float Speed = 0.0f;
    float Drift = 0.0f;
    float Jump = 0.0f;
    engine::Vector3 MoveVelocity;
    ESimulationPhase Phase = ESimulationPhase::Racing;

    ISkierBalancer* GetSkierBalancer() const override { return Balancer; }
    bool IsCrashing() const override { return Crashing; }
    bool GhostVisible() const override { return Visible; }
    bool IsFocused() const override { return Focused; }
    float GetRelativeCorrectionForce() const override { return Correction; }
    ESimulationPhase GetSimulationPhase() const override { return Phase; }
    float GetSpeedMps() const override { return Speed; }
    float GetDriftFactor() const override { return Drift; }
    float GetJumpDistance() const override { return Jump; }
    engine::Vector3 GetVelocity() const override { return MoveVelocity; }
};

} // namespace korveld::test
