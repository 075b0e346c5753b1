/*
 * Holds the 2D geometry behind ground areas: a lazily computed bounding box for quick rejection,
 * and static polygon, segment and nearest-point tests that work on plain corner lists. The
 * instance tests go through EnsureBounds first, while the static ones need no component. Corner
 * order matters to the convex test, whereas the crossing test ignores it and ClosestPointInPoly
 * corrects for it.
 */
#include "game/world/PolyArea.h"

#include <cstddef>
#include <limits>

namespace korveld
{

using engine::Vector2;

namespace
{

/// Right-hand normal (e.y, -e.x) of a 2D direction.
Vector2 RightNormal(const Vector2& e)
{
    return {e.y, -e.x};
}

/// +1 for v >= 0 (zero included), -1 otherwise.
int SignOf(float v)
{
    return v >= 0.0f ? 1 : -1;
}

} // namespace

void PolyArea::CalculateBounds()
{
    if (!Points.empty())
    {
        // Starting from a real corner keeps the origin out of the box when the polygon lies far
        // from it.
        Vector2 lo = Points[0];
        Vector2 hi = Points[0];
        for (const Vector2& p : Points)
        {
            lo = Vector2::Min(lo, p);
            hi = Vector2::Max(hi, p);
        }
        mBoundMin = lo;
        mBoundMax = hi;
    }
    mCenter = (mBoundMin + mBoundMax) / 2.0f;
    mRadius = (mCenter - mBoundMax).Magnitude();
}

void PolyArea::EnsureBounds()
{
    // Equality in one axis is enough to trigger the work, so a polygon with no width or height is
    // recomputed on each call. Later edits to Points go unnoticed once the box has an area; call
    // CalculateBounds after changing corners.
    if (mBoundMin.x == mBoundMax.x || mBoundMin.y == mBoundMax.y)
    {
        CalculateBounds();
    }
}

bool PolyArea::IsInBounds(const Vector2& point, float border)
{
    EnsureBounds();
    return point.x + border >= mBoundMin.x && point.y + border >= mBoundMin.y && point.x <= mBoundMax.x + border &&
           point.y <= mBoundMax.y + border;
}

bool PolyArea::IsPointInBounds(const Vector2& point)
{
    EnsureBounds();
    return mBoundMin.x < point.x && point.x < mBoundMax.x && mBoundMin.y < point.y && point.y < mBoundMax.y;
}

bool PolyArea::IsPointInPoly(const Vector2& point)
{
    // The crossing test does not read the box; this call just leaves it computed for later
    // readers.
    EnsureBounds();
    return IsPointInPolyConcave(Points, point);
}

bool PolyArea::IsAnyPointInPoly(const std::vector<Vector2>& points)
{
    EnsureBounds();
    for (const Vector2& p : points)
    {
        // The box comparison comes first because it is cheap and spares distant points the walk
        // over all edges.
        if (IsPointInBounds(p) && IsPointInPolyConcave(Points, p))
        {
            return true;
        }
    }
    return false;
}

bool PolyArea::IsPointInPolyConcave(const std::vector<Vector2>& polygon, const Vector2& q)
{
    // Counts the edges crossed to the left of q; an odd count means inside. For the square (0,0),
    // (0,2), (2,2), (2,0) and q = (1,1), the edge at x = 0 toggles the flag and the one at x = 2
    // does not, giving true. An empty polygon gives false.
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % n];
        // The division only runs when the two corners lie on different sides of q.y, so b.y != a.y there.
        if (SignOf(a.y - q.y) != SignOf(b.y - q.y) && q.x > a.x + (b.x - a.x) * (q.y - a.y) / (b.y - a.y))
        {
            inside = !inside;
        }
    }
    return inside;
}

bool PolyArea::IsPointInPolyConvex(const std::vector<Vector2>& polygon, const Vector2& q)
{
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& a = polygon[i];
        const Vector2 e = polygon[(i + 1) % n] - a;
        // The dot product is negative when q lies left of the edge, and one such edge settles the
        // answer. Unlike the crossing test, an empty polygon gives true here.
        if (Vector2::Dot(q - a, RightNormal(e)) < 0.0f)
        {
            return false;
        }
    }
    return true;
}

