/*
 * Angle, movement, reflection and length-limiting helpers for 2D vectors. They compare squared
 * lengths or test for a tiny product first, so near-zero input is not divided by.
 */
#include "engine/math/Vector2.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{

Vector2 Vector2::FromVector3(const Vector3& v)
{
    return {v.x, v.y};
}

float Vector2::Angle(const Vector2& from, const Vector2& to)
{
    float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denominator < 1e-15f)
    {
        return 0.0f;
    }
    // Rounding can push the quotient of parallel vectors just past 1, where acos would return NaN.
    float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(const Vector2& from, const Vector2& to)
{
    return Angle(from, to) * Mathf::Sign(Cross(from, to));
}

Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta)
{
    Vector2 delta = target - current;
    float sqrDistance = delta.SqrMagnitude();
    // Equal points return here, before the division by distance. A negative step skips the reach
    // test and moves away from target.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    float distance = std::sqrt(sqrDistance);
    return current + delta / distance * maxDistanceDelta;
}

Vector2 Vector2::Reflect(const Vector2& direction, const Vector2& normal)
{
    float factor = -2.0f * Dot(normal, direction);
    return normal * factor + direction;
}

Vector2 Vector2::ClampMagnitude(const Vector2& v, float maxLength)
{
    float sqrMagnitude = v.SqrMagnitude();
    // A zero vector never passes this test, so the division below cannot be by zero.
    if (sqrMagnitude > maxLength * maxLength)
    {
        return v / std::sqrt(sqrMagnitude) * maxLength;
    }
    return v;
}

} // namespace korveld::engine
