#pragma once

#include <cstdint>
#include <vector>

namespace korveld::engine
{

class Collider;
class Component;
class Joint;
class Rigidbody;
class SceneManager;

/// The colliders, rigid bodies and joints that currently take part in physics in the scenes of one scene manager,
/// each list kept in instance-id order (creation order), so every walk over them is deterministic. Components add
/// themselves to their scene manager's registry when they start running (OnEnable) and leave when they stop; the
/// physics world bound to that manager reads the lists when it syncs. Two frame loops (two races side by side, or
/// worlds on worker threads) therefore never see each other's colliders.
///
/// A registry is used by the thread of its scene manager; only finding one (Of, For) is safe from any thread.
class PhysicsRegistry
{
public:
    PhysicsRegistry() = default;
    PhysicsRegistry(const PhysicsRegistry&) = delete;
    PhysicsRegistry& operator=(const PhysicsRegistry&) = delete;

    void Add(Collider* collider);
    void Remove(Collider* collider);
    void Add(Rigidbody* body);
    void Remove(Rigidbody* body);
    void Add(Joint* joint);
    void Remove(Joint* joint);

    const std::vector<Collider*>& Colliders() const { return mColliders; }
    const std::vector<Rigidbody*>& Rigidbodies() const { return mBodies; }
    const std::vector<Joint*>& Joints() const { return mJoints; }

    /// The rigid body `collider` moves with when that body takes part in physics too; null otherwise (the
    /// collider then counts as static).
    Rigidbody* RegisteredBodyOf(const Collider& collider) const;
    /// A listed collider that can be read now (alive and placed in a tree).
    static bool IsReadable(const Collider* collider);

    /// Bumped whenever the lists change or a member reports a structural change (shape, kinematic switch, ...).
    /// The world re-syncs when it differs from the value it saw last.
    std::uint64_t Version() const { return mVersion; }
    void MarkChanged() { ++mVersion; }

    /// Empties the lists (the components themselves are not touched).
    void Clear();

    /// The registry of `manager`'s scenes, made on first use; it lives as long as the process, so links to it stay
    /// valid. Null stands for objects outside any manager (nothing ever runs there).
    static PhysicsRegistry& Of(const SceneManager* manager);
    /// The registry of the manager whose scene holds the component's object; null outside loaded scenes.
    static PhysicsRegistry* For(const Component& component);
    /// Empties every registry (the process-wide reset point of tests and shutdown).
    static void ResetAll();

private:
    std::vector<Collider*> mColliders;
    std::vector<Rigidbody*> mBodies;
    std::vector<Joint*> mJoints;
    std::uint64_t mVersion = 1;
};

/// A physics component's link to the registry it was added to. Copies (template instances) start unlinked.
class PhysicsRegistryLink
{
public:
    PhysicsRegistryLink() = default;
    PhysicsRegistryLink(const PhysicsRegistryLink&) {}
    PhysicsRegistryLink& operator=(const PhysicsRegistryLink&) { return *this; }

    /// Adds `item` to its component's registry (none outside loaded scenes), leaving any earlier one.
    template <class T> void Join(T* item)
    {
        Leave(item);
        mRegistry = PhysicsRegistry::For(*item);
        if (mRegistry != nullptr)
        {
            mRegistry->Add(item);
        }
    }
    /// Removes `item` from the registry it joined, if any.
    template <class T> void Leave(T* item)
    {
        if (mRegistry != nullptr)
        {
            mRegistry->Remove(item);
            mRegistry = nullptr;
        }
    }
    /// Reports a structural change to the registry joined (nothing while not in one).
    void MarkChanged() const
    {
        if (mRegistry != nullptr)
        {
            mRegistry->MarkChanged();
        }
    }

private:
    PhysicsRegistry* mRegistry = nullptr;
};

} // namespace korveld::engine
