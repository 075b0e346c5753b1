/*
 * Integrates a virtual mass on a damped spring and applies the opposite of the spring force to the
 * rigid body. Each step works in the order force, velocity, position, so the position already uses
 * the new velocity.
 */
#include "game/physics/AttachedSDM.h"

#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld
{

using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::Max;
using engine::Mathf::Min;

void AttachedSDM::ResetSimulation()
{
    if (mRigidBody == nullptr)
    {
        mRigidBody = GetComponent<engine::Rigidbody>();
    }
    mPosition = GetTransform()->GetPosition().y + Offset;
    mVelocity = 0.0f;
}

void AttachedSDM::FixedUpdate()
{
    if (mRigidBody == nullptr)
    {
        ResetSimulation();
        if (mRigidBody == nullptr)
        {
            return;
        }
    }
    // Written as a negated comparison so that a NaN mass is rejected too, before the division
    // below.
    if (!(Mass > 0.0f))
    {
        return;
    }
    const float dt = FixedStep;
    const float height = GetTransform()->GetPosition().y;
    // Zero at rest height. With the default spring value, a mass 0.1 m too low and not moving is
    // pushed up with 50 N.
    float force = -SpringValue * (mPosition - height - Offset) - DampenValue * mVelocity;
    forceMin = Min(forceMin, force);
    forceMax = Max(forceMax, force);
    force = Clamp(force, -ForceClamp, ForceClamp);
    mVelocity += force / Mass * dt;
    mVelocity += -GRAVITY * dt;
    velocityMax = Max(velocityMax, Abs(mVelocity));
    mVelocity = Clamp(mVelocity, -MAX_SPEED, MAX_SPEED);
    mPosition += mVelocity * dt;
    mPosition = Clamp(mPosition, height - DistanceClamp, height + DistanceClamp);
    mRigidBody->AddForce(engine::Vector3(0.0f, -force * ForceScale, 0.0f));
}

} // namespace korveld
