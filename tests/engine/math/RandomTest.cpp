/*
 * Checks the seeded generator: equal seeds repeat a sequence, ranges keep their bounds, and
 * geometric samples stay in or on their unit shapes. Fixed seeds make the statistical checks give
 * the same outcome on each run.
 */
#include "engine/math/Random.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Takes the generator by reference and advances it, so a second call continues the sequence
// instead of repeating it.
std::vector<std::uint32_t> Draw(Random& random, int count)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i)
    {
        values.push_back(random.NextUInt());
    }
    return values;
}

TEST(Random, SameSeedSameSequence)
{
    Random a(12345);
    Random b(12345);
    EXPECT_EQ(Draw(a, 100), Draw(b, 100));
    Random c(12346);
    // A fresh generator is needed, because a and b are already 100 draws along.
    Random d(12345);
    EXPECT_NE(Draw(c, 100), Draw(d, 100));

    // Re-seeding restarts the sequence, whatever was drawn before.
    Random e(7);
    std::vector<std::uint32_t> first = Draw(e, 10);
    e.Seed(7);
    EXPECT_EQ(Draw(e, 10), first);

    // Seed 0 is valid (the state is never all zero).
    Random zero(0);
    std::vector<std::uint32_t> z = Draw(zero, 4);
    EXPECT_NE(z, std::vector<std::uint32_t>(4, 0u));
}

TEST(Random, FloatRangesAreInclusive)
{
    Random random(99);
    for (int i = 0; i < 10000; ++i)
    {
        float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        float r = random.Range(-0.8f, 0.8f);
        ASSERT_GE(r, -0.8f);
        ASSERT_LE(r, 0.8f);
        // The float form accepts its bounds in either order.
        float swapped = random.Range(5.0f, 2.0f);
        ASSERT_GE(swapped, 2.0f);
        ASSERT_LE(swapped, 5.0f);
    }
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, IntRangeExcludesItsUpperBound)
{
    Random random(2024);
    int counts[5] = {};
    for (int i = 0; i < 5000; ++i)
    {
        int v = random.Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++counts[v];
    }
    for (int count : counts)
    {
        // Chance alone moves a count by about 28, so 800 leaves wide room yet still catches a
        // clear bias.
        EXPECT_GT(count, 800); // roughly 1000 each
    }
    EXPECT_EQ(random.Range(4, 4), 4);
    // An empty or reversed int range returns the first argument, unlike the float form, which
    // swaps.
    EXPECT_EQ(random.Range(4, -3), 4);
    for (int i = 0; i < 100; ++i)
    {
        // The width is 2^32 - 1, which overflows a signed int, so this exercises the unsigned
        // width.
        int v = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        int w = random.Range(-3, -1);
        ASSERT_TRUE(w == -3 || w == -2) << w;
    }
}

TEST(Random, GeometricSamples)
{
    Random random(5);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_LE(random.InsideUnitCircle().SqrMagnitude(), 1.0f);
        ASSERT_LE(random.InsideUnitSphere().SqrMagnitude(), 1.0f);
        // Points on the surface are scaled to length 1, so rounding needs a tolerance; the inside
        // samples must not exceed 1 at all.
        ASSERT_NEAR(random.OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
        Quaternion q = random.Rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

} // namespace
} // namespace korveld::engine
