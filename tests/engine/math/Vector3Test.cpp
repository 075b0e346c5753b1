/*
 * Checks Vector3 against hand-worked cases and fixes the conventions other code relies on:
 * left-handed axes, angles in degrees, and zero rather than NaN for vectors without a direction.
 * Most results go through ExpectNear, which compares component by component, because operator==
 * has a tolerance of its own that gets a separate test. The last test covers the mapping between
 * 3D points and the 2D ground plane.
 */
#include "engine/math/Vector3.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

// Each component is checked separately, so a failure shows which axis is off. A NaN component
// fails too, since EXPECT_NEAR needs the difference to be within tolerance.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Vector3, NormalisationThreshold)
{
    // At or below 1e-5 the direction is considered lost and the result is zero.
    EXPECT_EQ(Vector3(1e-5f, 0.0f, 0.0f).Normalized().SqrMagnitude(), 0.0f);
    EXPECT_EQ(Vector3(0.0f, 0.0f, 0.0f).Normalized().SqrMagnitude(), 0.0f);
    ExpectNear(Vector3(2e-5f, 0.0f, 0.0f).Normalized(), Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(Vector3(0.0f, 3.0f, 4.0f).Normalized(), Vector3(0.0f, 0.6f, 0.8f));

    Vector3 v(0.0f, -2.0f, 0.0f);
    // Normalize() changes the vector in place, whereas Normalized() returns the result and is used
    // on temporaries above.
    v.Normalize();
    ExpectNear(v, Vector3::Down());
}

TEST(Vector3, EqualityUsesSquaredDistance)
{
    Vector3 a(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(a == Vector3(1.0f, 2.0f, 3.0f + 9e-6f)); // squared distance 8.1e-11
    // Here the squared distance is about 4e-10, so the equality limit lies between that and the
    // 8.1e-11 accepted above.
    EXPECT_FALSE(a == Vector3(1.0f, 2.0f, 3.0f + 2e-5f));
    EXPECT_TRUE(a != Vector3(1.0f, 2.0f, 3.1f));
}

TEST(Vector3, CrossFollowsTheLeftHandedAxes)
{
    // Each axis is the cross product of the next two in cyclic order; swapping the operands would
    // negate the result.
    ExpectNear(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    ExpectNear(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
    ExpectNear(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    // 1*4 + 2*(-5) + 3*6 = 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(Vector3::Dot({1.0f, 2.0f, 3.0f}, {4.0f, -5.0f, 6.0f}), 12.0f);
}

TEST(Vector3, AngleInDegreesWithClampedCosine)
{
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90.0f);
    EXPECT_NEAR(Vector3::Angle({1.0f, 0.0f, 1.0f}, Vector3::Forward()), 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180.0f);
    // Rounding can push the raw cosine past 1; the clamp keeps acos from answering NaN.
    Vector3 v(0.1f, 0.7f, 0.3f);
    EXPECT_EQ(Vector3::Angle(v, v * 3.0f), 0.0f);
    // A zero vector has no direction, so the angle is defined as 0 instead of coming from a
    // division by zero length.
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0.0f);

    // The sign depends on the axis: forward to right is a positive turn about up, the same sense
    // as positive yaw.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Left(), Vector3::Up()), -90.0f);
}

TEST(Vector3, LerpAndMoveTowards)
{
    Vector3 a(0.0f, 0.0f, 0.0f);
    Vector3 b(10.0f, -10.0f, 4.0f);
    // Lerp clamps its factor to 0..1, so 1.5 ends on b and -1 stays on a; LerpUnclamped runs on
    // past b.
    ExpectNear(Vector3::Lerp(a, b, 1.5f), b);
    ExpectNear(Vector3::Lerp(a, b, -1.0f), a);
    ExpectNear(Vector3::Lerp(a, b, 0.5f), {5.0f, -5.0f, 2.0f});
    ExpectNear(Vector3::LerpUnclamped(a, b, 1.5f), {15.0f, -15.0f, 6.0f});

    ExpectNear(Vector3::MoveTowards(a, {0.0f, 0.0f, 10.0f}, 3.0f), {0.0f, 0.0f, 3.0f});
    ExpectNear(Vector3::MoveTowards(a, {0.0f, 0.0f, 2.0f}, 3.0f), {0.0f, 0.0f, 2.0f});
    EXPECT_FLOAT_EQ(Vector3::Distance(a, {0.0f, 3.0f, 4.0f}), 5.0f);
}

TEST(Vector3, ProjectionsAndReflection)
{
    Vector3 v(3.0f, 4.0f, 5.0f);
    // The axis need not be unit length: 4*2 / (2*2) = 2, and 2 times the axis gives y = 4.
    ExpectNear(Vector3::Project(v, {0.0f, 2.0f, 0.0f}), {0.0f, 4.0f, 0.0f});
    ExpectNear(Vector3::ProjectOnPlane(v, Vector3::Up()), {3.0f, 0.0f, 5.0f});
    ExpectNear(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
    // With a unit normal, v - 2*(v.n)*n gives (1, -1, 0) + 2*(0, 1, 0) = (1, 1, 0).
    ExpectNear(Vector3::Reflect({1.0f, -1.0f, 0.0f}, Vector3::Up()), {1.0f, 1.0f, 0.0f});
    ExpectNear(Vector3::ClampMagnitude({0.0f, 0.0f, 10.0f}, 2.0f), {0.0f, 0.0f, 2.0f});
    ExpectNear(Vector3::ClampMagnitude({0.0f, 1.0f, 0.0f}, 2.0f), {0.0f, 1.0f, 0.0f});
    ExpectNear(Vector3::Scale({1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}), {2.0f, 6.0f, 12.0f});
    ExpectNear(Vector3::Min({1.0f, 5.0f, -1.0f}, {2.0f, 3.0f, -4.0f}), {1.0f, 3.0f, -4.0f});
    ExpectNear(Vector3::Max({1.0f, 5.0f, -1.0f}, {2.0f, 3.0f, -4.0f}), {2.0f, 5.0f, -1.0f});
}

TEST(Vector3, GroundPlaneConversions)
{
    Vector3 p(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(p.XZ(), Vector2(1.0f, 3.0f));
    EXPECT_EQ(p.XY(), Vector2(1.0f, 2.0f));
    // FromXZ puts the second 2D component into z and takes the height separately, while
    // FromVector2 puts it into y and leaves z at 0.
    ExpectNear(Vector3::FromXZ({1.0f, 3.0f}, 7.0f), {1.0f, 7.0f, 3.0f});
    ExpectNear(Vector3::FromVector2({1.0f, 3.0f}), {1.0f, 3.0f, 0.0f});
    EXPECT_EQ(Vector2::FromVector3(p), Vector2(1.0f, 2.0f));
    // The right-hand normal of a ground direction (a, b) is (b, 0, -a): forward's is right.
    Vector2 d = Vector3::Forward().XZ();
    ExpectNear(Vector3(d.y, 0.0f, -d.x), Vector3::Right());
}

} // namespace
} // namespace korveld::engine
