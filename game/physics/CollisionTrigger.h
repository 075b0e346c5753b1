#pragma once

#include "engine/physics/Collision.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace korveld
{

class SkierPhysicsBase;

/// Sits on a collider of the skier's body and passes the collisions that begin there to the skier physics.
class CollisionTrigger : public engine::Component, public engine::ICollisionListener
{
public:
    KV_COMPONENT_CLONE(CollisionTrigger)

    /// The physics that receives the collisions (set in the template); collisions are ignored while unset.
    engine::Handle<SkierPhysicsBase> SkierPhysics;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld
