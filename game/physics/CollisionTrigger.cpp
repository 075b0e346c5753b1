/*
 * Forwards each beginning collision to the physics its handle resolves to, and passes that handle
 * to the clone context for remapping.
 */
#include "game/physics/CollisionTrigger.h"

#include "engine/scene/CloneContext.h"
#include "game/physics/SkierPhysicsBase.h"

namespace korveld
{

void CollisionTrigger::OnCollisionEnter(const engine::Collision& collision)
{
    if (SkierPhysicsBase* physics = SkierPhysics.Get())
    {
        physics->OnCollision(collision);
    }
}

void CollisionTrigger::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkierPhysics);
}

} // namespace korveld
