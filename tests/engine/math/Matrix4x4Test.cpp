/*
 * Checks the 4x4 matrix from its storage layout up to the projections built on it. A fixture
 * supplies one transform with known position, rotation and scale, which the composition and
 * inverse tests take apart or undo. The projection tests push chosen corner points through the
 * matrix and expect the -1 to 1 clip cube. Two ExpectNear overloads, for vectors and whole
 * matrices, absorb rounding; layout checks are exact because no rounding occurs there.
 */
#include "engine/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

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

// Reads through the (row, col) accessor, so a storage order mistake must be caught by the layout
// test; the streamed indices name the entry that failed.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance = 1e-5f)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            EXPECT_NEAR(actual(row, col), expected(row, col), tolerance) << row << "," << col;
        }
    }
}

class Matrix4x4Fixture : public ::testing::Test
{
protected:
    // A nonzero angle about each axis and three unequal scales make any swap in the order of
    // translation, rotation and scale change the matrix. Members initialise in declaration order,
    // so mTrs has to stay below the three it is built from.
    Vector3 mPosition{1.0f, -2.0f, 3.0f};
    Quaternion mRotation = Quaternion::Euler(20.0f, 130.0f, -40.0f);
    Vector3 mScale{2.0f, 0.5f, 3.0f};
    Matrix4x4 mTrs = Matrix4x4::TRS(mPosition, mRotation, mScale);
};

