/*
 * Answers ray queries against private copies of the registered colliders, kept in a map ordered by
 * instance id. Sync refreshes those copies and marks the index dirty when bodies, layers or static
 * boxes change; BuildIndex then splits the entries into a box tree for static colliders and a
 * plain list for the rest. A query enters at Collect, which first refreshes stale data, gathers
 * candidates by layer and box, then runs the exact shape test on each one. Index lists hold
 * pointers into the map, so they must be rebuilt after an erase before anything follows them.
 */
#include "engine/physics/QueryScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/math/Bounds.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TriangleBvh.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{
namespace
{

float MaxAbs(const Vector3& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

// The range check comes before the shift because shifting a 32-bit value by a negative count or by
// 32 and more is undefined. A layer outside 0..31 is refused even when the mask has every bit set.
bool LayerAllowed(std::uint32_t mask, int layer)
{
    return layer >= 0 && layer < 32 && (mask & (1u << static_cast<unsigned>(layer))) != 0u;
}

struct D3
{
    double x, y, z;
};
D3 Sub(const D3& a, const D3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 ToD(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

/// Smallest t >= 0 where the ray meets the sphere from outside; nothing when it starts inside or misses.
std::optional<double> RaySphere(const D3& o, const D3& d, const D3& c, double r)
{
    const D3 m = Sub(o, c);
    const double b = Dot(m, d);
    const double cc = Dot(m, m) - r * r;
    if (cc <= 0.0)
    {
        return std::nullopt; // origin inside: rays starting inside a shape do not hit it
    }
    // The origin is outside here, so a positive b means the centre lies behind it and the ray only
    // moves away.
    if (b > 0.0)
    {
        return std::nullopt;
    }
    const double disc = b * b - cc;
    if (disc < 0.0)
    {
        return std::nullopt;
    }
    return -b - std::sqrt(disc);
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Bit of `layer` in a layer mask; no bit for a layer outside 0..31 (such a collider is never hit).
std::uint32_t LayerBit(int layer)
{
    return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0u;
}

/// A ray prepared for many box tests (double precision, reciprocal per axis).
struct QueryRay
{
    double origin[3];
    double inverse[3];
    bool flat[3]; ///< direction component zero on this axis
    double maxT;

    QueryRay(const Vector3& o, const Vector3& d, float maxDistance) : maxT(maxDistance)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            origin[axis] = o[axis];
            flat[axis] = d[axis] == 0.0f;
            // The 0.0 is a placeholder that avoids a division by zero; Crosses handles flat axes
            // before it reads the reciprocal.
            inverse[axis] = flat[axis] ? 0.0 : 1.0 / static_cast<double>(d[axis]);
        }
    }

    // Slab test: the per-axis intervals are intersected, and the box is crossed if something is
    // left. From origin 0 along +x, a box spanning x 2..4 gives enter = 2 and exit = 4; with maxT
    // = 1 the exit stays 1 and the test fails.
    bool Crosses(const Vector3& mn, const Vector3& mx) const
    {
        // Starting at 0 instead of minus infinity rejects boxes behind the origin: for x -4..-2
        // the exit becomes -2, below enter. An origin inside the box still passes.
        double enter = 0.0;
        double exit = maxT;
        for (int axis = 0; axis < 3; ++axis)
        {
            const double lo = mn[axis];
            const double hi = mx[axis];
            if (flat[axis])
            {
                // A ray parallel to this slab never enters or leaves it, so the origin alone
                // decides; the faces themselves count as inside.
                if (origin[axis] < lo || origin[axis] > hi)
                {
                    return false;
                }
                continue;
            }
            const double t0 = (lo - origin[axis]) * inverse[axis];
            const double t1 = (hi - origin[axis]) * inverse[axis];
            enter = std::max(enter, std::min(t0, t1));
            exit = std::min(exit, std::max(t0, t1));
        }
        return enter <= exit;
    }
};

} // namespace

/// The query copy of one collider.
struct QueryScene::Entry
{
    // Written again on each Sync that sees the collider, while the handle, id and kind are set
    // once when the entry is created.
    Collider* collider = nullptr;
    Handle<Collider> handle;
    std::uint64_t id = 0;
    ColliderKind kind = ColliderKind::Box;
    std::uint64_t shapeVersion = 0;
    // Change count of the mesh or terrain grid that the copy was built from; a differing
    // GeometryVersion means the copy is stale.
    std::uint64_t geometryVersion = 0;
    /// Layer the queries filter by: refreshed at each sync and whenever any object's layer changes.
    int queryLayer = 0;
    bool trigger = false;
    Rigidbody* body = nullptr;
    // Number of the last Sync pass that met this collider; entries with an older number are erased
    // at the end of the pass.
    std::uint64_t seenInPass = 0;

    ColliderPose pose;
    bool hasPose = false;
    Matrix4x4 toWorld;
    Matrix4x4 toLocal;
    bool mirrored = false;
    Vector3 boundsMin;
    Vector3 boundsMax;

    // Shape parameters as built (local space, unscaled).
    Vector3 center;
    Vector3 size;
    // Spheres keep the local radius here and scale it per ray. Capsules store radius and
    // halfSegment with the scale already applied, so a new scale requires BuildShape.
    float radius = 0.0f;
    float halfSegment = 0.0f;
    int direction = 1;
    std::unique_ptr<TriangleBvh> mesh;
    std::vector<float> heights; ///< normalised 0..1
    // Its height pointer refers to `heights` above, so the two must be replaced together.
    HeightfieldView field;
};

/// Node of the bounds tree over the static colliders. Boxes are the union of the colliders' query boxes, padded
/// far beyond rounding so the quick box test below never drops a collider the exact per-collider test accepts.
struct QueryScene::Node
{
    Vector3 min;
    Vector3 max;
    std::uint32_t layers = 0; ///< union of the layer bits below
    int first = 0;            ///< leaf: first entry in the item list; inner: index of the right child (left = next)
    int count = 0;            ///< leaf: number of colliders; 0 for an inner node
};

QueryScene::QueryScene(const PhysicsRegistry& registry, std::function<void()> resync)
    : mRegistry(registry), mResync(std::move(resync))
{
}

QueryScene::~QueryScene() = default;

// For terrain the box is taken from e.field, so after a shape change BuildShape has to run before
// this.
void QueryScene::UpdatePose(Entry& e, const Transform& t)
{
    e.pose = ColliderPose::Read(t);
    e.hasPose = true;
    e.toWorld = t.LocalToWorldMatrix();
    e.toLocal = t.WorldToLocalMatrix();
    // An odd number of negative scale axes flips the triangle winding: (-1,1,1) gives -1 and is
    // mirrored, (-1,-1,1) gives 1 and is not.
    e.mirrored = e.pose.scale.x * e.pose.scale.y * e.pose.scale.z < 0.0f;
    Bounds b;
    // Min and max against 0 keep the box ordered even when size.y is negative. RayEntry likewise
    // shifts the ray by position alone, so box and grid agree.
    if (e.kind == ColliderKind::Terrain)
    {
        // Terrain tiles are placed by position only.
        b = Bounds::FromMinMax(Vector3(0.0f, std::min(0.0f, e.field.size.y), 0.0f),
                               Vector3(e.field.size.x, std::max(0.0f, e.field.size.y), e.field.size.z));
        b.center = b.center + e.pose.position;
    }
    else
    {
        b = e.collider->GetBounds();
    }
    // The relative part grows with the collider and the constant part gives flat boxes some
    // thickness. An extent of 10 is padded by 0.001 + 0.0001 on each side, an extent of 0 by
    // 0.0001.
    const Vector3 pad = b.extents * 1e-4f + Vector3::One() * 1e-4f;
    e.boundsMin = b.Min() - pad;
    e.boundsMax = b.Max() + pad;
}

// Reads the scale from e.pose, so the caller must store the new pose first. Boxes and spheres are
// kept unscaled because RayEntry applies the scale through the matrices or the pose.
void QueryScene::BuildShape(Entry& e)
{
    e.mesh.reset();
    const Vector3 s = e.pose.scale;
    const Vector3 absScale(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    switch (e.kind)
    {
    case ColliderKind::Box:
    {
        const auto* box = static_cast<const BoxCollider*>(e.collider);
        e.center = box->GetCenter();
        e.size = box->GetSize();
        break;
    }
    case ColliderKind::Sphere:
    {
        const auto* sphere = static_cast<const SphereCollider*>(e.collider);
        e.center = sphere->GetCenter();
        e.radius = sphere->GetRadius();
        break;
    }
    case ColliderKind::Capsule:
    {
        const auto* capsule = static_cast<const CapsuleCollider*>(e.collider);
        e.center = capsule->GetCenter();
        e.direction = capsule->GetDirection();
        // The two axes across the capsule: direction 1 (y) gives 2 and 0, that is z and x.
        const int a1 = (e.direction + 1) % 3;
        const int a2 = (e.direction + 2) % 3;
        e.radius = capsule->GetRadius() * std::max(absScale[a1], absScale[a2]);
        // Half the distance between the cap centres. Height 2, radius 0.5 and scale (1,2,1) give 2
        // * 2 * 0.5 - 0.5 = 1.5. When the caps take up the whole height the clamp leaves 0, and
        // the capsule acts as a sphere.
        e.halfSegment = std::max(0.0f, capsule->GetHeight() * absScale[e.direction] * 0.5f - e.radius);
        break;
    }
    case ColliderKind::Mesh:
    {
        const Mesh* mesh = e.collider->GetMeshGeometry();
        // Stored even when there are no triangles, so a later edit of the mesh still shows up as a
        // version change. Until then e.mesh stays null and RayEntry reports a miss.
        e.geometryVersion = mesh != nullptr ? mesh->GetChangeCount() : 0;
        if (mesh == nullptr || mesh->GetTriangleCount() == 0)
        {
            break;
        }
        e.mesh = std::make_unique<TriangleBvh>();
        e.mesh->Build(mesh->GetVertices(), mesh->GetTriangles());
        break;
    }
    case ColliderKind::Terrain:
    {
        const HeightfieldView view = e.collider->GetHeightfield();
        e.geometryVersion = e.collider->GetHeightfieldVersion();
        // The old grid is dropped before the validity check, so a view that turned invalid does
        // not leave the previous terrain behind.
        e.heights.clear();
        e.field = HeightfieldView{};
        if (!view.IsValid())
        {
            break;
        }
        const std::size_t count =
            static_cast<std::size_t>(view.resolution) * static_cast<std::size_t>(view.resolution);
        // The samples are copied, resolution squared of them (3 gives 9), and the view is then
        // pointed at the copy. Queries therefore don't depend on the lifetime of the collider's
        // own array.
        e.heights.assign(view.heights, view.heights + count);
        e.field = HeightfieldView{view.resolution, view.size, e.heights.data()};
        break;
    }
    }
}

void QueryScene::Sync()
{
    const std::vector<Collider*>& registered = mRegistry.Colliders();
    const std::uint64_t pass = ++mSyncPass;
    // Every layer is read below: changes made so far need no separate refresh.
    mSeenLayerChanges = GameObject::LayerChangeCount();
    for (Collider* c : registered)
    {
        // A skipped collider doesn't get this pass's number, so an entry it already had is erased
        // by the sweep below.
        if (!PhysicsRegistry::IsReadable(c))
        {
            continue;
        }
        const std::uint64_t id = c->GetInstanceId();
        auto [it, inserted] = mEntries.try_emplace(id);
        Entry& e = it->second;
        e.seenInPass = pass;
        e.collider = c;
        if (inserted)
        {
            e.handle = Handle<Collider>(c);
            e.id = id;
            e.kind = c->GetKind();
        }
        Rigidbody* rb = mRegistry.RegisteredBodyOf(*c);
        // The index depends on these values: the body decides between tree and plain list, and the
        // layer feeds the nodes' layer unions. The comparison has to come before the fields are
        // overwritten.
        if (inserted || rb != e.body || c->IsTrigger() != e.trigger || e.queryLayer != c->GetLayer())
        {
            mDirty = true;
        }
        e.body = rb;
        e.queryLayer = c->GetLayer();
        e.trigger = c->IsTrigger();

        const ColliderPose pose = ColliderPose::Read(*c->GetTransform());
        // Scale counts as a shape change because a capsule's stored radius and length contain it.
        // For a new entry hasPose is false, which settles the result before the unset versions are
        // compared.
        const bool rebuild = !e.hasPose || e.shapeVersion != c->GetShapeVersion() ||
                             !(pose.scale == e.pose.scale) || GeometryVersion(e) != e.geometryVersion;
        const bool moved = !e.hasPose || !(pose == e.pose);
        if (rebuild)
        {
            e.shapeVersion = c->GetShapeVersion();
            // BuildShape takes the scale from e.pose, so the pose goes in first. `moved` is
            // computed above because this assignment would hide the difference.
            e.pose = pose;
            BuildShape(e);
        }
        if (rebuild || moved)
        {
            UpdatePose(e, *c->GetTransform());
            // Colliders on bodies are tested from a plain list with their live boxes; static ones sit in the tree.
            if (e.body == nullptr)
            {
                // The tree nodes were built from the old box and would cull the collider at its
                // new place.
                mDirty = true;
            }
        }
    }
    for (auto it = mEntries.begin(); it != mEntries.end();)
    {
        // Erasing leaves dangling pointers in mIndexed and the mesh and terrain lists, which is
        // why the index must be marked dirty here.
        if (it->second.seenInPass != pass)
        {
            it = mEntries.erase(it);
            mDirty = true;
        }
        else
        {
            ++it;
        }
    }
}

// Leaves the index alone: body colliders sit in the plain list, which stores no boxes, and Collect
// reads the box from the entry. Shapes are not rebuilt here.
void QueryScene::UpdateBodyColliders()
{
    for (auto& [id, e] : mEntries)
    {
        if (e.body != nullptr && e.collider->IsAlive())
        {
            UpdatePose(e, *e.collider->GetTransform());
        }
    }
}

// Tests one collider exactly and returns its hit in world space, or nothing. Where the ray is
// taken into local space its direction is not normalised again, so t stays a world distance. For a
// box of size 1 at scale 2, an origin 5 away becomes 2.5 and the direction 0.5, giving (2.5 - 0.5)
// / 0.5 = 4.
std::optional<RaycastHit> QueryScene::RayEntry(const Entry& e, const Vector3& origin, const Vector3& dir, float maxT,
                                   const QueryFilter& filter) const
{
    RaycastHit hit;
    hit.colliderKind = e.kind;
    switch (e.kind)
    {
    case ColliderKind::Box:
    {
        const Vector3 lo = e.toLocal.MultiplyPoint3x4(origin);
        const Vector3 ld = e.toLocal.MultiplyVector(dir);
        const Vector3 half = e.size * 0.5f;
        const Vector3 mn = e.center - half;
        const Vector3 mx = e.center + half;
        const std::optional<RaySpan> span = ClipRayToBox(lo, ld, mn, mx, maxT);
        if (!span || span->enter <= 0.0)
        {
            return std::nullopt; // a ray starting inside the box does not hit it
        }
        const double t = span->enter;
        // Face entered: the axis whose slab bound equals the entry parameter.
        Vector3 ln;
        double bestGap = 1e300;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (ld[axis] == 0.0f)
            {
                continue;
            }
            // A ray moving in the positive direction enters a slab through its min face, otherwise
            // through its max face; the outward normal is opposite to the movement.
            const double bound = ld[axis] > 0.0f ? mn[axis] : mx[axis];
            const double ta = (bound - lo[axis]) / ld[axis];
            const double gap = std::fabs(ta - t);
            if (gap < bestGap)
            {
                bestGap = gap;
                ln = Vector3::Zero();
                ln[axis] = ld[axis] > 0.0f ? -1.0f : 1.0f;
            }
        }
        hit.distance = static_cast<float>(t);
        // Normals go through the transpose of the inverse matrix, which keeps them perpendicular
        // to the face under non-uniform scale.
        hit.normal = e.toLocal.Transpose().MultiplyVector(ln).Normalized();
        break;
    }
    case ColliderKind::Sphere:
    {
        const Vector3 c = e.toWorld.MultiplyPoint3x4(e.center);
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 with
        // scale (1,3,2) becomes 1.5.
        const double r = static_cast<double>(e.radius) * MaxAbs(e.pose.scale);
        const std::optional<double> t = RaySphere(ToD(origin), ToD(dir), ToD(c), r);
        if (!t || *t > maxT)
        {
            return std::nullopt;
        }
        hit.distance = static_cast<float>(*t);
        hit.normal = (origin + dir * hit.distance - c).Normalized();
        break;
    }
    case ColliderKind::Capsule:
    {
        Vector3 axisLocal;
        axisLocal[e.direction] = 1.0f;
        const Vector3 c = e.toWorld.MultiplyPoint3x4(e.center);
        // Only the rotation is applied, which keeps the axis at unit length; the projections below
        // rely on that, and the scale is already in halfSegment.
        const Vector3 axis = e.pose.rotation * axisLocal;
        const Vector3 p0 = c - axis * e.halfSegment;
        const Vector3 p1 = c + axis * e.halfSegment;
        const double r = e.radius;
        // Inside test: distance from the origin to the segment.
        const D3 o = ToD(origin);
        const D3 d = ToD(dir);
        const D3 a0 = ToD(p0);
        const D3 ax = ToD(axis);
        const D3 m = Sub(o, a0);
        const double len = 2.0 * e.halfSegment;
        const double along = std::clamp(Dot(m, ax), 0.0, len);
        const D3 closest = {a0.x + ax.x * along, a0.y + ax.y * along, a0.z + ax.z * along};
        const D3 off = Sub(o, closest);
        if (Dot(off, off) <= r * r)
        {
            return std::nullopt;
        }
        std::optional<double> best;
        // Cylinder part: solve |(m + d t) - ax ((m + d t) . ax)|^2 = r^2.
        const double md = Dot(m, ax);
        const double dd = Dot(d, ax);
        const D3 mp = {m.x - ax.x * md, m.y - ax.y * md, m.z - ax.z * md};
        const D3 dp = {d.x - ax.x * dd, d.y - ax.y * dd, d.z - ax.z * dd};
        const double qa = Dot(dp, dp);
        // With the ray parallel to the axis qa is close to 0 and the division below would blow up.
        // Such a ray can only enter through a cap.
        if (qa > 1e-12)
        {
            const double qb = Dot(mp, dp);
            const double qc = Dot(mp, mp) - r * r;
            const double disc = qb * qb - qa * qc;
            if (disc >= 0.0)
            {
                // The smaller root is the entry. For r = 0.5, a y axis segment from -1 to 1 and a
                // ray from (-5,0,0) along +x: qa = 1, qb = -5, qc = 24.75, disc = 0.25, t = 4.5,
                // and s = 1 lies within 0..2.
                const double t = (-qb - std::sqrt(disc)) / qa;
                const double s = md + dd * t;
                if (t >= 0.0 && s >= 0.0 && s <= len)
                {
                    best = t;
                }
            }
        }
        // The caps are tested as full spheres. Their inner halves lie within the capsule, so
        // taking the smallest t still yields the outer surface.
        for (const Vector3& cap : {p0, p1})
        {
            const std::optional<double> t = RaySphere(o, d, ToD(cap), r);
            if (t && (!best || *t < *best))
            {
                best = t;
            }
        }
        if (!best || *best > maxT)
        {
            return std::nullopt;
        }
        hit.distance = static_cast<float>(*best);
        const Vector3 p = origin + dir * hit.distance;
        // The normal points from the nearest point of the segment to the hit, which covers both
        // the side and the caps.
        const float s = std::clamp(Vector3::Dot(p - p0, axis), 0.0f, 2.0f * e.halfSegment);
        hit.normal = (p - (p0 + axis * s)).Normalized();
        break;
    }
    case ColliderKind::Mesh:
    {
        if (!e.mesh)
        {
            return std::nullopt;
        }
        const Vector3 lo = e.toLocal.MultiplyPoint3x4(origin);
        const Vector3 ld = e.toLocal.MultiplyVector(dir);
        // The mirrored flag goes along because a mirroring scale reverses which side of a triangle
        // is its front.
        const std::optional<TriangleBvh::Hit> h =
            e.mesh->Raycast(lo, ld, maxT, e.mirrored, filter.hitBackFaces);
        if (!h)
        {
            return std::nullopt;
        }
        hit.distance = h->t;
        hit.triangleIndex = h->triangle;
        hit.barycentricCoordinate = h->barycentric;
        Vector3 n = e.toLocal.Transpose().MultiplyVector(h->normal).Normalized();
        if (!h->frontFace)
        {
            n = -n;
        }
        hit.normal = n;
        break;
    }
    case ColliderKind::Terrain:
    {
        if (!e.field.IsValid())
        {
            return std::nullopt;
        }
        // Terrain ignores rotation and scale, so the shifted ray keeps its direction and the
        // returned distance and normal are used as they are.
        const Vector3 lo = origin - e.pose.position;
        const std::optional<HeightfieldRayHit> h = RaycastHeightfield(e.field, lo, dir, maxT, filter.hitBackFaces);
        if (!h)
        {
            return std::nullopt;
        }
        hit.distance = h->t;
        hit.normal = h->normal;
        hit.triangleIndex = h->triangleIndex;
        hit.barycentricCoordinate = h->barycentric;
        break;
    }
    }
    hit.point = origin + dir * hit.distance;
    return hit;
}

/// Rebuilds the query index: colliders in id order, the mesh and terrain ones, the tree over the static ones
/// and the list of the ones on bodies.

void QueryScene::BuildIndex()
{
    mIndexed.clear();
    mMeshEntries.clear();
    mTerrainEntries.clear();
    mStaticItems.clear();
    mMovingItems.clear();
    mNodes.clear();
    // The map iterates by ascending id, so a smaller index always means a smaller id; sorting
    // candidates by index relies on this.
    for (auto& [id, e] : mEntries)
    {
        const int index = static_cast<int>(mIndexed.size());
        mIndexed.push_back(&e);
        if (e.kind == ColliderKind::Mesh)
        {
            mMeshEntries.push_back(&e);
        }
        else if (e.kind == ColliderKind::Terrain)
        {
            mTerrainEntries.push_back(&e);
        }
        // A box that is not finite cannot be placed in the tree: such a collider is tested on every ray.
        if (e.body == nullptr && IsFinite(e.boundsMin) && IsFinite(e.boundsMax))
        {
            mStaticItems.push_back(index);
        }
        else
        {
            mMovingItems.push_back(index);
        }
    }
    if (!mStaticItems.empty())
    {
        // Splitting n items into non-empty parts makes at most 2n - 1 nodes, so the vector doesn't
        // reallocate during the build.
        mNodes.reserve(2 * mStaticItems.size());
        BuildNode(0, static_cast<int>(mStaticItems.size()));
    }
    mDirty = false;
}

// Builds the subtree over mStaticItems[begin, end) and returns its node index. Nodes are addressed
// by index, not by reference, because the recursive calls append to the same vector.
int QueryScene::BuildNode(int begin, int end)
{
    const int nodeIndex = static_cast<int>(mNodes.size());
    mNodes.emplace_back();
    const float big = std::numeric_limits<float>::max();
    // An inverted box, so that the first collider replaces both corners.
    Vector3 mn(big, big, big);
    Vector3 mx = -mn;
    Vector3 cmin = mn;
    Vector3 cmax = mx;
    std::uint32_t layers = 0;
    for (int i = begin; i < end; ++i)
    {
        const Entry& e = *mIndexed[static_cast<std::size_t>(mStaticItems[static_cast<std::size_t>(i)])];
        mn = Vector3::Min(mn, e.boundsMin);
        mx = Vector3::Max(mx, e.boundsMax);
        const Vector3 centre = (e.boundsMin + e.boundsMax) * 0.5f;
        cmin = Vector3::Min(cmin, centre);
        cmax = Vector3::Max(cmax, centre);
        layers |= LayerBit(e.queryLayer);
    }
    // Far above the rounding of the box test in double (and of the float sums here), relative to the size
    // and the distance from the origin.
    const Vector3 pad = (mx - mn) * 1e-5f + Vector3::One() * (1e-3f + 1e-5f * std::max(MaxAbs(mn), MaxAbs(mx)));
    mNodes[static_cast<std::size_t>(nodeIndex)].min = mn - pad;
    mNodes[static_cast<std::size_t>(nodeIndex)].max = mx + pad;
    mNodes[static_cast<std::size_t>(nodeIndex)].layers = layers;
    const int count = end - begin;
    const Vector3 extent = cmax - cmin;
    // When the centres all coincide no axis separates them, so the group becomes one leaf even if
    // it is larger than LEAF_SIZE.
    if (count <= LEAF_SIZE || (extent.x <= 0.0f && extent.y <= 0.0f && extent.z <= 0.0f))
    {
        mNodes[static_cast<std::size_t>(nodeIndex)].first = begin;
        mNodes[static_cast<std::size_t>(nodeIndex)].count = count;
        return nodeIndex;
    }
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    // Splitting by count leaves both halves non-empty whatever the positions. Five items split
    // into 2 and 3, and the 3 into 1 and 2.
    const int mid = begin + count / 2;
    // Median split; ties by id order so the tree is the same in every run.
    std::nth_element(mStaticItems.begin() + begin, mStaticItems.begin() + mid, mStaticItems.begin() + end,
                     [this, axis](int a, int b)
                     {
                         const Entry& ea = *mIndexed[static_cast<std::size_t>(a)];
                         const Entry& eb = *mIndexed[static_cast<std::size_t>(b)];
                         const float ca = (ea.boundsMin[axis] + ea.boundsMax[axis]) * 0.5f;
                         const float cb = (eb.boundsMin[axis] + eb.boundsMax[axis]) * 0.5f;
                         return ca != cb ? ca < cb : a < b;
                     });
    // The left half must be built first: its root then lands at nodeIndex + 1, where the traversal
    // expects it, and only the right child's index needs storing. With five items the root is 0,
    // its left leaf 1 and its right child 2.
    BuildNode(begin, mid);
    const int right = BuildNode(mid, end);
    mNodes[static_cast<std::size_t>(nodeIndex)].first = right;
    mNodes[static_cast<std::size_t>(nodeIndex)].count = 0;
    return nodeIndex;
}

/// Brings the query copy up to date: a mesh or terrain grid edited since the last sync is rebuilt, and layers
/// changed since then are taken over. Per ray this costs a few counter reads while nothing changed.

void QueryScene::RefreshForQuery()
{
    // Has to run before the lists are walked, since a Sync may have erased entries they still
    // point to.
    if (mDirty)
    {
        BuildIndex();
    }
    bool geometryChanged = false;
    for (const Entry* e : mTerrainEntries)
    {
        if (GeometryVersion(*e) != e->geometryVersion)
        {
            geometryChanged = true;
            break;
        }
    }
    const std::uint64_t meshChanges = Mesh::GlobalChangeCount();
    // The global count spares the walk over mesh entries while no mesh has changed. Terrain grids
    // have no such shared counter here and are compared one by one above.
    if (!geometryChanged && meshChanges != mSeenMeshChanges)
    {
        for (const Entry* e : mMeshEntries)
        {
            if (GeometryVersion(*e) != e->geometryVersion)
            {
                geometryChanged = true;
                break;
            }
        }
    }
    if (geometryChanged)
    {
        mResync();
    }
    // Every mesh collider's copy is now as current as its mesh.
    mSeenMeshChanges = meshChanges;
    if (GameObject::LayerChangeCount() != mSeenLayerChanges)
    {
        mSeenLayerChanges = GameObject::LayerChangeCount();
        for (auto& [id, e] : mEntries)
        {
            const int layer = e.collider->GetLayer();
            if (layer != e.queryLayer)
            {
                e.queryLayer = layer;
                // The layer unions in the tree nodes are out of date now and could cull the
                // collider.
                mDirty = true;
            }
        }
    }
    // A second check, because the resync and the layer pass can both dirty the index after the
    // first build.
    if (mDirty)
    {
        BuildIndex();
    }
}

/// Indices (id order) of the colliders whose layer the filter sees and whose box the ray may cross.

void QueryScene::GatherCandidates(const Vector3& origin, const Vector3& dir, float maxDistance, std::uint32_t layerMask)
{
    mCandidates.clear();
    // These get a layer check but no box test at this point; Collect clips the ray to their
    // current boxes.
    for (const int item : mMovingItems)
    {
        if (LayerAllowed(layerMask, mIndexed[static_cast<std::size_t>(item)]->queryLayer))
        {
            mCandidates.push_back(item);
        }
    }
    if (mNodes.empty())
    {
        return;
    }
    const QueryRay ray(origin, dir, maxDistance);
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const int nodeIndex = stack[--top];
        const Node& node = mNodes[static_cast<std::size_t>(nodeIndex)];
        if ((node.layers & layerMask) == 0u || !ray.Crosses(node.min, node.max))
        {
            continue;
        }
        if (node.count > 0)
        {
            for (int i = node.first; i < node.first + node.count; ++i)
            {
                const int item = mStaticItems[static_cast<std::size_t>(i)];
                // The node's mask is a union, so a leaf that passes may still hold a collider on
                // an unwanted layer.
                if (LayerAllowed(layerMask, mIndexed[static_cast<std::size_t>(item)]->queryLayer))
                {
                    mCandidates.push_back(item);
                }
            }
            continue;
        }
        // A median split over n items is at most log2(n) + 1 deep: 64 slots hold any tree.
        stack[top++] = node.first;
        stack[top++] = nodeIndex + 1;
    }
    // Colliders are tried in id order, exactly as a walk over all of them would.
    std::sort(mCandidates.begin(), mCandidates.end());
}


// Appends to `out` without clearing it. Refreshing comes first because it may rebuild the index
// that the candidate numbers refer to.
void QueryScene::Collect(const Vector3& origin, const Vector3& dir, float maxDistance, const QueryFilter& filter,
             bool nearestOnly, std::vector<RaycastHit>& out)
{
    RefreshForQuery();
    GatherCandidates(origin, dir, maxDistance, filter.layerMask);
    float limit = maxDistance;
    for (const int item : mCandidates)
    {
        const Entry& e = *mIndexed[static_cast<std::size_t>(item)];
        if (e.trigger && !filter.hitTriggers)
        {
            continue;
        }
        // Clips against the shrinking limit, so the cheap box test also drops colliders beyond the
        // nearest hit so far.
        const std::optional<RaySpan> span = ClipRayToBox(origin, dir, e.boundsMin, e.boundsMax, limit);
        if (!span)
        {
            continue;
        }
        std::optional<RaycastHit> hit = RayEntry(e, origin, dir, limit, filter);
        if (!hit)
        {
            continue;
        }
        hit->collider = e.handle;
        hit->colliderId = e.id;
        hit->layer = e.queryLayer;
        out.push_back(*hit);
        if (nearestOnly)
        {
            // A hit at 30 lowers a limit of 100 to 30, and a collider whose box starts at 40 is
            // then skipped. Earlier, farther hits remain in `out`, so the caller still has to pick
            // the smallest distance.
            limit = std::min(limit, hit->distance);
        }
    }
}


std::uint64_t QueryScene::GeometryVersion(const Entry& e)
{
    if (e.kind == ColliderKind::Mesh)
    {
        const Mesh* mesh = e.collider->GetMeshGeometry();
        return mesh != nullptr ? mesh->GetChangeCount() : 0;
    }
    if (e.kind == ColliderKind::Terrain)
    {
        return e.collider->GetHeightfieldVersion();
    }
    // The other kinds have no outside geometry; returning the stored value makes the comparison
    // equal, so they are never seen as edited.
    return e.geometryVersion;
}

} // namespace korveld::engine
