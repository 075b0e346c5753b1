/*
 * Derives the border strip of an area by moving its edges inward and joining them again corner by
 * corner. InsetPolygon does the geometry, GetInnerPoly stores its result, and GetBorderPoly cuts
 * one quad out of the strip between outer and inner outline. The remaining functions measure a
 * point set's centre and radius, and distances to an outer edge.
 */
#include "game/world/PolyBorderArea.h"

#include "engine/core/Log.h"

#include <string>

namespace korveld
{

using engine::Vector2;

namespace
{

Vector2 RightNormal(const Vector2& d)
{
    return {d.y, -d.x};
}

} // namespace

const std::vector<Vector2>& PolyBorderArea::GetInnerPoly()
{
    // Rebuilt on every call because Points and Border are public and may have changed. The
    // returned reference shows the new values after the next call.
    mInnerPoly = InsetPolygon(Points, Border, Border);
    return mInnerPoly;
}

std::vector<Vector2> PolyBorderArea::InsetPolygon(const std::vector<Vector2>& points, float width, float lengthen)
{
    const std::size_t n = points.size();
    std::vector<Vector2> inner(n, Vector2::Zero());
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& before = points[(i + n - 1) % n];
        const Vector2& corner = points[i];
        const Vector2& after = points[(i + 1) % n];
        const Vector2 dPrev = (corner - before).Normalized();
        const Vector2 dNext = (after - corner).Normalized();
        // Inward holds for corners whose inside lies right of each edge; the opposite order makes
        // the polygon grow.
        const Vector2 nPrev = RightNormal(dPrev);
        const Vector2 nNext = RightNormal(dNext);
        const Vector2 a1 = before + nPrev * width;
        // For corners (0,0), (0,10), (10,10) and width and lengthen 1, the edges become
        // (1,0)-(1,11) and (-1,9)-(10,9) and cross at (1,9). Where the outline bends into the
        // polygon, the moved edges would stop short of each other without the extra length; a
        // length equal to width closes the gap for turns up to about 90 degrees.
        const Vector2 a2 = corner + nPrev * width + dPrev * lengthen;
        const Vector2 b1 = corner + nNext * width - dNext * lengthen;
        const Vector2 b2 = after + nNext * width;
        if (auto crossing = PolyArea::TryIntersect(a1, a2, b1, b2))
        {
            inner[i] = *crossing;
            continue;
        }
        // The moved edges miss each other (collinear corners, a spike): step inward along the bisector instead of
        // answering the origin. A full reversal has no bisector; the previous edge's normal stands in.
        Vector2 bisector = (nPrev + nNext).Normalized();
        if (bisector == Vector2::Zero())
        {
            bisector = nPrev;
        }
        inner[i] = corner + bisector * width;
    }
    return inner;
}

std::vector<Vector2> PolyBorderArea::GetBorderPoly(int idx)
{
    const int n = static_cast<int>(Points.size());
    if (idx < 0 || idx >= n)
    {
        engine::Log::Error("GetBorderPoly: edge index " + std::to_string(idx) + " outside the polygon's " +
                           std::to_string(n) + " corners");
        return {};
    }
    // Refreshing first gives mInnerPoly one point per corner, which the indexing below relies on.
    GetInnerPoly();
    const int next = (idx + 1) % n;
    // Runs forward along the outer edge and back along the inner one, so the quad is a closed
    // outline. With four corners, idx 3 uses 3, 0, 0, 3.
    return {Points[idx], Points[next], mInnerPoly[next], mInnerPoly[idx]};
}

void PolyBorderArea::GetPolyCenterRadius(const std::vector<Vector2>& points, Vector2& center, float& radius)
{
    center = Vector2::Zero();
    radius = 0.0f;
    if (points.empty())
    {
        return;
    }
    Vector2 sum = Vector2::Zero();
    for (const Vector2& p : points)
    {
        sum += p;
    }
    // This is the mean of the corners, not the box middle from Center(), so closely spaced corners
    // pull it towards them.
    center = sum * (1.0f / static_cast<float>(points.size()));
    for (const Vector2& p : points)
    {
        const float d = (p - center).Magnitude();
        if (d > radius)
        {
            radius = d;
        }
    }
}

float PolyBorderArea::GetSqareDistanceFromBorder(int idx, const Vector2& point) const
{
    const int n = static_cast<int>(Points.size());
    if (idx < 0 || idx >= n)
    {
        engine::Log::Error("GetSqareDistanceFromBorder: edge index " + std::to_string(idx) + " outside the polygon's " +
                           std::to_string(n) + " corners");
        return 0.0f;
    }
    const Vector2& a = Points[idx];
    const Vector2& b = Points[(idx + 1) % n];
    const Vector2 d = b - a;
    const float lengthSqr = d.SqrMagnitude();
    if (lengthSqr <= 0.0f)
    {
        return (point - a).SqrMagnitude();
    }
    // For the edge (0,0)-(10,0) and the point (13,4), t is 1.3, so the distance is taken to the
    // far end: 9 + 16 = 25.
    const float t = Vector2::Dot(point - a, d) / lengthSqr;
    if (t < 0.0f)
    {
        return (point - a).SqrMagnitude();
    }
    if (t > 1.0f)
    {
        return (point - b).SqrMagnitude();
    }
    return (point - (a + d * t)).SqrMagnitude();
}

} // namespace korveld