TEST(Matrix4x4Layout, ColumnMajorStorage)
{
    Matrix4x4 t = Matrix4x4::Translate({5.0f, 6.0f, 7.0f});
    // OpenGL reads the translation from elements 12..14.
    EXPECT_EQ(t.Data()[12], 5.0f);
    EXPECT_EQ(t.Data()[13], 6.0f);
    EXPECT_EQ(t.Data()[14], 7.0f);
    // Row 0, column 3 lives at 3 * 4 + 0 = 12, the same element as the first check.
    EXPECT_EQ(t(0, 3), 5.0f);
    EXPECT_EQ(t.GetColumn(3), Vector4(5.0f, 6.0f, 7.0f, 1.0f));
    EXPECT_EQ(t.GetRow(0), Vector4(1.0f, 0.0f, 0.0f, 5.0f));
    EXPECT_EQ(t.GetPosition(), Vector3(5.0f, 6.0f, 7.0f));
    EXPECT_TRUE(Matrix4x4().IsIdentity());

    Matrix4x4 m;
    m.SetRow(1, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(m(1, 2), 3.0f);
    EXPECT_EQ(m.Data()[2 * 4 + 1], 3.0f);
    EXPECT_EQ(m.Transpose().GetColumn(1), Vector4(1.0f, 2.0f, 3.0f, 4.0f));
}

TEST_F(Matrix4x4Fixture, TrsIsTranslateRotateScale)
{
    ExpectNear(mTrs, Matrix4x4::Translate(mPosition) * Matrix4x4::Rotate(mRotation) * Matrix4x4::Scale(mScale));
    Vector3 local(0.5f, 1.0f, -2.0f);
    Vector3 expected = mRotation * Vector3::Scale(local, mScale) + mPosition;
    ExpectNear(mTrs.MultiplyPoint3x4(local), expected);
    ExpectNear(mTrs.MultiplyPoint(local), expected);
    // A direction is rotated and scaled but not moved, so mPosition is missing from the expected
    // value.
    ExpectNear(mTrs.MultiplyVector(local), mRotation * Vector3::Scale(local, mScale));
    // w = 1 brings in the translation column, which makes this agree with the point forms.
    Vector4 h = mTrs * Vector4::FromVector3(local, 1.0f);
    ExpectNear(h.XYZ(), expected);

    ExpectNear(mTrs.GetLossyScale(), mScale);
    Quaternion r = mTrs.GetRotation();
    // A quaternion and its negation are the same rotation, so the images of two axes are compared
    // instead of the four components.
    ExpectNear(r * Vector3::Forward(), mRotation * Vector3::Forward());
    ExpectNear(r * Vector3::Up(), mRotation * Vector3::Up());
}

TEST_F(Matrix4x4Fixture, InverseUndoesTheTransform)
{
    Matrix4x4 inverse = mTrs.Inverse();
    ExpectNear(mTrs * inverse, Matrix4x4::Identity());
    ExpectNear(inverse * mTrs, Matrix4x4::Identity());
    ExpectNear(inverse.MultiplyPoint3x4(mTrs.MultiplyPoint3x4({4.0f, 5.0f, 6.0f})), {4.0f, 5.0f, 6.0f}, 1e-4f);

    // A general (projective) matrix too.
    Matrix4x4 p = Matrix4x4::Perspective(60.0f, 1.5f, 0.3f, 1000.0f) * mTrs;
    // The projection's last row is not (0, 0, 0, 1), so an inverse that handles only rotation,
    // scale and translation would fail here.
    ExpectNear(p * p.Inverse(), Matrix4x4::Identity(), 1e-4f);

    EXPECT_FLOAT_EQ(Matrix4x4::Scale({2.0f, 3.0f, 4.0f}).Determinant(), 24.0f);
    // A rotation has determinant 1, which leaves the product of the scales: 2 * 0.5 * 3 = 3.
    EXPECT_NEAR(mTrs.Determinant(), 3.0f, 1e-5f);
    // Singular: the zero matrix, never infinities.
    EXPECT_EQ(Matrix4x4::Scale({1.0f, 0.0f, 1.0f}).Inverse(), Matrix4x4::Zero());
}

TEST(Matrix4x4Projection, PerspectiveMapsTheFrustumToClipSpace)
{
    // The camera looks along -z, so visible points have negative z: the near plane is at -1 and
    // the far plane at -100.
    Matrix4x4 p = Matrix4x4::Perspective(90.0f, 2.0f, 1.0f, 100.0f);
    ExpectNear(p.MultiplyPoint({0.0f, 0.0f, -1.0f}), {0.0f, 0.0f, -1.0f});
    // w is the distance in front of the camera: clip z is 100 here and dividing by w = 100 gives
    // 1.
    ExpectNear(p.MultiplyPoint({0.0f, 0.0f, -100.0f}), {0.0f, 0.0f, 1.0f}, 1e-4f);
    // At 90 degrees the top edge of the near plane is at y = 1, the right edge at x = aspect.
    ExpectNear(p.MultiplyPoint({2.0f, 1.0f, -1.0f}), {1.0f, 1.0f, -1.0f});
    // At distance 10 the half height is 10 and the half width 20, so this is the lower left edge.
    // Depth is not linear in z, so the expected z is taken from the matrix itself.
    ExpectNear(p.MultiplyPoint({-20.0f, -10.0f, -10.0f}), {-1.0f, -1.0f, p.MultiplyPoint({0, 0, -10.0f}).z});
    // A point in the camera plane has w = 0 and stays undivided.
    EXPECT_EQ(p.MultiplyPoint({1.0f, 1.0f, 0.0f}), Vector3(0.5f, 1.0f, -2.0202022f));
}

TEST(Matrix4x4Projection, OrthoMapsTheBoxToClipSpace)
{
    Matrix4x4 o = Matrix4x4::Ortho(-4.0f, 4.0f, -2.0f, 2.0f, 0.5f, 10.5f);
    ExpectNear(o.MultiplyPoint({-4.0f, -2.0f, -0.5f}), {-1.0f, -1.0f, -1.0f});
    ExpectNear(o.MultiplyPoint({4.0f, 2.0f, -10.5f}), {1.0f, 1.0f, 1.0f});
    // The depth midpoint, (0.5 + 10.5) / 2 = 5.5, maps to 0, as the mapping is linear here.
    ExpectNear(o.MultiplyPoint({0.0f, 0.0f, -5.5f}), {0.0f, 0.0f, 0.0f});
}

TEST(Matrix4x4Projection, LookAtPlacesAnObjectFacingTheTarget)
{
    Matrix4x4 m = Matrix4x4::LookAt({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 13.0f}, Vector3::Up());
    // The target lies straight along +z, so no turn is needed and only the translation remains.
    ExpectNear(m, Matrix4x4::Translate({1.0f, 2.0f, 3.0f}));
    Matrix4x4 side = Matrix4x4::LookAt(Vector3::Zero(), {5.0f, 0.0f, 0.0f}, Vector3::Up());
    ExpectNear(side.MultiplyVector(Vector3::Forward()), Vector3::Right());
    ExpectNear(side.MultiplyVector(Vector3::Up()), Vector3::Up());
    // With eye and target equal there is no direction to face: the rotation falls back to identity
    // and the position is kept.
    ExpectNear(Matrix4x4::LookAt({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, Vector3::Up()),
               Matrix4x4::Translate({1.0f, 1.0f, 1.0f}));
}

} // namespace
} // namespace korveld::engine
