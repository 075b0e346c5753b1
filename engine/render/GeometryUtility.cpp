#include "engine/render/GeometryUtility.h"

namespace korveld::engine
{

Plane Plane::FromNormalAndPoint(const Vector3& inNormal, const Vector3& point)
{
    const Vector3 n = inNormal.Normalized();
    return {n, -Vector3::Dot(n, point)};
}

namespace GeometryUtility
{

std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& m)
{
    // Gribb-Hartmann: each plane is row 3 plus or minus row 0, 1 or 2 of the clip matrix, for an
    // OpenGL clip volume of -w..w on every axis.
    const Vector4 r0 = m.GetRow(0);
    const Vector4 r1 = m.GetRow(1);
    const Vector4 r2 = m.GetRow(2);
    const Vector4 r3 = m.GetRow(3);
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<Plane, 6> planes;
    for (int i = 0; i < 6; ++i)
    {
        const Vector3 n = raw[i].XYZ();
        const float length = n.Magnitude();
        if (length > 0.0f)
        {
            planes[static_cast<std::size_t>(i)] = Plane(n / length, raw[i].w / length);
        }
        else
        {
            planes[static_cast<std::size_t>(i)] = Plane(Vector3::Zero(), raw[i].w);
        }
    }
    return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds)
{
    for (const Plane& plane : planes)
    {
        // The box corner furthest along the normal decides whether any part is inside.
        const Vector3& e = bounds.extents;
        const float reach = e.x * (plane.normal.x < 0.0f ? -plane.normal.x : plane.normal.x) +
                            e.y * (plane.normal.y < 0.0f ? -plane.normal.y : plane.normal.y) +
                            e.z * (plane.normal.z < 0.0f ? -plane.normal.z : plane.normal.z);
        if (plane.GetDistanceToPoint(bounds.center) + reach < 0.0f)
        {
            return false;
        }
    }
    return true;
}

bool TestPlanesPoint(const std::array<Plane, 6>& planes, const Vector3& point)
{
    for (const Plane& plane : planes)
    {
        if (!plane.GetSide(point))
        {
            return false;
        }
    }
    return true;
}

} // namespace GeometryUtility

} // namespace korveld::engine
