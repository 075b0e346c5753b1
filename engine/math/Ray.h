#pragma once

#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Half-line from origin along a unit direction (normalised on construction; a zero direction
/// stays zero). Distances along it are in metres.
struct Ray
{
    Vector3 origin;
    Vector3 direction = Vector3::Forward();

    constexpr Ray() = default;
    Ray(const Vector3& rayOrigin, const Vector3& rayDirection) : origin(rayOrigin), direction(rayDirection.Normalized())
    {
    }

    /// origin + direction * distance.
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace korveld::engine
