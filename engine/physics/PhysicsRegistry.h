#pragma once

#include <cstdint>
#include <vector>

namespace korveld::engine
{

class Collider;
class Joint;
class Rigidbody;

/// The colliders, rigid bodies and joints that currently take part in physics, each list kept in instance-id order
/// (creation order), so every walk over them is deterministic. Components add themselves when they start running
/// (OnEnable) and leave when they stop. The physics world reads the lists when it syncs.
class PhysicsRegistry
{
public:
    static void Add(Collider* collider);
    static void Remove(Collider* collider);
    static void Add(Rigidbody* body);
    static void Remove(Rigidbody* body);
    static void Add(Joint* joint);
    static void Remove(Joint* joint);

    static const std::vector<Collider*>& Colliders();
    static const std::vector<Rigidbody*>& Rigidbodies();
    static const std::vector<Joint*>& Joints();

    /// Bumped whenever the lists change or a member reports a structural change (shape, kinematic switch, ...).
    /// The world re-syncs when it differs from the value it saw last.
    static std::uint64_t Version();
    static void MarkChanged();

    /// Empties the lists (test fixtures; the components themselves are not touched).
    static void Reset();
};

} // namespace korveld::engine
