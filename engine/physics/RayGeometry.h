#pragma once

#include <cstdint>
#include <optional>

#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Where a ray meets one triangle: the ray parameter and the barycentric weights of the three corners.
struct TriangleRayHit
{
    /// Ray parameter: the hit lies at origin + direction * t (metres when direction is a unit vector).
    float t = 0.0f;
    /// Weights of corners a, b and c (they sum to 1); point = a * x + b * y + c * z.
    Vector3 barycentric;
    /// True when the ray met the triangle's front face (clockwise seen from the ray's side).
    bool frontFace = true;
};

/// Intersects the ray origin + direction * t, 0 <= t <= maxT, with triangle (a, b, c).
///
/// The test runs in double precision in a fixed order, so the same inputs give the same answer in every build. The
/// front face is the one seen clockwise (the engine's left-handed winding, normal Cross(b - a, c - a)). A back-face
/// hit is reported only when `hitBackFaces` is set. Degenerate triangles and rays parallel to the plane miss.
std::optional<TriangleRayHit> IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                                                   const Vector3& b, const Vector3& c, float maxT, bool hitBackFaces);

/// Unit face normal of triangle (a, b, c) for the clockwise winding: Cross(b - a, c - a) normalised.
Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c);

/// Entry and exit parameters of a ray through an axis-aligned box given by its corners; nothing when it misses the
/// box within 0..maxT. Slab test in double precision.
struct RaySpan
{
    double enter = 0.0;
    double exit = 0.0;
};
std::optional<RaySpan> ClipRayToBox(const Vector3& origin, const Vector3& direction, const Vector3& boxMin,
                                    const Vector3& boxMax, double maxT);

/// Read-only view of a square height grid in its own space: x across 0..size.x, z across 0..size.z, heights
/// normalised 0..1 and scaled by size.y. Sample (x, z) is heights[z * resolution + x].
///
/// Triangle layout, shared by every user of terrain hits: cell (x, z) (0 <= x, z < resolution - 1) holds triangle
/// 2 * (z * (resolution - 1) + x) with corners (x, z), (x, z + 1), (x + 1, z) and triangle 2 * (...) + 1 with corners
/// (x + 1, z), (x, z + 1), (x + 1, z + 1). The diagonal runs from (x + 1, z) to (x, z + 1); both faces point up.
struct HeightfieldView
{
    int resolution = 0;
    Vector3 size;
    const float* heights = nullptr;

    bool IsValid() const { return resolution >= 2 && heights != nullptr && size.x > 0.0f && size.z > 0.0f; }
    /// Height in metres of grid sample (x, z), indices clamped to the grid.
    float SampleHeight(int x, int z) const;
    /// Local position of grid sample (x, z).
    Vector3 SamplePosition(int x, int z) const;
    /// The three corners of a triangle of the layout above, in local space; false for an index out of range.
    bool GetTriangle(int triangleIndex, Vector3& a, Vector3& b, Vector3& c) const;
    /// Number of triangles, 2 * (resolution - 1)^2.
    int TriangleCount() const { return resolution < 2 ? 0 : 2 * (resolution - 1) * (resolution - 1); }
};

/// A hit on a height grid, in its local space.
struct HeightfieldRayHit
{
    float t = 0.0f;
    Vector3 normal;
    int triangleIndex = -1;
    Vector3 barycentric;
};

/// First hit of the ray origin + direction * t (0 <= t <= maxT) on the grid's surface, walking the cells the ray
/// crosses in order. Back faces (seen from below) are hit only when `hitBackFaces` is set.
std::optional<HeightfieldRayHit> RaycastHeightfield(const HeightfieldView& field, const Vector3& origin,
                                                    const Vector3& direction, float maxT, bool hitBackFaces);

/// Height of the triangulated surface above local (x, z), positions clamped onto the grid.
float HeightfieldSurfaceHeight(const HeightfieldView& field, float x, float z);

} // namespace korveld::engine
