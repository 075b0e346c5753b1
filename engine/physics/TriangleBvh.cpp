#include "engine/physics/TriangleBvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korveld::engine
{
namespace
{

constexpr int LEAF_SIZE = 8;

/// The ray with its per-axis reciprocals, for box tests.
struct RayBox
{
    float ox, oy, oz;
    float ix, iy, iz;
    bool zx, zy, zz;
};

/// Entry parameter of the ray into the box within [0, maxT], or a negative value when it misses.
[[gnu::always_inline]] inline float SlabEnter(const Vector3& mn, const Vector3& mx, const RayBox& r, float maxT)
{
    float enter = 0.0f;
    float exit = maxT;
    if (r.zx)
    {
        if (r.ox < mn.x || r.ox > mx.x)
        {
            return -1.0f;
        }
    }
    else
    {
        const float a = (mn.x - r.ox) * r.ix;
        const float b = (mx.x - r.ox) * r.ix;
        enter = std::max(enter, std::min(a, b));
        exit = std::min(exit, std::max(a, b));
    }
    if (r.zy)
    {
        if (r.oy < mn.y || r.oy > mx.y)
        {
            return -1.0f;
        }
    }
    else
    {
        const float a = (mn.y - r.oy) * r.iy;
        const float b = (mx.y - r.oy) * r.iy;
        enter = std::max(enter, std::min(a, b));
        exit = std::min(exit, std::max(a, b));
    }
    if (r.zz)
    {
        if (r.oz < mn.z || r.oz > mx.z)
        {
            return -1.0f;
        }
    }
    else
    {
        const float a = (mn.z - r.oz) * r.iz;
        const float b = (mx.z - r.oz) * r.iz;
        enter = std::max(enter, std::min(a, b));
        exit = std::min(exit, std::max(a, b));
    }
    return enter <= exit ? enter : -1.0f;
}

/// Cheap float pre-test: false only when the ray clearly misses the triangle (by a margin far above float
/// rounding), so the exact double test decides every close call.
[[gnu::always_inline]] inline bool MayHit(const Vector3& o, const Vector3& d, const Vector3& a, const Vector3& b,
                                          const Vector3& c, float maxT)
{
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = Vector3::Cross(d, e2);
    const float det = Vector3::Dot(e1, p);
    const float scale = e1.SqrMagnitude() * e2.SqrMagnitude();
    // Nearly parallel or tiny triangles: leave them to the exact test.
    if (det * det <= 1e-6f * scale)
    {
        return true;
    }
    const float inv = 1.0f / det;
    const Vector3 s = o - a;
    const float u = Vector3::Dot(s, p) * inv;
    constexpr float MARGIN = 1e-3f;
    if (u < -MARGIN || u > 1.0f + MARGIN)
    {
        return false;
    }
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(d, q) * inv;
    if (v < -MARGIN || u + v > 1.0f + MARGIN)
    {
        return false;
    }
    const float t = Vector3::Dot(e2, q) * inv;
    const float tMargin = MARGIN * (1.0f + std::fabs(t));
    return t >= -tMargin && t <= maxT + tMargin;
}

float MaxAbs(const Vector3& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

} // namespace

void TriangleBvh::Build(const std::vector<Vector3>& vertices, const std::vector<int>& indices)
{
    mVertices = vertices;
    mIndices.clear();
    mOrder.clear();
    mNodes.clear();
    mLeafTriangles.clear();
    const int vertexCount = static_cast<int>(vertices.size());
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        mIndices.push_back(indices[i]);
        mIndices.push_back(indices[i + 1]);
        mIndices.push_back(indices[i + 2]);
    }
    std::vector<Vector3> centroids(mIndices.size() / 3);
    for (int t = 0; t < static_cast<int>(centroids.size()); ++t)
    {
        const int* idx = &mIndices[static_cast<std::size_t>(t) * 3];
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
            idx[2] >= vertexCount)
        {
            continue; // never a candidate
        }
        const Vector3& a = mVertices[static_cast<std::size_t>(idx[0])];
        const Vector3& b = mVertices[static_cast<std::size_t>(idx[1])];
        const Vector3& c = mVertices[static_cast<std::size_t>(idx[2])];
        centroids[static_cast<std::size_t>(t)] = (a + b + c) * (1.0f / 3.0f);
        mOrder.push_back(t);
    }
    if (mOrder.empty())
    {
        return;
    }
    mNodes.reserve(mOrder.size() / LEAF_SIZE + 2);
    mNodes.emplace_back(); // pair 0: the root (index 0) and an unused slot, so sibling pairs share a cache line
    BuildNode(0, 0, static_cast<int>(mOrder.size()), centroids);
    // Triangles copied in leaf order, so a leaf's triangles sit side by side in memory.
    mLeafTriangles.resize(mOrder.size());
    for (std::size_t i = 0; i < mOrder.size(); ++i)
    {
        LeafTriangle& leaf = mLeafTriangles[i];
        GetTriangle(mOrder[i], leaf.a, leaf.b, leaf.c);
        leaf.index = mOrder[i];
    }
}

