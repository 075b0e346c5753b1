/*
 * The 3D counterparts of the angle, movement and reflection helpers, plus projection onto a line
 * or plane. ProjectOnPlane is built on Project, and SignedAngle on Angle.
 */
#include "engine/math/Vector3.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

float Vector3::Angle(const Vector3& from, const Vector3& to)
{
    float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denominator < 1e-15f)
    {
        return 0.0f;
    }
    float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis)
{
    // Only the sign of the dot product is used, so the length of axis does not matter.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta)
{
    Vector3 delta = target - current;
    float sqrDistance = delta.SqrMagnitude();
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    float distance = std::sqrt(sqrDistance);
    return current + delta / distance * maxDistanceDelta;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal)
{
    float sqrMagnitude = onNormal.SqrMagnitude();
    if (sqrMagnitude < 1e-15f)
    {
        return Zero();
    }
    // Dividing by the squared length lets onNormal have any length: v (2, 3, 0) on (0, 2, 0) gives
    // 6 / 4 = 1.5, hence (0, 3, 0).
    return onNormal * (Dot(v, onNormal) / sqrMagnitude);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal)
{
    // A near-zero planeNormal projects to zero, so v comes back unchanged.
    return v - Project(v, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal)
{
    // With direction (1, -1, 0) and normal (0, 1, 0) the factor is 2 and the result (1, 1, 0).
    float factor = -2.0f * Dot(normal, direction);
    return normal * factor + direction;
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength)
{
    float sqrMagnitude = v.SqrMagnitude();
    if (sqrMagnitude > maxLength * maxLength)
    {
        return v / std::sqrt(sqrMagnitude) * maxLength;
    }
    return v;
}

} // namespace korveld::engine
