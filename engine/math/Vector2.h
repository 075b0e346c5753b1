#pragma once

#include <cmath>

namespace korveld::engine
{

struct Vector3;

/// 2D vector of 32-bit floats. On the ground plane it holds the world x and z of a position, in
/// metres (see Vector3::XZ / Vector3::FromXZ). Sums are taken in component order (x, then y).
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float xValue, float yValue) : x(xValue), y(yValue) {}

    /// (x, y) of a 3D vector, dropping z.
    static Vector2 FromVector3(const Vector3& v);

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }

    /// Component by index (0 = x, 1 = y); other indices are a programmer error.
    float& operator[](int index) { return index == 0 ? x : y; }
    float operator[](int index) const { return index == 0 ? x : y; }

    /// Length, sqrt(x*x + y*y).
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// Squared length, x*x + y*y.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    /// Unit vector in the same direction; the zero vector when the magnitude is at most 1e-5.
    Vector2 Normalized() const
    {
        float magnitude = Magnitude();
        return magnitude > 1e-5f ? *this / magnitude : Zero();
    }
    /// Normalises in place with the rule of Normalized().
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    /// z component of the 3D cross product (a.x * b.y - a.y * b.x): positive when b lies
    /// counter-clockwise of a in the x/y plane.
    static constexpr float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
    /// Component-wise a + (b - a) * clamp01(t).
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t)
    {
        return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    /// Unsigned angle in degrees (0..180); cosine clamped to -1..1; 0 when either is near zero.
    static float Angle(const Vector2& from, const Vector2& to);
    /// Angle in degrees, positive when to lies counter-clockwise of from (sign +1 for collinear).
    static float SignedAngle(const Vector2& from, const Vector2& to);
    /// current moved toward target by at most maxDistanceDelta.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
    /// Reflection of direction off a surface with the given (unit) normal.
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal);
    /// (-y, x): the vector turned 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    /// Component-wise product.
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b)
    {
        return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b)
    {
        return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y};
    }
    /// v shortened to maxLength when longer; unchanged otherwise.
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength);

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    /// Component-wise product.
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    /// Component-wise quotient.
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    constexpr Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }

    /// Approximate equality: squared distance below 1e-10.
    constexpr bool operator==(const Vector2& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }
};

constexpr Vector2 operator*(float s, const Vector2& v)
{
    return {s * v.x, s * v.y};
}

} // namespace korveld::engine
