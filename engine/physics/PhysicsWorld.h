#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Handle.h"
#include "engine/scene/HookList.h"

namespace korveld::engine
{

class Collider;
class FrameLoop;

/// What a query looks at.
struct QueryFilter
{
    /// Layers whose colliders the query sees.
    std::uint32_t layerMask = 0xffffffffu;
    /// Whether trigger colliders are hit.
    bool hitTriggers = true;
    /// Whether back faces of mesh and terrain triangles are hit.
    bool hitBackFaces = false;
};

/// One touching pair found by a step, as the backend reports it: collider ids with a.id < b.id, contact normals
/// pointing from b towards a.
struct ContactPairRecord
{
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> points;
};

/// The physics simulation and query service behind Physics (see Physics.h). A backend (engine/bullet) implements
/// the simulation and the geometric queries; this base keeps the settings, the layer collision matrix, orders the
/// query answers and turns the backend's touching pairs into enter / stay / exit callbacks.
///
/// One world is current at a time (the one made current last); Physics forwards to it.
class PhysicsWorld
{
public:
    /// Rays of "unlimited" length stop here, metres.
    static constexpr float MAX_QUERY_DISTANCE = 1.0e7f;

    virtual ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The current world, or nullptr.
    static PhysicsWorld* Current();
    void MakeCurrent();

    /// Runs Simulate from the loop's physics-step hook and DispatchCallbacks from its collision hook. A world is
    /// attached to at most one loop; attaching again moves it.
    void Attach(FrameLoop& loop);
    void Detach();

    /// One fixed step: Simulate(dt) then DispatchCallbacks().
    void Step(float dt);
    /// Syncs colliders and bodies from the scene, integrates one step of dt seconds and writes simulated bodies
    /// back to their transforms; the touching pairs found are kept for DispatchCallbacks.
    virtual void Simulate(float dt) = 0;
    /// Calls the enter / stay / exit and trigger callbacks for the pairs of the last Simulate.
    void DispatchCallbacks();
    /// Reads the transforms and shapes of every collider now (queries otherwise see them as of the last step or
    /// structural change).
    virtual void SyncTransforms() = 0;

    // ---- Settings ----
    Vector3 GetGravity() const { return mGravity; }
    void SetGravity(const Vector3& gravity) { mGravity = gravity; }
    /// Layer collision matrix: whether contacts between the two layers are ignored (symmetric). Queries are not
    /// affected.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// Mask of the layers that `layer` collides with.
    std::uint32_t GetLayerCollisionMask(int layer) const;
    bool GetQueriesHitTriggers() const { return mQueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { mQueriesHitTriggers = hit; }
    bool GetQueriesHitBackfaces() const { return mQueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool hit) { mQueriesHitBackfaces = hit; }

    // ---- Queries (direction need not be unit length; a zero direction hits nothing) ----
    /// Nearest hit within maxDistance (ties: the lower collider id).
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      std::uint32_t layerMask);
    /// The nearest hit of every collider the ray meets, sorted by distance, then collider id.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       std::uint32_t layerMask);
    /// The first results.size() hits of RaycastAll written into `results` (no allocation once warm); answers the
    /// number written.
    int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                        float maxDistance, std::uint32_t layerMask);

protected:
    PhysicsWorld();

    /// Backend query: appends the nearest hit of each collider hit by origin + dir * t, 0 <= t <= maxDistance
    /// (dir unit length), in any order. With `nearestOnly` the backend may skip colliders that cannot beat the
    /// nearest hit found so far. Filled: point, normal, distance, collider, colliderId, colliderKind, layer,
    /// triangleIndex and barycentricCoordinate; the base fills the surface attributes.
    virtual void CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance, const QueryFilter& filter,
                                bool nearestOnly, std::vector<RaycastHit>& out) = 0;

    /// Pairs found by the last Simulate; the backend fills it sorted by (a id, b id).
    std::vector<ContactPairRecord> mContactPairs;

private:
    struct PairState
    {
        std::uint64_t idA = 0;
        std::uint64_t idB = 0;
        Handle<Collider> a;
        Handle<Collider> b;
        bool trigger = false;
    };

    QueryFilter MakeFilter(std::uint32_t layerMask) const;

    Vector3 mGravity = Vector3(0.0f, -9.81f, 0.0f);
    std::array<std::uint32_t, 32> mLayerMasks;
    bool mQueriesHitTriggers = true;
    bool mQueriesHitBackfaces = false;
    std::vector<PairState> mTouching;
    std::vector<RaycastHit> mScratch;
    FrameLoop* mLoop = nullptr;
    HookId mStepHook = 0;
    HookId mCollisionHook = 0;
};

} // namespace korveld::engine
