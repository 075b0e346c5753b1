#pragma once

#include <optional>

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Axis-aligned box given by its centre and half-size (extents), in metres. Faces count as inside.
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    /// Box around boxCenter with full edge lengths size.
    constexpr Bounds(const Vector3& boxCenter, const Vector3& size) : center(boxCenter), extents(size * 0.5f) {}
    /// Box spanning min..max (per axis; min must not exceed max).
    static Bounds FromMinMax(const Vector3& min, const Vector3& max);

    /// Full edge lengths (2 * extents).
    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    void SetSize(const Vector3& size) { extents = size * 0.5f; }
    void SetMinMax(const Vector3& min, const Vector3& max);

    /// True when point lies inside or on the box.
    bool Contains(const Vector3& point) const;
    /// Grows the box just enough to hold point.
    void Encapsulate(const Vector3& point);
    /// Grows the box just enough to hold other.
    void Encapsulate(const Bounds& other);
    /// Adds amount to the size along every axis (extents grow by amount / 2).
    void Expand(float amount);
    /// Adds amount to the size, per axis.
    void Expand(const Vector3& amount);
    /// True when the boxes overlap or touch.
    bool Intersects(const Bounds& other) const;
    /// Squared distance from point to the box; 0 inside.
    float SqrDistance(const Vector3& point) const;
    /// Point of the box nearest to point; point itself when inside.
    Vector3 ClosestPoint(const Vector3& point) const;
    /// Distance along the ray to where it enters the box, 0 when its origin is inside, nothing when
    /// it misses (or only passes behind its origin).
    std::optional<float> IntersectRay(const Ray& ray) const;

    /// Approximate equality of centre and extents (vector rule).
    constexpr bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
    constexpr bool operator!=(const Bounds& o) const { return !(*this == o); }
};

} // namespace korveld::engine
