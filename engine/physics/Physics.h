#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"

namespace korveld::engine
{

/// Static access to the current PhysicsWorld, the way game code asks the physics engine. Without a current world
/// every query answers no hit (logged once) and settings are ignored.
class Physics
{
public:
    /// Every layer but "Ignore Raycast" (2).
    static constexpr std::uint32_t DEFAULT_RAYCAST_LAYERS = ~(1u << 2);
    static constexpr float INFINITY_DISTANCE = std::numeric_limits<float>::infinity();

    /// Nearest hit along the ray (direction need not be unit length) within maxDistance metres.
    static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                             float maxDistance = INFINITY_DISTANCE,
                                             std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS);
    /// Same, writing the hit into `hit`; answers whether there was one (hit untouched otherwise).
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = INFINITY_DISTANCE, std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS);
    /// One hit per collider, sorted by distance, then collider id.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = INFINITY_DISTANCE,
                                              std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS);
    /// The first results.size() hits in RaycastAll order; answers how many were written.
    static int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                               float maxDistance = INFINITY_DISTANCE, std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS);

    static Vector3 GetGravity();
    static void SetGravity(const Vector3& gravity);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    /// Makes queries see every collider's current transform.
    static void SyncTransforms();
};

} // namespace korveld::engine
