#pragma once

#include <cmath>

#include "engine/math/Vector2.h"

namespace korveld::engine
{

/// 3D vector of 32-bit floats in the engine's left-handed frame: x right, y up, z forward.
/// Positions are in metres. Sums are taken in component order (x, y, then z).
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    /// (v.x, v.y, 0).
    static constexpr Vector3 FromVector2(const Vector2& v) { return {v.x, v.y, 0.0f}; }
    /// Ground-plane point to 3D: (v.x, height, v.y).
    static constexpr Vector3 FromXZ(const Vector2& v, float height = 0.0f) { return {v.x, height, v.y}; }
    /// (x, y), dropping z.
    constexpr Vector2 XY() const { return {x, y}; }
    /// Ground-plane projection (x, z), dropping the height.
    constexpr Vector2 XZ() const { return {x, z}; }

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    /// Component by index (0 = x, 1 = y, 2 = z); other indices are a programmer error.
    float& operator[](int index) { return index == 0 ? x : (index == 1 ? y : z); }
    float operator[](int index) const { return index == 0 ? x : (index == 1 ? y : z); }

    /// Length, sqrt(x*x + y*y + z*z).
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// Squared length.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    /// Unit vector in the same direction; the zero vector when the magnitude is at most 1e-5.
    Vector3 Normalized() const
    {
        float magnitude = Magnitude();
        return magnitude > 1e-5f ? *this / magnitude : Zero();
    }
    /// Normalises in place with the rule of Normalized().
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    /// Cross product (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x).
    /// In this left-handed frame Cross(Up, Forward) = Right.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    /// Component-wise a + (b - a) * clamp01(t).
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
    {
        return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    /// Unsigned angle in degrees (0..180) with the cosine clamped to -1..1; 0 when either vector is
    /// (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to);
    /// Angle in degrees signed by the side of axis that Cross(from, to) points to (+ for 0).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    /// current moved toward target by at most maxDistanceDelta (target once within reach).
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
    /// Projection of v onto the line along onNormal (any length); zero when onNormal is (nearly) zero.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    /// v minus its projection onto planeNormal: the part of v lying in the plane.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
    /// Reflection of direction off a surface with the given unit normal.
    static Vector3 Reflect(const Vector3& direction, const Vector3& normal);
    /// Component-wise product.
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b)
    {
        return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b)
    {
        return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
    }
    /// v shortened to maxLength when longer; unchanged otherwise.
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength);

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }

    /// Approximate equality: squared distance below 1e-10.
    constexpr bool operator==(const Vector3& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }
};

constexpr Vector3 operator*(float s, const Vector3& v)
{
    return {s * v.x, s * v.y, s * v.z};
}

} // namespace korveld::engine
