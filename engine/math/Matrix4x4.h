#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace korveld::engine
{

/// 4x4 float matrix acting on column vectors (M * v), stored column-major so Data() can be handed
/// to OpenGL unchanged. Element (row, col) lives at Data()[col * 4 + row].
/// Transform matrices of objects map local space to world space in the left-handed frame.
struct Matrix4x4
{
    /// Column-major elements; identity by default.
    float elements[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    /// The identity matrix.
    constexpr Matrix4x4() = default;
    /// Matrix from four columns.
    Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2, const Vector4& column3);

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 Zero();

    /// Element access by row and column (0..3 each).
    float& operator()(int row, int col) { return elements[col * 4 + row]; }
    float operator()(int row, int col) const { return elements[col * 4 + row]; }
    /// Pointer to the 16 column-major elements.
    const float* Data() const { return elements; }

    Vector4 GetColumn(int index) const;
    Vector4 GetRow(int index) const;
    void SetColumn(int index, const Vector4& column);
    void SetRow(int index, const Vector4& row);
    /// Translation part (column 3, x y z).
    Vector3 GetPosition() const { return {elements[12], elements[13], elements[14]}; }

    /// Translation by offset.
    static Matrix4x4 Translate(const Vector3& offset);
    /// Rotation by a unit quaternion.
    static Matrix4x4 Rotate(const Quaternion& rotation);
    /// Axis-aligned scale.
    static Matrix4x4 Scale(const Vector3& scale);
    /// Translate(position) * Rotate(rotation) * Scale(scale): scale first, then rotate, then move.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

    /// OpenGL-style perspective projection: vertical field of view in degrees, aspect = width /
    /// height, near and far plane distances (> 0). Expects a view space that looks down -z and maps
    /// the view frustum to clip coordinates -1..1 in x, y and z.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    /// OpenGL-style orthographic projection of the box [left, right] x [bottom, top] x [-zNear, -zFar]
    /// onto -1..1 in each axis.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    /// Object-to-world matrix of an object at from whose +z faces to and whose +y leans toward up
    /// (columns right, up, forward, from). Identity rotation when to == from.
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

    float Determinant() const;
    /// General inverse; the zero matrix when the matrix is singular (determinant 0).
    Matrix4x4 Inverse() const;
    Matrix4x4 Transpose() const;
    bool IsIdentity() const;
    /// Rotation of the upper 3x3 after dividing out the column scales (assumes no shear).
    Quaternion GetRotation() const;
    /// Lengths of the first three columns (the scale of a TRS matrix without negative scale).
    Vector3 GetLossyScale() const;

    /// Full projective transform of a point: (M * (p, 1)).xyz / w; w = 0 leaves the result undivided.
    Vector3 MultiplyPoint(const Vector3& point) const;
    /// Affine transform of a point (ignores the bottom row): upper 3x4 * (p, 1).
    Vector3 MultiplyPoint3x4(const Vector3& point) const;
    /// Transform of a direction by the upper 3x3 (no translation).
    Vector3 MultiplyVector(const Vector3& direction) const;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;
    /// Exact element-wise equality.
    bool operator==(const Matrix4x4& o) const;
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }
};

} // namespace korveld::engine
