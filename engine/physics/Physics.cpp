/*
 * Forwards static calls to the calling thread's current world and supplies a neutral answer when
 * there is none. Queries and setters fetch the world through a helper that reports its absence,
 * while the two getters read the current world directly and stay silent.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace korveld::engine
{
namespace
{

PhysicsWorld* World()
{
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr)
    {
        static bool warned = false;
        if (!warned)
        {
            warned = true;
            Log::Error("physics query without a physics world");
        }
    }
    return world;
}

} // namespace

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           std::uint32_t layerMask)
{
    PhysicsWorld* w = World();
    return w != nullptr ? w->Raycast(origin, direction, maxDistance, layerMask) : std::nullopt;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask)
{
    // The four-argument call selects the overload that returns an optional, since a float cannot
    // bind to `RaycastHit&`.
    std::optional<RaycastHit> h = Raycast(origin, direction, maxDistance, layerMask);
    if (!h)
    {
        return false;
    }
    hit = *h;
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            std::uint32_t layerMask)
{
    PhysicsWorld* w = World();
    return w != nullptr ? w->RaycastAll(origin, direction, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                             float maxDistance, std::uint32_t layerMask)
{
    PhysicsWorld* w = World();
    // 0 tells the caller that no element of `results` was written.
    return w != nullptr ? w->RaycastNonAlloc(origin, direction, results, maxDistance, layerMask) : 0;
}

Vector3 Physics::GetGravity()
{
    PhysicsWorld* w = PhysicsWorld::Current();
    // Same value as the default of a new world, so callers see ordinary gravity before a world
    // exists.
    return w != nullptr ? w->GetGravity() : Vector3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const Vector3& gravity)
{
    if (PhysicsWorld* w = World())
    {
        w->SetGravity(gravity);
    }
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (PhysicsWorld* w = World())
    {
        w->IgnoreLayerCollision(layerA, layerB, ignore);
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB)
{
    PhysicsWorld* w = PhysicsWorld::Current();
    // Without a world no pair counts as ignored, which matches a fresh world, whose layer masks
    // have all bits set.
    return w != nullptr && w->GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::SyncTransforms()
{
    if (PhysicsWorld* w = World())
    {
        w->SyncTransforms();
    }
}

} // namespace korveld::engine
