/*
 * Checks the gradient noise in three ways: against a double precision reference built here from
 * the same permutation table, against frozen bit patterns, and by its general properties. The
 * reference catches structural mistakes but allows 2e-6 of difference; the frozen bits catch any
 * change in the float result. The remaining tests cover the table, the link between the 2D and 3D
 * forms, zeros at whole coordinates, the value range, and coordinates that are huge or not finite.
 */
#include "engine/math/PerlinNoise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Straight transcription of the published reference algorithm, in double precision, as an
// independent check of the float implementation's structure.
double RefFade(double t)
{
    // The curve runs from 0 to 1 with zero slope at both ends, so neighbouring cells join
    // smoothly. At t = 0.5 it gives 0.125 * (0.5 * -12 + 10) = 0.5.
    return t * t * t * (t * (t * 6 - 15) + 10);
}
double RefLerp(double t, double a, double b)
{
    // The factor comes first here, whereas Mathf::Lerp takes it last.
    return a + t * (b - a);
}
double RefGrad(int hash, double x, double y, double z)
{
    // The low four bits choose two of the three offsets and their signs. For h = 5, u is x and v
    // is z; bit 0 is set and bit 1 clear, so the result is -x + z.
    int h = hash & 15;
    double u = h < 8 ? x : y;
    double v = h < 4 ? y : h == 12 || h == 14 ? x : z;
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
double RefNoise(double x, double y, double z)
{
    // The table is stored twice so the chained lookups need no wrapping: the largest index is 255
    // + 255 + 1 = 511.
    int p[512];
    for (int i = 0; i < 256; ++i)
    {
        p[256 + i] = p[i] = PerlinNoise::PERMUTATION[i];
    }
    // Flooring before the mask keeps negative cells in order: -3.25 floors to -4, which masks to
    // 252. The cells must be taken before x, y and z are reduced to fractions below.
    int X = static_cast<int>(std::floor(x)) & 255;
    int Y = static_cast<int>(std::floor(y)) & 255;
    int Z = static_cast<int>(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    double u = RefFade(x), v = RefFade(y), w = RefFade(z);
    // Each step hashes one more coordinate into the index: A and B are the two x sides, and the
    // second letter picks the y side.
    int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    // Eight corner gradients are blended along x, then y, then z. Subtracting 1 from a coordinate
    // measures it from the far corner of the cell.
    return RefLerp(w,
                   RefLerp(v, RefLerp(u, RefGrad(p[AA], x, y, z), RefGrad(p[BA], x - 1, y, z)),
                           RefLerp(u, RefGrad(p[AB], x, y - 1, z), RefGrad(p[BB], x - 1, y - 1, z))),
                   RefLerp(v, RefLerp(u, RefGrad(p[AA + 1], x, y, z - 1), RefGrad(p[BA + 1], x - 1, y, z - 1)),
                           RefLerp(u, RefGrad(p[AB + 1], x, y - 1, z - 1), RefGrad(p[BB + 1], x - 1, y - 1, z - 1))));
}

TEST(PerlinNoise, TableIsTheReferencePermutation)
{
    // Sorting a copy shows that each value from 0 to 255 occurs exactly once; a duplicate would
    // shift a later entry off its index.
    std::array<std::uint8_t, 256> sorted = PerlinNoise::PERMUTATION;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(sorted[i], i);
    }
    EXPECT_EQ(PerlinNoise::PERMUTATION[0], 151);
    EXPECT_EQ(PerlinNoise::PERMUTATION[1], 160);
    EXPECT_EQ(PerlinNoise::PERMUTATION[128], 52);
    EXPECT_EQ(PerlinNoise::PERMUTATION[255], 180);
}

TEST(PerlinNoise, MatchesTheReferenceAlgorithm)
{
    const float points[][3] = {
        {0.5f, 0.5f, 0.0f}, {1.3f, 2.7f, 0.0f},      {-3.25f, 7.75f, 0.0f}, {123.456f, -78.9f, 0.0f},
        {0.1f, 0.9f, 0.0f}, {255.5f, 256.5f, 0.0f},  {-0.3f, -0.6f, 0.0f},  {1000.37f, 2500.81f, 0.0f},
        {3.7f, 1.2f, 0.6f}, {-12.34f, 5.67f, -8.9f}, {0.25f, 0.75f, 0.5f},
    };
    for (const auto& p : points)
    {
        double expected = RefNoise(p[0], p[1], p[2]);
        EXPECT_NEAR(PerlinNoise::Noise(p[0], p[1], p[2]), expected, 2e-6) << p[0] << "," << p[1] << "," << p[2];
        // The 2D form has no z, so it can match the reference only where z is 0.
        if (p[2] == 0.0f)
        {
            EXPECT_NEAR(PerlinNoise::Noise(p[0], p[1]), expected, 2e-6) << p[0] << "," << p[1];
        }
    }
}

TEST(PerlinNoise, FrozenFloatResults)
{
    // Recorded runs depend on these exact bits (same in debug and release builds); a change here
    // alters the ground under the skis and invalidates every stored replay.
    struct Case
    {
        float x;
        float y;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0xBE800000u},       {1.3f, 2.7f, 0x3E1F44FAu},         {-3.25f, 7.75f, 0x3E6DBAC0u},
        {123.456f, -78.9f, 0x3DB85EC5u}, {1000.37f, 2500.81f, 0xBE9B02AEu},
    };
    for (const Case& c : cases)
    {
        // Comparing bits is stricter than comparing floats, which would accept -0 for 0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(PerlinNoise::Noise(c.x, c.y)), c.bits) << c.x << "," << c.y;
    }
}

