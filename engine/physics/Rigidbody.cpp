/*
 * Holds a body's settings and collects the game's input between physics steps. Forces, move
 * targets and wake or sleep requests gather in mPending, which the world reads through Pending and
 * empties with ClearPending; SetSimulatedState then brings the results back. Most settings are
 * stored at once and reported through mRegistry.MarkChanged. Enabling joins the registry,
 * disabling or destroying leaves it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

Rigidbody::~Rigidbody()
{
    mRegistry.Leave(this);
}

void Rigidbody::SetMass(float mass)
{
    // AddForce divides impulses by mMass, so it must stay above zero.
    KV_GUARD_VOID(mass > 0.0f, "rigid body mass must be positive");
    mMass = mass;
    mRegistry.MarkChanged();
}

void Rigidbody::SetDrag(float drag)
{
    mDrag = drag < 0.0f ? 0.0f : drag;
    mRegistry.MarkChanged();
}

void Rigidbody::SetAngularDrag(float angularDrag)
{
    mAngularDrag = angularDrag < 0.0f ? 0.0f : angularDrag;
    mRegistry.MarkChanged();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    mUseGravity = useGravity;
    mRegistry.MarkChanged();
}

void Rigidbody::SetKinematic(bool isKinematic)
{
    if (mIsKinematic != isKinematic)
    {
        mIsKinematic = isKinematic;
        // A real switch drops the sleeping state, so the body does not start its new role asleep.
        mSleeping = false;
        mRegistry.MarkChanged();
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints)
{
    mConstraints = constraints;
    mRegistry.MarkChanged();
}

void Rigidbody::SetMaxAngularVelocity(float maxAngularVelocity)
{
    mMaxAngularVelocity = maxAngularVelocity < 0.0f ? 0.0f : maxAngularVelocity;
}

void Rigidbody::SetCenterOfMass(const Vector3& localCenter)
{
    mCenterOfMass = localCenter;
    // The flag keeps SetAutomaticCenterOfMass from overwriting this value.
    mCustomCenterOfMass = true;
    mRegistry.MarkChanged();
}

void Rigidbody::ResetCenterOfMass()
{
    // The old custom centre stays readable until SetAutomaticCenterOfMass supplies a new one.
    mCustomCenterOfMass = false;
    mRegistry.MarkChanged();
}

Vector3 Rigidbody::GetWorldCenterOfMass() const
{
    const Transform* t = GetTransform();
    return t != nullptr ? t->TransformPoint(mCenterOfMass) : mCenterOfMass;
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    mDetectCollisions = detect;
    mRegistry.MarkChanged();
}

void Rigidbody::SetVelocity(const Vector3& velocity)
{
    // Reads see the new velocity at once; the dirty flag marks it as set by the game.
    mVelocity = velocity;
    mPending.velocityDirty = true;
    mPending.wakeRequest = true;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity)
{
    mAngularVelocity = angularVelocity;
    mPending.angularVelocityDirty = true;
    mPending.wakeRequest = true;
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const
{
    // The lever arm starts at the centre of mass: spin (0, 2, 0) at offset (3, 0, 0) adds (0, 0,
    // -6).
    return mVelocity + Vector3::Cross(mAngularVelocity, worldPoint - GetWorldCenterOfMass());
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode)
{
    // Force and Acceleration add up until the step, while the other two modes change mVelocity
    // now: an impulse of 6 on mass 2 adds 3 m/s.
    switch (mode)
    {
    case ForceMode::Force:
        mPending.force += force;
        break;
    case ForceMode::Acceleration:
        mPending.acceleration += force;
        break;
    case ForceMode::Impulse:
        SetVelocity(mVelocity + force / mMass);
        break;
    case ForceMode::VelocityChange:
        SetVelocity(mVelocity + force);
        break;
    }
    mPending.wakeRequest = true;
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode)
{
    const Transform* t = GetTransform();
    // Rotated once, at the call; turning the body later does not turn the stored force.
    AddForce(t != nullptr ? t->GetRotation() * force : force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode)
{
    switch (mode)
    {
    case ForceMode::Force:
        mPending.torque += torque;
        break;
    case ForceMode::Acceleration:
        mPending.angularAccel += torque;
        break;
    case ForceMode::Impulse:
        // Stays pending because the inertia is not known here, so GetAngularVelocity does not show
        // it yet.
        mPending.angularImpulse += torque;
        break;
    case ForceMode::VelocityChange:
        SetAngularVelocity(mAngularVelocity + torque);
        break;
    }
    mPending.wakeRequest = true;
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode)
{
    const Transform* t = GetTransform();
    AddTorque(t != nullptr ? t->GetRotation() * torque : torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode)
{
    AddForce(force, mode);
    // A force (0, 0, 10) applied at offset (2, 0, 0) gives torque (0, -20, 0); one through the
    // centre of mass gives none.
    AddTorque(Vector3::Cross(position - GetWorldCenterOfMass(), force), mode);
}

void Rigidbody::MovePosition(const Vector3& position)
{
    // The flag is needed because a zero position is a valid target; a later call replaces the
    // earlier one.
    mPending.hasMovePosition = true;
    mPending.movePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation)
{
    mPending.hasMoveRotation = true;
    mPending.moveRotation = rotation;
}

void Rigidbody::Sleep()
{
    mPending.sleepRequest = true;
    // Sleep and WakeUp cancel each other's request, so the last call wins, and IsSleeping answers
    // at once.
    mPending.wakeRequest = false;
    mSleeping = true;
}

void Rigidbody::WakeUp()
{
    mPending.wakeRequest = true;
    mPending.sleepRequest = false;
    mSleeping = false;
}

void Rigidbody::ClearPending()
{
    // Resets flags as well as sums, so input not yet read by then is lost.
    mPending = PendingInput{};
}

void Rigidbody::SetSimulatedState(const Vector3& velocity, const Vector3& angularVelocity, bool sleeping)
{
    // Written directly, since going through SetVelocity would raise the dirty and wake flags for
    // the next step.
    mVelocity = velocity;
    mAngularVelocity = angularVelocity;
    mSleeping = sleeping;
}

void Rigidbody::SetAutomaticCenterOfMass(const Vector3& localCenter)
{
    if (!mCustomCenterOfMass)
    {
        mCenterOfMass = localCenter;
    }
}

void Rigidbody::OnEnable()
{
    mRegistry.Join(this);
}

void Rigidbody::OnDisable()
{
    mRegistry.Leave(this);
}

} // namespace korveld::engine
