/*
 * Checks a keyframe curve that interpolates with cubic Hermite segments. Keys are kept sorted by
 * time with no two at the same time, and evaluation finds the segment around the given time and
 * blends its end values and tangents. Outside the keys the nearest end value holds, and an empty
 * curve gives 0.
 */
#include "engine/math/FloatCurve.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Keys given out of order on purpose; the curve sorts them.
class FloatCurveFixture : public ::testing::Test
{
protected:
    // A key is time, value, incoming tangent, outgoing tangent. A segment uses the outgoing
    // tangent of its left key and the incoming one of its right key.
    FloatCurve mCurve{{3.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 4.0f, -1.0f, 0.0f}};
};

TEST_F(FloatCurveFixture, HermiteBetweenKeysWithTangentsScaledByTheInterval)
{
    ASSERT_EQ(mCurve.Length(), 3);
    EXPECT_EQ(mCurve.Keys()[0].time, 0.0f);
    EXPECT_EQ(mCurve.Keys()[2].time, 3.0f);

    // Segment 0..2 (d = 2), v0 = 0, m0 = 2, v1 = 4, m1 = -1.
    // t = 0.5, s = 0.25: h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875
    //   0.140625 * 2 * 2 + 0.15625 * 4 + (-0.046875) * 2 * (-1) = 1.28125
    // t = 1, s = 0.5: 0.125 * 2 * 2 + 0.5 * 4 + (-0.125) * 2 * (-1) = 2.75
    //   (without scaling the tangents by d it would be 2.375)
    // Segment 2..3 (d = 1), t = 2.5: 0.5 * 4 + 0.5 * 1 = 2.5
    struct Case
    {
        float t;
        float expected;
    };
    // Besides points inside both segments, the table hits the three key times exactly, where the
    // curve must return the key's own value.
    const Case cases[] = {{0.5f, 1.28125f}, {1.0f, 2.75f}, {2.0f, 4.0f}, {2.5f, 2.5f}, {0.0f, 0.0f}, {3.0f, 1.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(mCurve.Evaluate(c.t), c.expected) << c.t;
    }
}

TEST_F(FloatCurveFixture, ClampedOutsideTheKeyRange)
{
    EXPECT_EQ(mCurve.Evaluate(-5.0f), 0.0f);
    EXPECT_EQ(mCurve.Evaluate(100.0f), 1.0f);
    EXPECT_EQ(mCurve.Evaluate(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(mCurve.Evaluate(-std::numeric_limits<float>::infinity()), 0.0f);
    // NaN must not read past the key array.
    EXPECT_EQ(mCurve.Evaluate(std::nanf("")), 0.0f);
}

TEST(FloatCurve, DegenerateCurves)
{
    EXPECT_EQ(FloatCurve().Evaluate(1.0f), 0.0f);
    // The steep tangents must have no effect, since a single key has no segment to apply them to.
    FloatCurve single{{5.0f, 7.0f, 3.0f, 3.0f}};
    for (float t : {-10.0f, 5.0f, 10.0f})
    {
        EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
    }
    EXPECT_EQ(FloatCurve::Constant(2.0f).Evaluate(99.0f), 2.0f);
}

TEST(FloatCurve, FactoryShapes)
{
    FloatCurve line = FloatCurve::Linear(0.0f, 0.0f, 4.0f, 8.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(3.0f), 6.0f);
    FloatCurve ease = FloatCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // Flat tangents reduce the blend to 3t² - 2t³: 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f); // same as SmoothStep
    // Two keys at the same time would give a segment of length zero, so they collapse into one.
    EXPECT_EQ(FloatCurve::Linear(1.0f, 3.0f, 1.0f, 9.0f).Length(), 1);
}

TEST(FloatCurve, InfiniteTangentHoldsTheEarlierValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite tangent in the Hermite formula would yield infinity or NaN, so such a segment is
    // treated as a step that jumps at the right key.
    FloatCurve stepped{{0.0f, 1.0f, 0.0f, inf}, {1.0f, 5.0f, 0.0f, 0.0f}};
    EXPECT_EQ(stepped.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
}

TEST(FloatCurve, AddAndRemoveKeys)
{
    FloatCurve curve;
    EXPECT_EQ(curve.AddKey({1.0f, 10.0f, 0.0f, 0.0f}), 0);
    EXPECT_EQ(curve.AddKey({0.0f, 0.0f, 0.0f, 0.0f}), 0);
    EXPECT_EQ(curve.AddKey({2.0f, 20.0f, 0.0f, 0.0f}), 2);
    // AddKey returns the index where the key landed, or -1 when the time is taken; the existing
    // key keeps its value of 10.
    EXPECT_EQ(curve.AddKey({1.0f, 99.0f, 0.0f, 0.0f}), -1);
    EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);
    // Indices outside the list are ignored on both sides, so the length stays 3.
    curve.RemoveKey(7);
    curve.RemoveKey(-1);
    EXPECT_EQ(curve.Length(), 3);
    curve.RemoveKey(1);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f); // ease between 0 and 20
}

} // namespace
} // namespace korveld::engine
