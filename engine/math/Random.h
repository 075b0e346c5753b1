#pragma once

#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Seedable pseudo-random generator (xoshiro128**, state expanded from the seed by SplitMix64).
/// An explicit object, never a global: equal seeds give equal sequences on every build.
/// Presentation code only; the simulation never draws random numbers.
class Random
{
public:
    /// Generator seeded with seed.
    explicit Random(std::uint64_t seed = 0);

    /// Restarts the sequence from seed.
    void Seed(std::uint64_t seed);

    /// Next raw 32-bit output.
    std::uint32_t NextUInt();
    /// Uniform float in [0, 1], both ends included (24-bit resolution).
    float Value();
    /// Uniform float in [min, max], both ends included (either order).
    float Range(float min, float max);
    /// Uniform integer in [min, maxExclusive); min when maxExclusive <= min. Unbiased.
    int Range(int min, int maxExclusive);
    /// Uniform point inside (or on) the unit circle.
    Vector2 InsideUnitCircle();
    /// Uniform point inside (or on) the unit sphere.
    Vector3 InsideUnitSphere();
    /// Uniform unit vector.
    Vector3 OnUnitSphere();
    /// Uniformly distributed rotation.
    Quaternion Rotation();

private:
    std::uint32_t mState[4] = {};
};

} // namespace korveld::engine
