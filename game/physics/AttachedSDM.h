#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

namespace engine
{
class Rigidbody;
}

/// A virtual mass on a damped vertical spring above the rigid body of its object (code version 1's skier): it
/// hangs Offset metres above the body, and whatever lifts it pulls the body down, and the reverse. One step per
/// engine fixed step.
class AttachedSDM : public engine::Component
{
public:
    KV_COMPONENT_CLONE(AttachedSDM)
    std::string TypeName() const override { return "AttachedSDM"; }

    /// Gravity on the virtual mass, m/s^2 (down).
    static constexpr float GRAVITY = 9.82f;
    /// Largest vertical speed of the virtual mass, m/s.
    static constexpr float MAX_SPEED = 15.0f;

    /// The virtual mass, kg (a template value; the step does nothing while it is not positive).
    float Mass = 0.0f;
    /// Spring constant (N/m) and damping (N s/m).
    float SpringValue = 500.0f;
    float DampenValue = 100.0f;
    /// Rest height of the mass above the body, and how far from the body's height it may be, metres.
    float Offset = 3.0f;
    float DistanceClamp = 3.0f;
    /// Limit of the spring force (N) and the factor of the force the body receives.
    float ForceClamp = 1000.0f;
    float ForceScale = 1.0f;
    /// Statistics: smallest and largest unclamped spring force, largest speed of the mass.
    float forceMin = 0.0f;
    float forceMax = 0.0f;
    float velocityMax = 0.0f;
    /// Seconds per step (the race's fixed step; the skier physics hands it its world's).
    float FixedStep = 0.02f;

    /// The mass back at the body's height plus Offset, at rest (finds the body when it has none yet).
    void ResetSimulation();
    /// World height (m) and vertical speed (m/s) of the virtual mass.
    float Position() const { return mPosition; }
    float Velocity() const { return mVelocity; }

    void FixedUpdate() override;

private:
    float mPosition = 0.0f;
    float mVelocity = 0.0f;
    engine::Rigidbody* mRigidBody = nullptr;
};

} // namespace korveld
