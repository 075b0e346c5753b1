/*
 * Finds where rays meet single triangles, boxes and height grids, and reads the surface height of
 * a grid. RaycastHeightfield joins the pieces: ClipRayToBox bounds the ray, a walk picks the cells
 * under it, GetTriangle supplies corners and IntersectRayTriangle decides the hit. No state is
 * kept between calls. Ray hits and HeightfieldSurfaceHeight agree only while GetTriangle and the
 * height formula split a cell along the same diagonal.
 */
#include "engine/physics/RayGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korveld::engine
{
namespace
{

struct D3
{
    double x, y, z;
};

D3 ToD(const Vector3& v)
{
    return {v.x, v.y, v.z};
}
D3 Sub(const D3& a, const D3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(const D3& a, const D3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

std::optional<TriangleRayHit> IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                                                   const Vector3& b, const Vector3& c, float maxT, bool hitBackFaces)
{
    // Moeller-Trumbore in double. det = -Dot(direction, faceNormal), so det > 0 means the ray sees the front face.
    const D3 o = ToD(origin);
    const D3 d = ToD(direction);
    const D3 pa = ToD(a);
    const D3 e1 = Sub(ToD(b), pa);
    const D3 e2 = Sub(ToD(c), pa);
    const D3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    // The finite check also drops NaN or overflowing input before the division by det.
    if (det == 0.0 || !std::isfinite(det))
    {
        return std::nullopt;
    }
    const bool front = det > 0.0;
    if (!front && !hitBackFaces)
    {
        return std::nullopt;
    }
    const double inv = 1.0 / det;
    const D3 s = Sub(o, pa);
    // u is the weight of corner b and v that of corner c; each is tested as soon as it is known,
    // so most of the work is skipped on a miss.
    const double u = Dot(s, p) * inv;
    if (u < 0.0 || u > 1.0)
    {
        return std::nullopt;
    }
    const D3 q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    if (v < 0.0 || u + v > 1.0)
    {
        return std::nullopt;
    }
    const double t = Dot(e2, q) * inv;
    // The comparison is in double; since maxT is itself a float, rounding t to float below cannot
    // lift it above maxT.
    if (t < 0.0 || t > static_cast<double>(maxT))
    {
        return std::nullopt;
    }
    TriangleRayHit hit;
    hit.t = static_cast<float>(t);
    hit.barycentric = Vector3(static_cast<float>(1.0 - u - v), static_cast<float>(u), static_cast<float>(v));
    hit.frontFace = front;
    return hit;
}

Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c)
{
    const D3 n = Cross(Sub(ToD(b), ToD(a)), Sub(ToD(c), ToD(a)));
    const double len = std::sqrt(Dot(n, n));
    // Corners on one line or at one point have no normal, so the zero vector comes back and
    // callers must not assume unit length.
    if (len <= 0.0)
    {
        return Vector3::Zero();
    }
    return Vector3(static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len));
}

std::optional<RaySpan> ClipRayToBox(const Vector3& origin, const Vector3& direction, const Vector3& boxMin,
                                    const Vector3& boxMax, double maxT)
{
    // Starting at 0 makes an origin inside the box enter at 0, and a box behind the ray ends with
    // exit below enter.
    double enter = 0.0;
    double exit = maxT;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double o = origin[axis];
        const double d = direction[axis];
        const double lo = boxMin[axis];
        const double hi = boxMax[axis];
        // A ray parallel to this slab is either inside it for its whole length or never; dividing
        // would give 0/0 for an origin on a face.
        if (d == 0.0)
        {
            if (o < lo || o > hi)
            {
                return std::nullopt;
            }
            continue;
        }
        double t0 = (lo - o) / d;
        double t1 = (hi - o) / d;
        // A negative direction meets the high face first: o = 5, d = -1 and a slab of 0..2 give t0
        // = 5, t1 = 3, swapped to 3..5.
        if (t0 > t1)
        {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit)
        {
            return std::nullopt;
        }
    }
    return RaySpan{enter, exit};
}

float HeightfieldView::SampleHeight(int x, int z) const
{
    // Needs a resolution of at least 1 and non-null heights, which are not checked here.
    x = std::clamp(x, 0, resolution - 1);
    z = std::clamp(z, 0, resolution - 1);
    return heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution) + static_cast<std::size_t>(x)] *
           size.y;
}

