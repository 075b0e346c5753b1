#include "engine/physics/TriangleBvh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Log.h"

namespace korveld::engine
{
namespace
{

constexpr int LEAF_SIZE = 8; // at most 15: a leaf link keeps the count in 4 bits

std::int32_t LeafLink(int first, int count)
{
    return -1 - (first << 4 | count);
}

/// The ray with its per-axis reciprocals, for box tests.
struct RayBox
{
    float ox, oy, oz;
    float ix, iy, iz;
    bool zx, zy, zz;
};

/// Entry parameter of the ray into the box within [0, maxT], or a negative value when it misses.
[[maybe_unused, gnu::always_inline]] inline float SlabEnter(const Vector3& mn, const Vector3& mx, const RayBox& r, float maxT)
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

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Four boxes side by side, one row per bound (16-byte aligned rows).
struct BoxRows
{
    const float* minX;
    const float* minY;
    const float* minZ;
    const float* maxX;
    const float* maxY;
    const float* maxZ;
};

/// Entry parameters of the ray into the four boxes within [0, maxT]; negative where it misses.
void SlabEnter4(const BoxRows& w, const RayBox& r, float maxT, float* enters)
{
#if defined(__SSE2__)
    // The scalar SlabEnter on four boxes at once, lane by lane the same operations in the same order (min / max
    // operands placed so that even NaN lanes pick what std::min / std::max pick), so the answers are identical.
    __m128 enter = _mm_setzero_ps();
    __m128 exit = _mm_set1_ps(maxT);
    __m128 miss = _mm_setzero_ps();
    const auto axis = [&](const float* mnRow, const float* mxRow, float o, float inv, bool flat)
    {
        const __m128 mn = _mm_load_ps(mnRow);
        const __m128 mx = _mm_load_ps(mxRow);
        const __m128 origin = _mm_set1_ps(o);
        if (flat)
        {
            miss = _mm_or_ps(miss, _mm_or_ps(_mm_cmplt_ps(origin, mn), _mm_cmpgt_ps(origin, mx)));
            return;
        }
        const __m128 scale = _mm_set1_ps(inv);
        const __m128 a = _mm_mul_ps(_mm_sub_ps(mn, origin), scale);
        const __m128 b = _mm_mul_ps(_mm_sub_ps(mx, origin), scale);
        enter = _mm_max_ps(_mm_min_ps(b, a), enter);
        exit = _mm_min_ps(_mm_max_ps(b, a), exit);
    };
    axis(w.minX, w.maxX, r.ox, r.ix, r.zx);
    axis(w.minY, w.maxY, r.oy, r.iy, r.zy);
    axis(w.minZ, w.maxZ, r.oz, r.iz, r.zz);
    const __m128 met = _mm_andnot_ps(miss, _mm_cmple_ps(enter, exit));
    _mm_storeu_ps(enters, _mm_or_ps(_mm_and_ps(met, enter), _mm_andnot_ps(met, _mm_set1_ps(-1.0f))));
#else
    for (int k = 0; k < 4; ++k)
    {
        enters[k] =
            SlabEnter(Vector3(w.minX[k], w.minY[k], w.minZ[k]), Vector3(w.maxX[k], w.maxY[k], w.maxZ[k]), r, maxT);
    }
#endif
}

} // namespace

void TriangleBvh::Build(const std::vector<Vector3>& vertices, const std::vector<int>& indices)
{
    mVertices = vertices;
    mIndices.clear();
    mOrder.clear();
    mNodes.clear();
    mWide.clear();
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
        if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        {
            continue; // a corner at infinity or NaN: no ray meets it at a finite distance
        }
        centroids[static_cast<std::size_t>(t)] = (a + b + c) * (1.0f / 3.0f);
        mOrder.push_back(t);
    }
    if (mOrder.empty())
    {
        return;
    }
    if (mOrder.size() > static_cast<std::size_t>(MAX_TRIANGLES))
    {
        Log::Error("mesh collider of " + std::to_string(mOrder.size()) + " triangles exceeds the limit of " +
                   std::to_string(MAX_TRIANGLES) + "; it hits nothing");
        mOrder.clear();
        return;
    }
    mNodes.reserve(mOrder.size() / LEAF_SIZE + 2);
    mNodes.emplace_back(); // pair 0: the root (index 0) and an unused slot, so sibling pairs share a cache line
    BuildNode(0, 0, static_cast<int>(mOrder.size()), centroids);
    mWide.reserve(mNodes.size() / 2 + 1);
    Collapse(0);
    mNodes.clear();
    mNodes.shrink_to_fit();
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
    if (count <= LEAF_SIZE)
    {
        Mut(self).first = begin;
        Mut(self).count = count;
        return;
    }
    const Vector3 extent = cmax - cmin;
    const int mid = begin + count / 2;
    // (All centroids equal: halves in the current order, so a leaf never outgrows its 4-bit count.)
    if (extent.x > 0.0f || extent.y > 0.0f || extent.z > 0.0f)
    {
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        // Median split; ties ordered by triangle index so the tree is the same in every build.
        std::nth_element(mOrder.begin() + begin, mOrder.begin() + mid, mOrder.begin() + end,
                         [&centroids, axis](int a, int b)
                         {
                             const float ca = centroids[static_cast<std::size_t>(a)][axis];
                             const float cb = centroids[static_cast<std::size_t>(b)][axis];
                             return ca != cb ? ca < cb : a < b;
                         });
    }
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

int TriangleBvh::Collapse(int binary)
{
    const int index = static_cast<int>(mWide.size());
    mWide.emplace_back();
    // Children of the wide node: the binary node's grandchildren, or a child itself where it is a leaf.
    int slots[4];
    int slotCount = 0;
    const Node& node = At(binary);
    if (node.count > 0)
    {
        slots[slotCount++] = binary; // a root that is a leaf
    }
    else
    {
        for (int child = node.first; child <= node.first + 1; ++child)
        {
            const Node& c = At(child);
            if (c.count > 0)
            {
                slots[slotCount++] = child;
            }
            else
            {
                slots[slotCount++] = c.first;
                slots[slotCount++] = c.first + 1;
            }
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        WideNode& w = mWide[static_cast<std::size_t>(index)];
        if (k >= slotCount)
        {
            // Unused: a point at the far corner of float space, which no finite ray segment reaches (and were
            // one to, the slot is an empty leaf).
            const float big = std::numeric_limits<float>::max();
            w.minX[k] = w.minY[k] = w.minZ[k] = big;
            w.maxX[k] = w.maxY[k] = w.maxZ[k] = big;
            w.link[k] = LeafLink(0, 0);
            continue;
        }
        const Node& c = At(slots[k]);
        w.minX[k] = c.min.x;
        w.minY[k] = c.min.y;
        w.minZ[k] = c.min.z;
        w.maxX[k] = c.max.x;
        w.maxY[k] = c.max.y;
        w.maxZ[k] = c.max.z;
        w.link[k] = LeafLink(c.first, c.count);
        if (c.count == 0)
        {
            const int sub = Collapse(slots[k]); // may move mWide: index again below
            mWide[static_cast<std::size_t>(index)].link[k] = sub;
        }
    }
    return index;
}

void TriangleBvh::Prefetch(std::int32_t link) const
{
    if (link >= 0)
    {
        const char* p = reinterpret_cast<const char*>(&mWide[static_cast<std::size_t>(link)]);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        return;
    }
    const int code = -1 - link;
    const int first = code >> 4;
    const int count = code & 15;
    if (count == 0)
    {
        return;
    }
    const char* p = reinterpret_cast<const char*>(&mLeafTriangles[static_cast<std::size_t>(first)]);
    const char* end = p + static_cast<std::size_t>(count) * sizeof(LeafTriangle);
    for (; p < end; p += 64)
    {
        __builtin_prefetch(p);
    }
}

std::optional<TriangleBvh::Hit> TriangleBvh::Raycast(const Vector3& origin, const Vector3& direction, float maxT,
                                                     bool mirrored, bool hitBackFaces) const
{
    if (mWide.empty())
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
    // Each wide level pushes at most four entries and the depth is at most (log2(triangles) + 2) / 2, so the
    // stack never holds more than about 3 * 15 + 1 entries. Entries carry their box's entry distance, so an entry
    // popped after a nearer hit was found is skipped without a second box test.
    struct Entry
    {
        std::int32_t link;
        float enter;
    };
    Entry stack[128];
    int top = 0;
    stack[top++] = Entry{0, 0.0f};
    while (top > 0)
    {
        const Entry entry = stack[--top];
        // Strictly beyond the best: a box at exactly the best distance may still hold a lower triangle index.
        if (entry.enter > limit)
        {
            continue;
        }
        if (entry.link < 0)
        {
            const int code = -1 - entry.link;
            const int first = code >> 4;
            const int last = first + (code & 15);
            for (int i = first; i < last; ++i)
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
                // Once a hit is known, the exact test runs to the next float above its distance: a triangle whose
                // distance rounds to the same float must still be seen, so the lower index wins the tie.
                const float exactLimit =
                    best ? std::min(std::nextafter(limit, std::numeric_limits<float>::infinity()), maxT) : limit;
                const std::optional<TriangleRayHit> hit =
                    IntersectRayTriangle(origin, direction, a, b, c, exactLimit, true);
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
        const WideNode& w = mWide[static_cast<std::size_t>(entry.link)];
        float enters[4];
        SlabEnter4(BoxRows{w.minX, w.minY, w.minZ, w.maxX, w.maxY, w.maxZ}, ray, limit, enters);
        // Children met, nearest last so it is popped first; the order only affects speed, never the answer.
        Entry met[4];
        int metCount = 0;
        for (int k = 0; k < 4; ++k)
        {
            const float enter = enters[k];
            if (enter < 0.0f)
            {
                continue;
            }
            int at = metCount++;
            while (at > 0 && met[at - 1].enter < enter)
            {
                met[at] = met[at - 1];
                --at;
            }
            met[at] = Entry{w.link[k], enter};
        }
        for (int k = 0; k < metCount; ++k)
        {
            // Start the loads of what each child reads while the nearer ones are worked on.
            Prefetch(met[k].link);
            stack[top++] = met[k];
        }
    }
    return best;
}

} // namespace korveld::engine