TEST(PerlinNoise, TwoDimensionalIsBitwiseTheZeroSlice)
{
    for (int i = -40; i < 40; ++i)
    {
        for (int j = -40; j < 40; ++j)
        {
            // The small offsets keep both coordinates off whole numbers, where the two forms would
            // agree trivially at 0.
            float x = static_cast<float>(i) * 0.37f + 0.011f;
            float y = static_cast<float>(j) * 0.29f - 0.007f;
            ASSERT_EQ(PerlinNoise::Noise(x, y), PerlinNoise::Noise(x, y, 0.0f)) << x << "," << y;
        }
    }
}

TEST(PerlinNoise, ZeroAtLatticePointsAndBoundedElsewhere)
{
    for (int i = -5; i <= 5; ++i)
    {
        for (int j = -5; j <= 5; ++j)
        {
            // At a lattice point only the nearest corner carries weight, and its offsets are all
            // 0, so its gradient contributes 0.
            EXPECT_EQ(PerlinNoise::Noise(static_cast<float>(i), static_cast<float>(j)), 0.0f) << i << "," << j;
        }
    }
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        for (int j = 0; j < 200; ++j)
        {
            float n = PerlinNoise::Noise(static_cast<float>(i) * 0.173f, static_cast<float>(j) * 0.131f);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
    }
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
    // The bounds above would also hold for a constant 0; these two require the noise to really
    // swing past one half each way.
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(highest, 0.5f);
}

TEST(PerlinNoise, HostileCoordinates)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A coordinate that is not finite has no cell, so the result is 0 whichever argument it is.
    EXPECT_EQ(PerlinNoise::Noise(std::nanf(""), 0.5f), 0.0f);
    EXPECT_EQ(PerlinNoise::Noise(0.5f, inf), 0.0f);
    EXPECT_EQ(PerlinNoise::Noise(0.5f, 0.5f, -inf), 0.0f);
    // Beyond the int range the cell index still wraps modulo 256: 3e9 = 11718750 * 256.
    EXPECT_EQ(PerlinNoise::Noise(3e9f, 0.5f), PerlinNoise::Noise(0.0f, 0.5f));
    EXPECT_EQ(PerlinNoise::Noise(-3e9f, 0.5f), PerlinNoise::Noise(0.0f, 0.5f));
    // Cell 256 wraps to cell 0, and the fraction 0.25 is exact at both places, so the results are
    // equal without a tolerance.
    EXPECT_EQ(PerlinNoise::Noise(256.25f, 0.5f), PerlinNoise::Noise(0.25f, 0.5f));
}

} // namespace
} // namespace korveld::engine