Vector3 HeightfieldView::SamplePosition(int x, int z) const
{
    const float cells = static_cast<float>(resolution - 1);
    return Vector3(static_cast<float>(x) * size.x / cells, SampleHeight(x, z), static_cast<float>(z) * size.z / cells);
}

bool HeightfieldView::GetTriangle(int triangleIndex, Vector3& a, Vector3& b, Vector3& c) const
{
    if (!IsValid() || triangleIndex < 0 || triangleIndex >= TriangleCount())
    {
        return false;
    }
    const int cells = resolution - 1;
    // Two triangles share a cell, the even index being the first. With resolution 5 there are 4
    // cells per row, so triangle 13 is in cell 6, at x = 2, z = 1, and is its second triangle.
    const int cell = triangleIndex / 2;
    const int x = cell % cells;
    const int z = cell / cells;
    if ((triangleIndex & 1) == 0)
    {
        a = SamplePosition(x, z);
        b = SamplePosition(x, z + 1);
        c = SamplePosition(x + 1, z);
    }
    else
    {
        a = SamplePosition(x + 1, z);
        b = SamplePosition(x, z + 1);
        c = SamplePosition(x + 1, z + 1);
    }
    return true;
}

std::optional<HeightfieldRayHit> RaycastHeightfield(const HeightfieldView& field, const Vector3& origin,
                                                    const Vector3& direction, float maxT, bool hitBackFaces)
{
    if (!field.IsValid())
    {
        return std::nullopt;
    }
    // Heights are 0..1 of size.y; pad the box a little so rays grazing the top or bottom still enter it.
    const float pad = 1e-3f + std::fabs(field.size.y) * 1e-6f;
    // The min and max keep the box the right way round when size.y is negative.
    const Vector3 boxMin(0.0f, std::min(0.0f, field.size.y) - pad, 0.0f);
    const Vector3 boxMax(field.size.x, std::max(0.0f, field.size.y) + pad, field.size.z);
    const std::optional<RaySpan> span = ClipRayToBox(origin, direction, boxMin, boxMax, maxT);
    if (!span)
    {
        return std::nullopt;
    }

    const int cells = field.resolution - 1;
    const double dx = static_cast<double>(field.size.x) / cells;
    const double dz = static_cast<double>(field.size.z) / cells;
    const double ox = origin.x;
    const double oy = origin.y;
    const double oz = origin.z;
    const double rx = direction.x;
    const double ry = direction.y;
    const double rz = direction.z;

    const double startX = ox + rx * span->enter;
    const double startZ = oz + rz * span->enter;
    // An entry point on the far edge floors to one cell too many: with 4 cells of width 10, startX
    // = 40 gives 4, clamped to 3.
    int ix = std::clamp(static_cast<int>(std::floor(startX / dx)), 0, cells - 1);
    int iz = std::clamp(static_cast<int>(std::floor(startZ / dz)), 0, cells - 1);

    constexpr double INF = std::numeric_limits<double>::infinity();
    const int stepX = rx > 0.0 ? 1 : (rx < 0.0 ? -1 : 0);
    const int stepZ = rz > 0.0 ? 1 : (rz < 0.0 ? -1 : 0);
    const double tDeltaX = stepX != 0 ? dx / std::fabs(rx) : INF;
    const double tDeltaZ = stepZ != 0 ? dz / std::fabs(rz) : INF;
    // tMaxX and tMaxZ hold the ray parameter of the next grid line on each axis, tDelta the gap
    // between lines. With dx = 10, ox = 5, rx = 2 and ix = 0, tMaxX is 2.5 and tDeltaX is 5, so
    // lines follow at 2.5 and 7.5. An axis without motion gets infinity and is never stepped.
    double tMaxX = stepX != 0 ? ((ix + (stepX > 0 ? 1 : 0)) * dx - ox) / rx : INF;
    double tMaxZ = stepZ != 0 ? ((iz + (stepZ > 0 ? 1 : 0)) * dz - oz) / rz : INF;
    double cellEnter = span->enter;

    // A straight walk visits at most 2 * cells - 1 cells (7 for resolution 5, where the guard
    // allows 14), so the bound only ends a walk that fails to advance.
    for (int guard = 0; guard < 2 * field.resolution + 4; ++guard)
    {
        const double cellExit = std::min(std::min(tMaxX, tMaxZ), span->exit);
        // Skip cells whose corner heights the ray passes entirely above or below (ix, iz are inside the grid).
        const float* row = field.heights + static_cast<std::size_t>(iz) * static_cast<std::size_t>(field.resolution) +
                           static_cast<std::size_t>(ix);
        const float* next = row + field.resolution;
        const float h00 = row[0] * field.size.y;
        const float h10 = row[1] * field.size.y;
        const float h01 = next[0] * field.size.y;
        const float h11 = next[1] * field.size.y;
        const double cellMax = std::max(std::max(h00, h10), std::max(h01, h11)) + pad;
        const double cellMin = std::min(std::min(h00, h10), std::min(h01, h11)) - pad;
        // Height is linear in t, so the two ends of the stretch inside the cell bound the ray's
        // height there.
        const double y0 = oy + ry * cellEnter;
        const double y1 = oy + ry * cellExit;
        if (std::min(y0, y1) <= cellMax && std::max(y0, y1) >= cellMin)
        {
            std::optional<HeightfieldRayHit> best;
            const int first = 2 * (iz * cells + ix);
            for (int k = 0; k < 2; ++k)
            {
                Vector3 a, b, c;
                field.GetTriangle(first + k, a, b, c);
                // Tested up to maxT rather than cellExit, so a hit that rounding places just past
                // the cell border is not lost.
                const std::optional<TriangleRayHit> hit =
                    IntersectRayTriangle(origin, direction, a, b, c, maxT, hitBackFaces);
                // The strict comparison keeps the lower triangle index when both triangles report
                // the same t, as on their shared diagonal.
                if (hit && (!best || hit->t < best->t))
                {
                    HeightfieldRayHit h;
                    h.t = hit->t;
                    h.triangleIndex = first + k;
                    h.barycentric = hit->barycentric;
                    const Vector3 n = TriangleNormal(a, b, c);
                    // A back-face hit flips the normal, so it points to the side the ray came
                    // from.
                    h.normal = hit->frontFace ? n : -n;
                    best = h;
                }
            }
            // Cells are visited in ray order, so the first cell with a hit ends the search.
            if (best)
            {
                return best;
            }
        }
        if (cellExit >= span->exit)
        {
            break;
        }
        // On a tie, where the ray passes through a grid corner, z steps first; x follows on the
        // next round after a cell of zero length.
        if (tMaxX < tMaxZ)
        {
            ix += stepX;
            cellEnter = tMaxX;
            tMaxX += tDeltaX;
        }
        else
        {
            iz += stepZ;
            cellEnter = tMaxZ;
            tMaxZ += tDeltaZ;
        }
        if (ix < 0 || ix >= cells || iz < 0 || iz >= cells)
        {
            break;
        }
    }
    return std::nullopt;
}

