/*
 * Measures line distance and finds segment crossings with dot and cross products. Both crossing
 * tests solve a1 + d * t = b1 + e * u, and the segments meet only when t and u both lie in 0 to 1.
 */
#include "game/model/util/Math2d.h"

#include <cmath>

namespace korveld
{

using engine::Vector2;

namespace
{

float Cross(const Vector2& p, const Vector2& q)
{
    return p.x * q.y - p.y * q.x;
}

bool InUnitRange(float value)
{
    // Written so NaN fails.
    return value >= 0.0f && value <= 1.0f;
}

} // namespace

float Math2d::PointLineDistance(const Vector2& l1, const Vector2& l2, const Vector2& p)
{
    // Projects p - l1 onto the line's unit normal: for a line along x from the origin and p = (1,
    // 3), the dot product is -3 and the distance 3.
    return std::fabs(Vector2::Dot(p - l1, NormalVectorOf((l2 - l1).Normalized())));
}

Vector2 Math2d::Intersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2)
{
    const Vector2 d = a2 - a1;
    const Vector2 e = b2 - b1;
    const Vector2 f = a1 - b1;
    const float denominator = Cross(d, e);
    if (denominator == 0.0f)
    {
        return Vector2::Zero(); // parallel or collinear
    }
    // A tiny denominator may make this infinite; InUnitRange then rejects an infinite or NaN t.
    const float r = 1.0f / denominator;
    const float t = Cross(e, f) * r;
    if (!InUnitRange(t))
    {
        return Vector2::Zero();
    }
    const float u = Cross(d, f) * r;
    if (!InUnitRange(u))
    {
        return Vector2::Zero();
    }
    // Segments (0,0)-(2,2) and (0,2)-(2,0) have denominator -8 and t = -4 / -8 = 0.5, giving (1,
    // 1).
    return a1 + d * t;
}

bool Math2d::DoIntersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2)
{
    const Vector2 d = a2 - a1;
    const Vector2 e = b2 - b1;
    if (d == e)
    {
        return false;
    }
    const Vector2 f = a1 - b1;
    const float denominator = Cross(d, e);
    if (denominator == 0.0f)
    {
        return false;
    }
    const float r = 1.0f / denominator;
    const float t = Cross(e, f) * r;
    const float u = Cross(d, f) * r;
    return InUnitRange(u) && InUnitRange(t);
}

} // namespace korveld
