#pragma once

#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

/// A rigid body: moves its object and every collider on it or below it (down to the next Rigidbody).
///
/// Simulated bodies are integrated by the physics step (gravity when useGravity, forces, drag, contacts, joints)
/// and their transform is written back after the step. Kinematic bodies are moved by the game (transform or
/// MovePosition / MoveRotation); the step reads their transform, pushes simulated bodies out of the way and
/// reports contacts, also with static colliders. Velocities are world m/s and rad/s.
///
/// Setters take effect at the next step; velocities read back what the last step produced (or what was set since).
class Rigidbody : public Component
{
public:
    Rigidbody() = default;
    ~Rigidbody() override;
    KV_COMPONENT_CLONE(Rigidbody)
    std::string TypeName() const override { return "Rigidbody"; }

    /// Kilograms, default 1; values at or below 0 are refused (logged).
    float GetMass() const { return mMass; }
    void SetMass(float mass);
    /// Linear damping per second (0 = none; default 0).
    float GetDrag() const { return mDrag; }
    void SetDrag(float drag);
    /// Angular damping per second (default 0.05).
    float GetAngularDrag() const { return mAngularDrag; }
    void SetAngularDrag(float angularDrag);
    bool GetUseGravity() const { return mUseGravity; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return mIsKinematic; }
    /// Switching keeps position and velocity; a body turned simulated starts from its current transform.
    void SetKinematic(bool isKinematic);
    RigidbodyConstraints GetConstraints() const { return mConstraints; }
    void SetConstraints(RigidbodyConstraints constraints);
    /// Cap of the angular speed, rad/s (default 7).
    float GetMaxAngularVelocity() const { return mMaxAngularVelocity; }
    void SetMaxAngularVelocity(float maxAngularVelocity);
    /// Centre of mass in the object's local space. Automatic (the colliders' centre) until set.
    Vector3 GetCenterOfMass() const { return mCenterOfMass; }
    void SetCenterOfMass(const Vector3& localCenter);
    void ResetCenterOfMass();
    bool HasCustomCenterOfMass() const { return mCustomCenterOfMass; }
    /// World position of the centre of mass.
    Vector3 GetWorldCenterOfMass() const;
    /// Whether the body takes part in contacts (default true).
    bool GetDetectCollisions() const { return mDetectCollisions; }
    void SetDetectCollisions(bool detect);

    Vector3 GetVelocity() const { return mVelocity; }
    void SetVelocity(const Vector3& velocity);
    Vector3 GetAngularVelocity() const { return mAngularVelocity; }
    void SetAngularVelocity(const Vector3& angularVelocity);
    /// Velocity of the body at a world point (linear plus angular about the centre of mass).
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    /// Forces and torques in world axes, or in the body's own axes for the Relative variants.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Force at a world point: the force plus the torque it exerts about the centre of mass.
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

    /// Kinematic bodies: target pose for the next step (moved smoothly so contacts see a velocity). Simulated
    /// bodies: teleport at the next step.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    /// A sleeping body is not simulated until something wakes it (a force, a velocity, a contact, WakeUp).
    bool IsSleeping() const { return mSleeping; }
    void Sleep();
    void WakeUp();

    // ---- Used by the physics world ----
    struct PendingInput
    {
        Vector3 force;          ///< N, world, for the next step
        Vector3 torque;         ///< N*m, world
        Vector3 acceleration;   ///< m/s^2 added for the next step (mass independent)
        Vector3 angularAccel;   ///< rad/s^2
        Vector3 angularImpulse; ///< N*m*s, needs the inertia known to the world
        bool hasMovePosition = false;
        bool hasMoveRotation = false;
        Vector3 movePosition;
        Quaternion moveRotation;
        bool velocityDirty = false;
        bool angularVelocityDirty = false;
        bool wakeRequest = false;
        bool sleepRequest = false;
    };
    PendingInput& Pending() { return mPending; }
    /// Clears forces and move targets after the world applied them.
    void ClearPending();
    /// Written by the world after each step.
    void SetSimulatedState(const Vector3& velocity, const Vector3& angularVelocity, bool sleeping);
    /// Automatic centre of mass as found by the world (local space).
    void SetAutomaticCenterOfMass(const Vector3& localCenter);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float mMass = 1.0f;
    float mDrag = 0.0f;
    float mAngularDrag = 0.05f;
    bool mUseGravity = true;
    bool mIsKinematic = false;
    bool mDetectCollisions = true;
    RigidbodyConstraints mConstraints = RigidbodyConstraints::None;
    float mMaxAngularVelocity = 7.0f;
    Vector3 mCenterOfMass;
    bool mCustomCenterOfMass = false;
    Vector3 mVelocity;
    Vector3 mAngularVelocity;
    bool mSleeping = false;
    PendingInput mPending;
    PhysicsRegistryLink mRegistry;
};

} // namespace korveld::engine