float HeightfieldSurfaceHeight(const HeightfieldView& field, float x, float z)
{
    if (!field.IsValid())
    {
        return 0.0f;
    }
    const int cells = field.resolution - 1;
    const float gx = std::clamp(x, 0.0f, field.size.x) / field.size.x * static_cast<float>(cells);
    const float gz = std::clamp(z, 0.0f, field.size.z) / field.size.z * static_cast<float>(cells);
    // Clamping to the last cell keeps ix + 1 on the grid: with size.x = 40 and 4 cells, x = 25
    // gives ix = 2, fx = 0.5, and x = 40 gives ix = 3, fx = 1.
    const int ix = std::min(static_cast<int>(gx), cells - 1);
    const int iz = std::min(static_cast<int>(gz), cells - 1);
    const float fx = gx - static_cast<float>(ix);
    const float fz = gz - static_cast<float>(iz);
    const float h00 = field.SampleHeight(ix, iz);
    const float h10 = field.SampleHeight(ix + 1, iz);
    const float h01 = field.SampleHeight(ix, iz + 1);
    const float h11 = field.SampleHeight(ix + 1, iz + 1);
    // Picks the triangle on this side of the diagonal fx + fz = 1. On the diagonal both formulas
    // give h10 * fx + h01 * fz, so the surface has no step there.
    if (fx + fz <= 1.0f)
    {
        return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    }
    // Measured back from the far corner: h11 = 8, h01 = 4, h10 = 2 at fx = 0.75, fz = 0.5 gives 8
    // - 1 - 3 = 4.
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

} // namespace korveld::engine
