/*
 * Answers the simulation's world queries from the pointers in the record, each with a fallback for
 * null, so an unbound simulation can ask without checks.
 */
#include "game/physics/SkierWorld.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/world/ITerrainManager.h"

namespace korveld
{

float SkierWorld::GravityY() const
{
    return Physics != nullptr ? Physics->GetGravity().y : DEFAULT_GRAVITY_Y;
}

engine::Vector2 SkierWorld::LightmapUvAt(const engine::Vector3& worldPoint) const
{
    return Terrain != nullptr ? Terrain->WorldToLightmapUv(worldPoint) : engine::Vector2();
}

float SkierWorld::FrameFactor() const
{
    if (FrameClock == nullptr || FixedStep <= 0.0f)
    {
        return 1.0f;
    }
    // With a 0.02 s step, a frame 0.005 s after the tick gives 0.25.
    return engine::Mathf::Clamp01((FrameClock->GetTime() - FrameClock->FixedTime()) / FixedStep);
}

const SkierWorld& SkierWorld::Unbound()
{
    static const SkierWorld unbound;
    return unbound;
}

} // namespace korveld
