#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/physics/ColliderPose.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RayGeometry.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Handle.h"

namespace korveld::engine
{

class Collider;
class PhysicsRegistry;
class Rigidbody;
class TriangleBvh;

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

/// The ray-query side of a physics world, independent of any simulation backend: a copy of every registered
/// collider's shape and pose (mesh triangles in our own tree, terrain grids walked cell by cell), in double
/// precision in a fixed order, so answers are the same in every build.
///
/// A box tree over the static colliders (with the union of their layers per node) and a list of the colliders on
/// bodies pick the colliders a ray can meet; layers, mesh and terrain edits are noticed through change counters
/// without visiting every collider on every ray. Colliders are tried in instance-id order, so the answer never
/// depends on the tree's layout.
///
/// The copies are as current as the last Sync (and, for colliders on bodies, the last UpdateBodyColliders);
/// Collect brings layers, edited meshes and terrain grids up to date itself.
class QueryScene
{
public:
    /// `registry` must outlive the scene. `resync` is called when a query finds an edited mesh or terrain grid:
    /// the owner syncs its backend and this scene (Sync) before the query goes on.
    QueryScene(const PhysicsRegistry& registry, std::function<void()> resync);
    ~QueryScene();
    QueryScene(const QueryScene&) = delete;
    QueryScene& operator=(const QueryScene&) = delete;

    /// Reads every registered collider now: new ones get a copy, reshaped or re-scaled ones and edited meshes
    /// and grids are rebuilt, moved ones re-posed, unregistered ones dropped.
    void Sync();
    /// Re-reads the poses of the colliders on rigid bodies (a step moved them).
    void UpdateBodyColliders();
    /// Appends the nearest hit of each collider hit by origin + dir * t, 0 <= t <= maxDistance (dir unit length),
    /// in id order. With `nearestOnly` colliders that cannot beat the nearest hit found so far are skipped.
    /// Filled: point, normal, distance, collider, colliderId, colliderKind, layer, triangleIndex and
    /// barycentricCoordinate (the world fills the surface attributes).
    void Collect(const Vector3& origin, const Vector3& dir, float maxDistance, const QueryFilter& filter,
                 bool nearestOnly, std::vector<RaycastHit>& out);

    /// Colliders with a copy now.
    int ColliderCount() const { return static_cast<int>(mEntries.size()); }

private:
    struct Entry;
    struct Node;

    void UpdatePose(Entry& e, const Transform& t);
    void BuildShape(Entry& e);
    std::optional<RaycastHit> RayEntry(const Entry& e, const Vector3& origin, const Vector3& dir, float maxT,
                                       const QueryFilter& filter) const;
    void BuildIndex();
    int BuildNode(int begin, int end);
    void RefreshForQuery();
    void GatherCandidates(const Vector3& origin, const Vector3& dir, float maxDistance, std::uint32_t layerMask);
    static std::uint64_t GeometryVersion(const Entry& e);

    const PhysicsRegistry& mRegistry;
    std::function<void()> mResync;
    std::map<std::uint64_t, Entry> mEntries;
    std::uint64_t mSyncPass = 0;

    // Index (see BuildIndex); entry pointers stay valid until the next rebuild, which any removal forces.
    static constexpr int LEAF_SIZE = 2;
    std::vector<Entry*> mIndexed; ///< every collider, id order
    std::vector<Entry*> mMeshEntries;
    std::vector<Entry*> mTerrainEntries;
    std::vector<int> mStaticItems; ///< indices into mIndexed, grouped by tree leaf
    std::vector<int> mMovingItems; ///< indices into mIndexed of colliders tested on every ray
    std::vector<Node> mNodes;
    std::vector<int> mCandidates;
    bool mDirty = true;
    std::uint64_t mSeenLayerChanges = 0;
    std::uint64_t mSeenMeshChanges = 0;
};

} // namespace korveld::engine
