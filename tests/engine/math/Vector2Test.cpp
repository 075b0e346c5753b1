/*
 * Pins Vector2's numeric edge rules with small hand-worked values: when a vector is too short to
 * normalise, which way angles are signed, and how blends, steps and lengths are limited.
 */
#include "engine/math/Vector2.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

TEST(Vector2, NormalisationThreshold)
{
    // A length of exactly 1e-5 still collapses to zero, while 2e-5 already gives a unit vector.
    EXPECT_EQ(Vector2(1e-5f, 0.0f).Normalized(), Vector2::Zero());
    EXPECT_EQ(Vector2(0.0f, 0.0f).Normalized().SqrMagnitude(), 0.0f);
    EXPECT_EQ(Vector2(2e-5f, 0.0f).Normalized(), Vector2(1.0f, 0.0f));
    EXPECT_EQ(Vector2(3.0f, -4.0f).Normalized(), Vector2(0.6f, -0.8f));
}

TEST(Vector2, AnglesAndCross)
{
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::Right(), Vector2::Up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::Right(), Vector2::Up()), 90.0f);
    // Counter-clockwise from the first argument to the second is positive, so swapping them flips
    // the sign.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::Up(), Vector2::Right()), -90.0f);
    EXPECT_EQ(Vector2::Angle(Vector2::Zero(), Vector2::Up()), 0.0f);
    Vector2 v(0.3f, 0.7f);
    EXPECT_EQ(Vector2::Angle(v, v * 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Vector2::Cross(Vector2::Right(), Vector2::Up()), 1.0f);
    EXPECT_EQ(Vector2::Perpendicular(Vector2::Right()), Vector2::Up());
}

TEST(Vector2, InterpolationAndMovement)
{
    Vector2 a(0.0f, 0.0f);
    Vector2 b(10.0f, 20.0f);
    EXPECT_EQ(Vector2::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vector2::Lerp(a, b, -0.5f), a);
    EXPECT_EQ(Vector2::LerpUnclamped(a, b, 1.5f), Vector2(15.0f, 30.0f));
    // The step never passes the target: 4 units out of 10 stops at y = 4, but with only 1 unit
    // left it lands on y = 1.
    EXPECT_EQ(Vector2::MoveTowards(a, {0.0f, 10.0f}, 4.0f), Vector2(0.0f, 4.0f));
    EXPECT_EQ(Vector2::MoveTowards(a, {0.0f, 1.0f}, 4.0f), Vector2(0.0f, 1.0f));
    EXPECT_EQ(Vector2::Reflect({1.0f, -1.0f}, Vector2::Up()), Vector2(1.0f, 1.0f));
    EXPECT_EQ(Vector2::ClampMagnitude({30.0f, 40.0f}, 5.0f), Vector2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(Vector2::Distance({1.0f, 1.0f}, {4.0f, 5.0f}), 5.0f);
    EXPECT_EQ(Vector2(2.0f, 3.0f) * Vector2(4.0f, 5.0f), Vector2(8.0f, 15.0f));
}

} // namespace
} // namespace korveld::engine
