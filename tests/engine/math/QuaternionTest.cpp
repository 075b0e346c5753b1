#include "engine/math/Quaternion.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

#include "engine/math/Matrix4x4.h"

namespace korveld::engine
{
namespace
{

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and -q agree): compare the images of two axes.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance = 1e-5f)
{
    ExpectNear(actual * Vector3::Forward(), expected * Vector3::Forward(), tolerance);
    ExpectNear(actual * Vector3::Up(), expected * Vector3::Up(), tolerance);
}

TEST(Quaternion, EulerMatchesHandComputedMatrix)
{
    // R = Ry(45) * Rx(30) * Rz(60), written out element by element:
    //   row 0: cy cz + sy sx sz,  -cy sz + sy sx cz,  sy cx
    //   row 1: cx sz,              cx cz,             -sx
    //   row 2: -sy cz + cy sx sz,  sy sz + cy sx cz,   cy cx
    const float expected[3][3] = {{0.659739608f, -0.435595740f, 0.612372436f},
                                  {0.750000000f, 0.433012702f, -0.500000000f},
                                  {-0.047367173f, 0.789149131f, 0.612372436f}};
    Quaternion q = Quaternion::Euler(30.0f, 45.0f, 60.0f);
    Matrix4x4 m = Matrix4x4::Rotate(q);
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            EXPECT_NEAR(m(row, col), expected[row][col], 1e-6f) << row << "," << col;
        }
    }
    // The columns are the images of the basis vectors.
    ExpectNear(q * Vector3::Right(), {expected[0][0], expected[1][0], expected[2][0]}, 1e-6f);
    ExpectNear(q * Vector3::Forward(), {expected[0][2], expected[1][2], expected[2][2]}, 1e-6f);
}

TEST(Quaternion, EulerAppliesZThenXThenY)
{
    Quaternion composed = Quaternion::AngleAxis(45.0f, Vector3::Up()) * Quaternion::AngleAxis(30.0f, Vector3::Right()) *
                          Quaternion::AngleAxis(60.0f, Vector3::Forward());
    Quaternion q = Quaternion::Euler(30.0f, 45.0f, 60.0f);
    EXPECT_NEAR(q.x, composed.x, 1e-6f);
    EXPECT_NEAR(q.y, composed.y, 1e-6f);
    EXPECT_NEAR(q.z, composed.z, 1e-6f);
    EXPECT_NEAR(q.w, composed.w, 1e-6f);
}

TEST(Quaternion, PositiveYawTurnsForwardTowardRight)
{
    ExpectNear(Quaternion::Euler(0.0f, 90.0f, 0.0f) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::AngleAxis(90.0f, Vector3::Up()) * Vector3::Right(), Vector3::Back());
    // Positive pitch turns forward downward; positive roll turns up toward left.
    ExpectNear(Quaternion::Euler(90.0f, 0.0f, 0.0f) * Vector3::Forward(), Vector3::Down());
    ExpectNear(Quaternion::Euler(0.0f, 0.0f, 90.0f) * Vector3::Up(), Vector3::Left());
}

TEST(Quaternion, EulerAnglesRoundTripIn0To360)
{
    const Vector3 cases[] = {
        {30.0f, 45.0f, 60.0f}, {0.0f, 0.0f, 0.0f},       {-10.0f, -20.0f, -30.0f},     {350.0f, 10.0f, 200.0f},
        {80.0f, 190.0f, 5.0f}, {275.0f, 300.0f, 359.0f}, {0.0f, 720.0f + 15.0f, 0.0f}, {89.9f, 30.0f, 10.0f},
    };
    for (const Vector3& angles : cases)
    {
        Quaternion q = Quaternion::Euler(angles);
        Vector3 e = q.EulerAngles();
        for (float component : {e.x, e.y, e.z})
        {
            EXPECT_GE(component, 0.0f);
            EXPECT_LT(component, 360.0f);
        }
        ExpectSameRotation(Quaternion::Euler(e), q, 2e-5f);
    }
    // Well inside the pitch range the angles read back as given (wrapped).
    ExpectNear(Quaternion::Euler(30.0f, 45.0f, 60.0f).EulerAngles(), {30.0f, 45.0f, 60.0f}, 1e-3f);
    ExpectNear(Quaternion::Euler(-10.0f, -20.0f, -30.0f).EulerAngles(), {350.0f, 340.0f, 330.0f}, 1e-3f);
    ExpectNear(Quaternion::Identity().EulerAngles(), Vector3::Zero(), 0.0f);
}

TEST(Quaternion, EulerAnglesAtGimbalLockPutTheTurnOnYaw)
{
    // At pitch 90 only yaw - roll is defined; the reading gives it all to yaw.
    Quaternion down = Quaternion::Euler(90.0f, 30.0f, 10.0f);
    Vector3 e = down.EulerAngles();
    ExpectNear(e, {90.0f, 20.0f, 0.0f}, 1e-3f);
    ExpectSameRotation(Quaternion::Euler(e), down);

    Quaternion up = Quaternion::Euler(-90.0f, 30.0f, 10.0f);
    e = up.EulerAngles();
    ExpectNear(e, {270.0f, 40.0f, 0.0f}, 1e-3f);
    ExpectSameRotation(Quaternion::Euler(e), up);
}

TEST(Quaternion, LookRotation)
{
    Quaternion diagonal = Quaternion::LookRotation({1.0f, 0.0f, 1.0f});
    ExpectSameRotation(diagonal, Quaternion::AngleAxis(45.0f, Vector3::Up()), 1e-6f);
    ExpectNear(diagonal.EulerAngles(), {0.0f, 45.0f, 0.0f}, 1e-4f);

    // Up is a hint: +y leans toward it while +z stays exactly on forward.
    Quaternion rolled = Quaternion::LookRotation(Vector3::Forward(), {1.0f, 1.0f, 0.0f});
    ExpectNear(rolled * Vector3::Forward(), Vector3::Forward());
    ExpectNear(rolled * Vector3::Up(), Vector3(1.0f, 1.0f, 0.0f).Normalized());

    // Behind the viewer: a half turn about up, not a flip over the top.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::Back()), Quaternion::Euler(0.0f, 180.0f, 0.0f));
}

