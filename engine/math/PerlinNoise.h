#pragma once

#include <array>
#include <cstdint>

namespace korveld::engine
{

/// Ken Perlin's improved gradient noise (2002) with his reference permutation.
/// The results feed the ground properties of recorded runs, so the arithmetic is frozen: float
/// throughout, in the reference algorithm's order. Values lie roughly in -1..1 and are 0 at every
/// integer lattice point. Non-finite input gives 0.
class PerlinNoise
{
public:
    /// Reference permutation of 0..255 (the table is used twice over, index & 255).
    static const std::array<std::uint8_t, 256> PERMUTATION;

    /// Noise on the z = 0 slice of the 3D field.
    static float Noise(float x, float y);
    /// 3D improved noise.
    static float Noise(float x, float y, float z);
};

} // namespace korveld::engine