void TriangleBvh::BuildNode(int self, int begin, int end, const std::vector<Vector3>& centroids)
{
    Vector3 mn(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector3 mx = -mn;
    Vector3 cmin = mn;
    Vector3 cmax = mx;
    for (int i = begin; i < end; ++i)
    {
        const int t = mOrder[static_cast<std::size_t>(i)];
        for (int k = 0; k < 3; ++k)
        {
            const Vector3& v = mVertices[static_cast<std::size_t>(mIndices[static_cast<std::size_t>(t) * 3 + k])];
            mn = Vector3::Min(mn, v);
            mx = Vector3::Max(mx, v);
        }
        cmin = Vector3::Min(cmin, centroids[static_cast<std::size_t>(t)]);
        cmax = Vector3::Max(cmax, centroids[static_cast<std::size_t>(t)]);
    }
    // Pad so that a float box test can never reject a ray the double triangle test would accept.
    const Vector3 pad = (mx - mn) * 1e-5f + Vector3::One() * (1e-5f + 1e-6f * std::max(MaxAbs(mn), MaxAbs(mx)));
    Mut(self).min = mn - pad;
    Mut(self).max = mx + pad;

    const int count = end - begin;
    const Vector3 extent = cmax - cmin;
    if (count <= LEAF_SIZE || (extent.x <= 0.0f && extent.y <= 0.0f && extent.z <= 0.0f))
    {
        Mut(self).first = begin;
        Mut(self).count = count;
        return;
    }
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const int mid = begin + count / 2;
    // Median split; ties ordered by triangle index so the tree is the same in every build.
    std::nth_element(mOrder.begin() + begin, mOrder.begin() + mid, mOrder.begin() + end,
                     [&centroids, axis](int a, int b)
                     {
                         const float ca = centroids[static_cast<std::size_t>(a)][axis];
                         const float cb = centroids[static_cast<std::size_t>(b)][axis];
                         return ca != cb ? ca < cb : a < b;
                     });
    const int left = 2 * static_cast<int>(mNodes.size());
    mNodes.emplace_back();
    Mut(self).first = left;
    Mut(self).count = 0;
    // Children are built depth first; the right child's slot was reserved next to the left one.
    BuildNode(left, begin, mid, centroids);
    BuildNode(left + 1, mid, end, centroids);
}

void TriangleBvh::GetTriangle(int index, Vector3& a, Vector3& b, Vector3& c) const
{
    const std::size_t base = static_cast<std::size_t>(index) * 3;
    a = mVertices[static_cast<std::size_t>(mIndices[base])];
    b = mVertices[static_cast<std::size_t>(mIndices[base + 1])];
    c = mVertices[static_cast<std::size_t>(mIndices[base + 2])];
}

std::optional<TriangleBvh::Hit> TriangleBvh::Raycast(const Vector3& origin, const Vector3& direction, float maxT,
                                                     bool mirrored, bool hitBackFaces) const
{
    if (mNodes.empty())
    {
        return std::nullopt;
    }
    RayBox ray;
    ray.ox = origin.x;
    ray.oy = origin.y;
    ray.oz = origin.z;
    ray.zx = direction.x == 0.0f;
    ray.zy = direction.y == 0.0f;
    ray.zz = direction.z == 0.0f;
    ray.ix = ray.zx ? 0.0f : 1.0f / direction.x;
    ray.iy = ray.zy ? 0.0f : 1.0f / direction.y;
    ray.iz = ray.zz ? 0.0f : 1.0f / direction.z;
    std::optional<Hit> best;
    float limit = maxT;
    // Depth is at most log2(triangles) + 1 and each level pushes at most two nodes. Entries carry the node's
    // entry distance, so a node popped after a nearer hit was found is skipped without a second box test.
    struct Entry
    {
        int node;
        float enter;
    };
    Entry stack[128];
    int top = 0;
    const float rootEnter = SlabEnter(At(0).min, At(0).max, ray, limit);
    if (rootEnter < 0.0f)
    {
        return std::nullopt;
    }
    stack[top++] = Entry{0, rootEnter};
    while (top > 0)
    {
        const Entry entry = stack[--top];
        // Strictly beyond the best: a node at exactly the best distance may still hold a lower triangle index.
        if (entry.enter > limit)
        {
            continue;
        }
        const Node& node = At(entry.node);
        if (node.count > 0)
        {
            for (int i = node.first; i < node.first + node.count; ++i)
            {
                const LeafTriangle& leaf = mLeafTriangles[static_cast<std::size_t>(i)];
                const int t = leaf.index;
                const Vector3& a = leaf.a;
                const Vector3& b = leaf.b;
                const Vector3& c = leaf.c;
                if (!MayHit(origin, direction, a, b, c, limit))
                {
                    continue;
                }
                const std::optional<TriangleRayHit> hit = IntersectRayTriangle(origin, direction, a, b, c, limit, true);
                if (!hit)
                {
                    continue;
                }
                const bool front = mirrored ? !hit->frontFace : hit->frontFace;
                if (!front && !hitBackFaces)
                {
                    continue;
                }
                if (!best || hit->t < best->t || (hit->t == best->t && t < best->triangle))
                {
                    best = Hit{hit->t, t, hit->barycentric, hit->frontFace, TriangleNormal(a, b, c)};
                    limit = hit->t;
                }
            }
            continue;
        }
        // Visit the nearer child first (pushed last); the order only affects speed, never the answer.
        const int left = node.first;
        const NodePair& pair = mNodes[static_cast<std::size_t>(left >> 1)];
        const float el = SlabEnter(pair.node[0].min, pair.node[0].max, ray, limit);
        const float er = SlabEnter(pair.node[1].min, pair.node[1].max, ray, limit);
        if (el >= 0.0f && er >= 0.0f)
        {
            if (el <= er)
            {
                stack[top++] = Entry{left + 1, er};
                stack[top++] = Entry{left, el};
            }
            else
            {
                stack[top++] = Entry{left, el};
                stack[top++] = Entry{left + 1, er};
            }
        }
        else if (el >= 0.0f)
        {
            stack[top++] = Entry{left, el};
        }
        else if (er >= 0.0f)
        {
            stack[top++] = Entry{left + 1, er};
        }
    }
    return best;
}

} // namespace korveld::engine