TEST(Quaternion, LookRotationDegenerateCases)
{
    // Forward parallel to up: the shortest arc from +z, i.e. pitch -90 (up) or +90 (down).
    Quaternion up = Quaternion::LookRotation(Vector3::Up());
    ExpectNear(up * Vector3::Forward(), Vector3::Up());
    ExpectSameRotation(up, Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    ExpectNear(up.EulerAngles(), {270.0f, 0.0f, 0.0f}, 1e-3f);

    Quaternion down = Quaternion::LookRotation({0.0f, -5.0f, 0.0f});
    ExpectSameRotation(down, Quaternion::Euler(90.0f, 0.0f, 0.0f));

    // Zero forward gives the identity; so does a vector below the normalisation threshold.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::LookRotation({0.0f, 0.0f, 1e-6f}), Quaternion::Identity());
    // A zero up also falls back to the shortest arc.
    ExpectNear(Quaternion::LookRotation(Vector3::Right(), Vector3::Zero()) * Vector3::Forward(), Vector3::Right());
}

TEST(Quaternion, FromToRotation)
{
    Quaternion q = Quaternion::FromToRotation({0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 0.0f});
    ExpectNear(q * Vector3::Forward(), Vector3(1.0f, 1.0f, 0.0f).Normalized());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), 90.0f, 1e-4f);

    // Opposite horizontal vectors: a half turn about the vertical.
    Quaternion about = Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back());
    ExpectNear(about * Vector3::Forward(), Vector3::Back());
    ExpectNear(about * Vector3::Up(), Vector3::Up());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), about), 180.0f, 1e-4f);

    Quaternion aboutX = Quaternion::FromToRotation({3.0f, 0.0f, 4.0f}, {-3.0f, 0.0f, -4.0f});
    ExpectNear(aboutX * Vector3(0.6f, 0.0f, 0.8f), {-0.6f, 0.0f, -0.8f});
    ExpectNear(aboutX * Vector3::Up(), Vector3::Up());

    // Opposite vertical vectors: no horizontal-preserving axis exists, any valid half turn will do.
    Quaternion flip = Quaternion::FromToRotation(Vector3::Up(), Vector3::Down());
    ExpectNear(flip * Vector3::Up(), Vector3::Down());

    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Up(), Vector3::Up()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(Quaternion, SlerpAndLerp)
{
    Quaternion a = Quaternion::Identity();
    Quaternion b = Quaternion::AngleAxis(90.0f, Vector3::Up());
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up()), 1e-6f);
    ExpectSameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up()), 1e-6f);
    // Slerp keeps constant angular speed; the normalised blend does not.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.25f)), 22.5f, 1e-3f);
    EXPECT_GT(std::fabs(Quaternion::Angle(a, Quaternion::Lerp(a, b, 0.25f)) - 22.5f), 0.5f);

    // Factors are clamped; the Unclamped forms extrapolate.
    ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);
    ExpectSameRotation(Quaternion::Lerp(a, b, -1.0f), a);
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::AngleAxis(180.0f, Vector3::Up()), 1e-5f);

    // Shorter arc: -b is the same rotation, the halfway point must not swing the long way round.
    Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up()), 1e-6f);
    ExpectSameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::AngleAxis(45.0f, Vector3::Up()), 1e-6f);

    // Nearly equal inputs take the linear path without dividing by a tiny sine.
    Quaternion c = Quaternion::AngleAxis(0.001f, Vector3::Right());
    Quaternion mid = Quaternion::Slerp(a, c, 0.5f);
    EXPECT_FALSE(std::isnan(mid.w));
    EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
}

TEST(Quaternion, AngleInverseRotateTowards)
{
    Quaternion q = Quaternion::Euler(10.0f, 70.0f, -20.0f);
    ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::Identity());
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1.0f, 2.0f, 3.0f)), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f);

    Quaternion target = Quaternion::AngleAxis(90.0f, Vector3::Up());
    Quaternion step = Quaternion::RotateTowards(Quaternion::Identity(), target, 30.0f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), step), 30.0f, 1e-3f);
    EXPECT_EQ(Quaternion::RotateTowards(Quaternion::Identity(), target, 120.0f), target);

    Quaternion::AxisAngle aa = Quaternion::AngleAxis(120.0f, {0.0f, 0.0f, 3.0f}).ToAngleAxis();
    EXPECT_NEAR(aa.angle, 120.0f, 1e-4f);
    ExpectNear(aa.axis, Vector3::Forward());
    EXPECT_EQ(Quaternion::AngleAxis(30.0f, Vector3::Zero()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::Normalize({0.0f, 0.0f, 0.0f, 1e-6f}), Quaternion::Identity());
}

TEST(Quaternion, CompositionOrder)
{
    Quaternion yaw = Quaternion::AngleAxis(90.0f, Vector3::Up());
    Quaternion pitch = Quaternion::AngleAxis(90.0f, Vector3::Right());
    Vector3 v(0.3f, -1.0f, 2.0f);
    // (a * b) * v applies b first.
    ExpectNear((yaw * pitch) * v, yaw * (pitch * v));
    ExpectNear((yaw * pitch) * Vector3::Forward(), Vector3::Down());
    ExpectNear((pitch * yaw) * Vector3::Forward(), pitch * Vector3::Right());
}

} // namespace
} // namespace korveld::engine
