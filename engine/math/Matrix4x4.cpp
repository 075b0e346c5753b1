/*
 * 4x4 transforms for column vectors, stored column by column, so element (row, column) sits at
 * column * 4 + row and translation fills column 3. The affine builders rely on a
 * default-constructed matrix being the identity and overwrite the entries they need; Perspective
 * starts from Zero instead. Determinant and Inverse share one cofactor computation. Products apply
 * the right-hand factor first, and the Multiply methods differ in whether they use translation and
 * the divide by w.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

Matrix4x4::Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2, const Vector4& column3)
{
    SetColumn(0, column0);
    SetColumn(1, column1);
    SetColumn(2, column2);
    SetColumn(3, column3);
}

Matrix4x4 Matrix4x4::Zero()
{
    Matrix4x4 result;
    for (float& e : result.elements)
    {
        e = 0.0f;
    }
    return result;
}

Vector4 Matrix4x4::GetColumn(int index) const
{
    // A column is four consecutive floats, whereas a row takes every fourth one; index must be
    // 0..3.
    const float* c = elements + index * 4;
    return {c[0], c[1], c[2], c[3]};
}

Vector4 Matrix4x4::GetRow(int index) const
{
    return {elements[index], elements[4 + index], elements[8 + index], elements[12 + index]};
}

void Matrix4x4::SetColumn(int index, const Vector4& column)
{
    float* c = elements + index * 4;
    c[0] = column.x;
    c[1] = column.y;
    c[2] = column.z;
    c[3] = column.w;
}

void Matrix4x4::SetRow(int index, const Vector4& row)
{
    elements[index] = row.x;
    elements[4 + index] = row.y;
    elements[8 + index] = row.z;
    elements[12 + index] = row.w;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& offset)
{
    Matrix4x4 m;
    m(0, 3) = offset.x;
    m(1, 3) = offset.y;
    m(2, 3) = offset.z;
    return m;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q)
{
    // q must have unit length, as nothing is normalised here. A quarter turn about z, (0, 0,
    // 0.7071, 0.7071), gives zz = 1 and wz = 1, so column 0 becomes (0, 1, 0): x turns onto y.
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 m;
    m(0, 0) = 1.0f - (yy + zz);
    m(1, 0) = xy + wz;
    m(2, 0) = xz - wy;
    m(0, 1) = xy - wz;
    m(1, 1) = 1.0f - (xx + zz);
    m(2, 1) = yz + wx;
    m(0, 2) = xz + wy;
    m(1, 2) = yz - wx;
    m(2, 2) = 1.0f - (xx + yy);
    return m;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& scale)
{
    Matrix4x4 m;
    m(0, 0) = scale.x;
    m(1, 1) = scale.y;
    m(2, 2) = scale.z;
    return m;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
{
    // Same as Translate * Rotate * Scale, without the two full products.
    Matrix4x4 m = Rotate(rotation);
    for (int row = 0; row < 3; ++row)
    {
        // Rotate * Scale multiplies whole columns; scaling rows instead would apply the scale
        // after the rotation.
        m(row, 0) *= scale.x;
        m(row, 1) *= scale.y;
        m(row, 2) *= scale.z;
    }
    m(0, 3) = position.x;
    m(1, 3) = position.y;
    m(2, 3) = position.z;
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    // Cotangent of half the vertical field of view; aspect is width over height and affects x
    // alone.
    float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    float depth = zNear - zFar;
    // Zero rather than identity, because (3, 3) must be 0 for w to come out as -z.
    Matrix4x4 m = Zero();
    m(0, 0) = f / aspect;
    m(1, 1) = f;
    // Depth maps to -1..1 with the camera looking along -z. Near 1 and far 3 give -2 and -3 here:
    // z = -1 yields -1 with w 1, and z = -3 yields 3 with w 3, that is 1.
    m(2, 2) = (zFar + zNear) / depth;
    m(2, 3) = 2.0f * zFar * zNear / depth;
    m(3, 2) = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4 m;
    // Each axis is scaled to a span of 2 and shifted to -1..1: left 0 and right 800 give 0.0025
    // and -1, so x = 800 lands on 1. Opposite bounds must differ.
    m(0, 0) = 2.0f / (right - left);
    m(1, 1) = 2.0f / (top - bottom);
    m(2, 2) = -2.0f / (zFar - zNear);
    m(0, 3) = -(right + left) / (right - left);
    m(1, 3) = -(top + bottom) / (top - bottom);
    m(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up)
{
    // The result is a placement, not a view matrix: it takes the local origin to from.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::One());
}

namespace
{

// Cofactor expansion shared by Determinant and Inverse. Works on the flat array; because
// inverse(transpose(M)) = transpose(inverse(M)) the layout (row- or column-major) does not matter.
struct Adjugate
{
    // Transposed cofactors, not yet divided by det.
    float inv[16];
    float det;
};

Adjugate ComputeAdjugate(const float* m)
{
    Adjugate a{};
    float* inv = a.inv;
    // Each entry is the signed 3x3 determinant left after striking one row and one column, written
    // out as six products. The indices are already transposed, so Inverse only has to divide. For
    // diag(2, 3, 4, 1), inv[0] = 3 * 4 * 1 = 12.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expansion along the first four stored elements reuses the cofactors above; the diagonal
    // example gives 2 * 12 = 24.
    a.det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    return a;
}

} // namespace

float Matrix4x4::Determinant() const
{
    return ComputeAdjugate(elements).det;
}

Matrix4x4 Matrix4x4::Inverse() const
{
    Adjugate a = ComputeAdjugate(elements);
    // A singular matrix, or one whose determinant overflowed or is NaN, answers the zero matrix.
    // The test is for exact zero, so a uniform scale of 0.001, with determinant near 1e-9, still
    // inverts.
    if (a.det == 0.0f || !std::isfinite(a.det))
    {
        return Zero();
    }
    Matrix4x4 result;
    float invDet = 1.0f / a.det;
    for (int i = 0; i < 16; ++i)
    {
        result.elements[i] = a.inv[i] * invDet;
    }
    return result;
}

Matrix4x4 Matrix4x4::Transpose() const
{
    Matrix4x4 result;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            result(row, col) = (*this)(col, row);
        }
    }
    return result;
}

bool Matrix4x4::IsIdentity() const
{
    // The comparison is exact, so a product of a matrix and its inverse may answer false through
    // rounding.
    return *this == Matrix4x4();
}

Quaternion Matrix4x4::GetRotation() const
{
    Vector3 right = GetColumn(0).XYZ().Normalized();
    Vector3 up = GetColumn(1).XYZ().Normalized();
    Vector3 forward = GetColumn(2).XYZ().Normalized();
    // Normalising strips the scale; an axis that comes out as zero has no direction, so no
    // rotation can be read from it.
    if (right.SqrMagnitude() == 0.0f || up.SqrMagnitude() == 0.0f || forward.SqrMagnitude() == 0.0f)
    {
        return Quaternion::Identity();
    }
    return Quaternion::FromAxes(right, up, forward);
}

Vector3 Matrix4x4::GetLossyScale() const
{
    // Lengths carry no sign: a scale of -2 reads as 2.
    return {GetColumn(0).XYZ().Magnitude(), GetColumn(1).XYZ().Magnitude(), GetColumn(2).XYZ().Magnitude()};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const
{
    const Matrix4x4& m = *this;
    Vector3 r(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
              m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
              m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
    float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    // Perspective matrices need this divide; affine ones have w = 1 and are unaffected. With w = 0
    // the undivided sum is returned.
    if (w != 0.0f)
    {
        r = r / w;
    }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const
{
    const Matrix4x4& m = *this;
    // Row 3 is left out, which matches MultiplyPoint for affine matrices, whose last row is (0, 0,
    // 0, 1), and saves the divide.
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const
{
    const Matrix4x4& m = *this;
    // Column 3 is left out, so directions turn and scale but do not shift.
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const
{
    // A separate result keeps both operands intact while they are read, so m = m * m works. (a *
    // b) * v equals a * (b * v), up to rounding.
    Matrix4x4 result;
    for (int col = 0; col < 4; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            const Matrix4x4& a = *this;
            result(row, col) =
                a(row, 0) * o(0, col) + a(row, 1) * o(1, col) + a(row, 2) * o(2, col) + a(row, 3) * o(3, col);
        }
    }
    return result;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const
{
    const Matrix4x4& m = *this;
    // v.w weights the translation: 1 applies it, 0 drops it. The resulting w is handed back
    // undivided.
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
            m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const
{
    for (int i = 0; i < 16; ++i)
    {
        // Exact float comparison, unlike the approximate equality of Bounds and Color; a NaN
        // element makes a matrix unequal even to itself.
        if (elements[i] != o.elements[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace korveld::engine
