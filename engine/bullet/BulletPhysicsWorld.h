#pragma once

#include <memory>

#include "engine/physics/PhysicsWorld.h"

namespace korveld::engine
{

/// The physics world on the Bullet library (float build of Bullet): contacts and the simulation of rigid bodies.
///
/// - Static colliders are Bullet collision objects placed at their transform; the colliders of a Rigidbody form
///   one compound shape (centre of mass and inertia from the colliders' volumes unless the body sets its own
///   centre). Triggers are separate objects without contact response.
/// - Contacts: simulated bodies with anything; kinematic bodies with simulated bodies and with static colliders
///   (reported, no response); never kinematic with kinematic or static with static. The layer collision matrix
///   applies per object (a body counts with its own object's layer).
/// - Ray queries are not Bullet's: the base world answers them from its query scene (engine/physics).
/// - One Simulate is one Bullet step of exactly dt (no sub-stepping, no interpolation); bodies are created in
///   instance-id order, so the same scene steps the same way in every run.
class BulletPhysicsWorld final : public PhysicsWorld
{
public:
    BulletPhysicsWorld();
    ~BulletPhysicsWorld() override;

    /// Number of times a mesh collider's geometry was (re)built so far (diagnostics and tests).
    int MeshBuildCount() const;
    /// Colliders and bodies currently in the world.
    int ColliderCount() const;
    int BodyCount() const;

protected:
    void SyncBackend() override;
    void StepBackend(float dt) override;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace korveld::engine
