#pragma once

#include <vector>

#include "engine/math/Vector3.h"

namespace korveld::engine
{

class Collider;
class GameObject;
class Rigidbody;

/// One point of contact between two colliders, seen from the receiving side.
struct ContactPoint
{
    /// World point midway between the two surfaces.
    Vector3 point;
    /// Unit normal pointing from the other collider towards this one.
    Vector3 normal;
    /// Signed gap between the surfaces, metres (negative when they overlap).
    float separation = 0.0f;
    /// The receiving side's collider.
    Collider* thisCollider = nullptr;
    /// The other collider.
    Collider* otherCollider = nullptr;
};

/// What a collision callback receives. Pointers are valid for the duration of the callback only.
struct Collision
{
    /// The other collider, its object and its rigid body (nullptr for a static collider).
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;
    /// Velocity of the other body minus that of the receiving body (m/s, world); its magnitude is the impact speed.
    Vector3 relativeVelocity;
    /// Contacts in the order the solver keeps them.
    std::vector<ContactPoint> contacts;
};

/// Implemented by components that want collision and trigger callbacks. Callbacks go to every enabled listener
/// on the collider's object and, when the collider belongs to a rigid body on another object, on that object too.
/// They run after the physics step, in a fixed order (pairs sorted by collider ids).
class ICollisionListener
{
public:
    virtual ~ICollisionListener() = default;
    /// Two colliders started touching (once per pair until they separate).
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    /// They still touch after a further step.
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    /// They stopped touching (contacts empty).
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    /// A trigger collider and another collider started or stopped overlapping.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

} // namespace korveld::engine
