#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/Collision.h"
#include "engine/physics/QueryScene.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Handle.h"
#include "engine/scene/HookList.h"

namespace korveld::engine
{

class Collider;
class FrameLoop;
class PhysicsRegistry;
class SceneManager;

/// One touching pair found by a step, as the backend reports it: collider ids with a.id < b.id, contact normals
/// pointing from b towards a.
struct ContactPairRecord
{
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> points;
};

/// The physics of the scenes of one scene manager, behind Physics (see Physics.h): the ray queries on the query
/// scene (engine/physics, no backend involved), the settings and the layer collision matrix, the order of query
/// answers, and the enter / stay / exit callbacks made from the touching pairs a backend reports. A backend
/// (engine/bullet) adds contacts and the simulation of rigid bodies; this base alone is a world of queries.
///
/// A world reads the colliders of the scene manager it is bound to, so worlds of different frame loops (two races
/// side by side, re-simulations on worker threads) are independent. Simulation code is handed its world; the
/// current world of a thread (the one made current last on it) serves the static Physics queries of game code.
class PhysicsWorld
{
public:
    /// Rays of "unlimited" length stop here, metres.
    static constexpr float MAX_QUERY_DISTANCE = 1.0e7f;

    /// A world bound to this thread's current scene manager (see BindScenes); it becomes this thread's current
    /// world when there is none.
    PhysicsWorld();
    virtual ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// This thread's current world, or nullptr.
    static PhysicsWorld* Current();
    void MakeCurrent();

    /// Takes part in the physics of `manager`'s scenes from now on (the next sync reads its colliders).
    void BindScenes(const SceneManager& manager);
    /// The registry of the scenes the world reads.
    const PhysicsRegistry& Registry() const { return *mRegistry; }

    /// Binds to the loop's scenes, runs Simulate from the loop's physics-step hook and DispatchCallbacks from its
    /// collision hook. A world is attached to at most one loop; attaching again moves it.
    void Attach(FrameLoop& loop);
    void Detach();

    /// One fixed step: Simulate(dt) then DispatchCallbacks().
    void Step(float dt);
    /// Syncs colliders and bodies from the scene, lets the backend integrate one step of dt seconds (simulated
    /// bodies are written back to their transforms) and refreshes the queries' copies of colliders on bodies; the
    /// touching pairs found are kept for DispatchCallbacks. Nothing for dt <= 0.
    virtual void Simulate(float dt);
    /// Calls the enter / stay / exit and trigger callbacks for the pairs of the last Simulate.
    void DispatchCallbacks();
    /// Reads the transforms and shapes of every collider now (queries otherwise see them as of the last step or
    /// structural change).
    virtual void SyncTransforms();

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
    /// Backend: reads the registered colliders, bodies and joints into the simulation (nothing in this base).
    virtual void SyncBackend() {}
    /// Backend: one step of dt seconds after a sync; fills mContactPairs (nothing in this base).
    virtual void StepBackend(float /*dt*/) {}

    /// Appends the nearest hit of each collider hit by origin + dir * t, 0 <= t <= maxDistance (dir unit length),
    /// in any order. With `nearestOnly` colliders that cannot beat the nearest hit found so far may be skipped.
    /// Filled: point, normal, distance, collider, colliderId, colliderKind, layer, triangleIndex and
    /// barycentricCoordinate; the caller fills the surface attributes. This base asks the query scene; test
    /// worlds answer analytic surfaces here.
    virtual void CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance, const QueryFilter& filter,
                                bool nearestOnly, std::vector<RaycastHit>& out);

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
    /// Backend and query scene read the registry now.
    void SyncAll();

    Vector3 mGravity = Vector3(0.0f, -9.81f, 0.0f);
    std::array<std::uint32_t, 32> mLayerMasks;
    bool mQueriesHitTriggers = true;
    bool mQueriesHitBackfaces = false;
    std::vector<PairState> mTouching;
    std::vector<RaycastHit> mScratch;
    FrameLoop* mLoop = nullptr;
    HookId mStepHook = 0;
    HookId mCollisionHook = 0;
    PhysicsRegistry* mRegistry = nullptr;
    std::unique_ptr<QueryScene> mQueries;
    /// Registry version of the last sync (0: never synced; registry versions start at 1).
    std::uint64_t mSyncedVersion = 0;
};

} // namespace korveld::engine
