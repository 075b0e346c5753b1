/*
 * Pins the scalar helpers at their edges: factors outside 0 to 1, empty and falling ranges,
 * negative zero, halves, values no int can hold, and angles that cross 0 or 180 degrees. The tests
 * share no state, so they can run in any order. Results that go through float arithmetic are
 * mostly compared within a few units in the last place, while clamps, signs and int conversions
 * must match exactly.
 */
#include "engine/math/Mathf.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(Mathf, InterpolationsClampTheirFactor)
{
    EXPECT_FLOAT_EQ(Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0.0f, 10.0f, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, -9.0f), 0.0f);
    // Falling range (as used for spray that fades with speed).
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(3.0f, 1.0f, 2.0f), 0.5f);
    // (0.5 - 3) / (1 - 3) is 1.25, which clamps to 1; on a falling range the smaller values lie
    // past the end.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(3.0f, 1.0f, 0.5f), 1.0f);
}

TEST(Mathf, InverseLerpOfEmptyRangeIsZero)
{
    // Values below, at and above the single point: a plain division by the zero width would give
    // an infinity or NaN here.
    for (float v : {-1.0f, 5.0f, 7.0f})
    {
        EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, v), 0.0f) << v;
    }
}

TEST(Mathf, SmoothStepIsClampedHermiteEase)
{
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f); // 3/16 - 2/64
    // The eased factor 0.15625 scales the width of 10 and is added to the start: 10 + 1.5625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10.0f, 20.0f, 0.25f), 11.5625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10.0f, 20.0f, 2.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10.0f, 20.0f, -1.0f), 10.0f);
}

TEST(Mathf, SignIsPositiveAtZero)
{
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    // Negative zero compares equal to zero, so it takes the positive branch as well.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(3.0f), 1.0f);
    // No tolerance around zero: even a tiny negative value counts as negative.
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
}

TEST(Mathf, RoundingHalvesGoToEven)
{
    struct Case
    {
        float value;
        int expected;
    };
    const Case cases[] = {
        {2.5f, 2},
        {3.5f, 4},
        {-2.5f, -2},
        {-3.5f, -4},
        {0.5f, 0},
        {1.5f, 2},
        {-0.5f, 0},
        {2.4f, 2},
        {2.6f, 3},
        {-2.6f, -3},
        {0.0f, 0},
        // Just below one half: adding 0.5 first would round this up to 1.
        {0.49999997f, 0},
        {8388609.0f, 8388609}, // above 2^23 every float is already whole
    };
    // Both forms run over the same table, so they cannot drift apart. For -0.5 a negative zero
    // from Round would pass too, since it compares equal to 0.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
        EXPECT_EQ(Mathf::Round(c.value), static_cast<float>(c.expected)) << c.value;
    }
}

TEST(Mathf, IntConversions)
{
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(1.999f), 1);
    EXPECT_EQ(Mathf::CeilToInt(1.001f), 2);
    // Truncation drops the fraction toward zero, so -1.9 gives -1 where a floor would give -2.
    EXPECT_EQ(Mathf::TruncateToInt(-1.9f), -1);
    EXPECT_EQ(Mathf::TruncateToInt(1.9f), 1);
    // Out of range and NaN saturate instead of being undefined.
    EXPECT_EQ(Mathf::FloorToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::CeilToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(Mathf::Infinity), INT_MAX);
    EXPECT_EQ(Mathf::TruncateToInt(std::nanf("")), 0);
    // -2^31 is exactly representable as a float and equals INT_MIN, so this is the last value in
    // range, not a saturated one.
    EXPECT_EQ(Mathf::FloorToInt(-2147483648.0f), INT_MIN);
}

TEST(Mathf, AnglesWrapOnTheShorterArc)
{
    // The plain difference is 340; being over 180, it loses a full turn and becomes -20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    // A half turn is equally long both ways; the tie reads as +180, and 540 wraps to the same
    // value.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 180.0f), 180.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 540.0f), 180.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, -720.0f), 0.0f);

    // The result is start plus part of the signed arc, 350 + 0.5 * 20, and is not wrapped back to
    // 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 2.0f), -10.0f); // clamped to the target
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, -1.0f), 10.0f);

    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // Only 20 degrees remain, less than the step of 50, so the target comes back as it was given,
    // 10 and not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
}

TEST(Mathf, RepeatPingPongMoveTowards)
{
    EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 5.0f), 2.0f);
    // Negative input wraps upward, -1 + 5 = 4, unlike fmod, which would keep the sign. The length
    // itself is excluded, so 10 gives 0 and not 5.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 5.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(10.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(2.0f, 2.0f), 2.0f);
    // A full cycle is twice the length, 4 here, so 4.5 is 0.5 into the next rise.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4.5f, 2.0f), 0.5f);

    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, -3.0f), -3.0f); // negative step moves away
}

TEST(Mathf, ClampAndApproximately)
{
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-0.5f, -0.7f, 0.7f), -0.5f);
    EXPECT_EQ(Mathf::Clamp(0.9f, -0.7f, 0.7f), 0.7f);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    // The tolerance sits between one float step above 1, about 1.2e-7, and this gap of 1e-5.
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
    EXPECT_EQ(Mathf::NextPowerOfTwo(0), 1);
    EXPECT_EQ(Mathf::NextPowerOfTwo(513), 1024);
    EXPECT_EQ(Mathf::NextPowerOfTwo(512), 512);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(256));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
}

} // namespace
} // namespace korveld::engine
