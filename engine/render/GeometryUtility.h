#pragma once

#include <array>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Plane through the points p with Dot(normal, p) + distance = 0; the normal side is "inside".
struct Plane
{
    Vector3 normal = Vector3::Up();
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3& planeNormal, float planeDistance) : normal(planeNormal), distance(planeDistance) {}
    /// Plane with the given (not necessarily unit) normal through point; the normal is normalised.
    static Plane FromNormalAndPoint(const Vector3& inNormal, const Vector3& point);

    /// Signed distance of point (positive on the normal side).
    float GetDistanceToPoint(const Vector3& point) const { return Vector3::Dot(normal, point) + distance; }
    /// True when point lies on the normal side (or on the plane).
    bool GetSide(const Vector3& point) const { return GetDistanceToPoint(point) >= 0.0f; }
};

/// Helpers for view volumes.
namespace GeometryUtility
{
/// The six planes of the view volume of a world-to-clip matrix (projection * view), normals pointing
/// inward, in the order left, right, bottom, top, near, far.
std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToClip);
/// True when the box lies at least partly on the inner side of all planes (conservative: a box just
/// outside a corner may still count as inside).
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
/// True when point lies inside (or on) all planes.
bool TestPlanesPoint(const std::array<Plane, 6>& planes, const Vector3& point);
} // namespace GeometryUtility

} // namespace korveld::engine