bool PolyArea::IsClockwise(const std::vector<Vector2>& polygon)
{
    float sum = 0.0f;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % n];
        // Each term is twice the signed area of a triangle with the origin. The corners (0,0),
        // (2,0), (2,2), (0,2) sum to 8 and give true; the reverse order sums to -8 and gives
        // false.
        sum += a.x * b.y - a.y * b.x;
    }
    return sum > 0.0f;
}

std::optional<Vector2> PolyArea::TryIntersect(const Vector2& a1, const Vector2& a2, const Vector2& b1,
                                              const Vector2& b2)
{
    const Vector2 d1 = a2 - a1;
    const Vector2 d2 = b2 - b1;
    const Vector2 d3 = a1 - b1;
    const float denominator = d1.x * d2.y - d1.y * d2.x;
    // Parallel or collinear segments (and degenerate ones) have no single crossing.
    if (denominator == 0.0f)
    {
        return std::nullopt;
    }
    const float k = 1.0f / denominator;
    // t is the position along a1-a2 and u the one along b1-b2. For (0,0)-(4,0) and (1,-1)-(1,1)
    // the denominator is 8, t is 0.25 and u is 0.5, so the crossing is (1,0).
    const float t = (d2.x * d3.y - d2.y * d3.x) * k;
    if (t >= 0.0f && t <= 1.0f)
    {
        const float u = (d1.x * d3.y - d1.y * d3.x) * k;
        if (u >= 0.0f && u <= 1.0f)
        {
            return a1 + d1 * t;
        }
    }
    return std::nullopt;
}

Vector2 PolyArea::Intersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2)
{
    return TryIntersect(a1, a2, b1, b2).value_or(Vector2::Zero());
}

Vector2 PolyArea::ClosestPointOnLine(const Vector2& p1, const Vector2& p2, const Vector2& q)
{
    if (p1 == p2)
    {
        return p1;
    }
    const Vector2 d = p2 - p1;
    // The early return above keeps this division away from a zero length. Clamping t to 0..1 holds
    // the answer on the segment instead of the endless line.
    const float t = Vector2::Dot(q - p1, d) / d.SqrMagnitude();
    return p1 + d * (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
}

Vector2 PolyArea::ClosestPointInPoly(const std::vector<Vector2>& polygon, const Vector2& p, float border)
{
    if (polygon.empty() || IsPointInPolyConcave(polygon, p))
    {
        return p;
    }
    // The right-hand normal points out of the polygon when IsClockwise is true and into it
    // otherwise; s turns the step below inward in both cases.
    const float s = IsClockwise(polygon) ? 1.0f : -1.0f;
    const std::size_t n = polygon.size();
    Vector2 result = polygon[0];
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& ci = polygon[i];
        const Vector2& cj = polygon[(i + 1) % n];
        const Vector2 c = ClosestPointOnLine(ci, cj, p);
        const float d = (c - p).SqrMagnitude();
        // At a corner both adjoining edges reach the same point. The strict comparison keeps the
        // first, and either branch below blends the same two normals.
        if (d < best)
        {
            best = d;
            Vector2 normal = RightNormal((cj - ci).Normalized());
            if ((c - ci).SqrMagnitude() < 0.01f)
            {
                const Vector2& before = polygon[(i + n - 1) % n];
                normal = (normal + RightNormal((ci - before).Normalized())).Normalized();
            }
            else if ((c - cj).SqrMagnitude() < 0.01f)
            {
                const Vector2& after = polygon[(i + 2) % n];
                normal = (normal + RightNormal((after - cj).Normalized())).Normalized();
            }
            // For the square (0,0), (2,0), (2,2), (0,2), p = (1,-3) and border 0.5, the nearest
            // point is (1,0) with normal (0,-1), so the result is (1,0.5).
            result = c - normal * border * s;
        }
    }
    return result;
}

} // namespace korveld
