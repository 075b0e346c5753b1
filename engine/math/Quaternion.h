#pragma once

#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// Rotation as a unit quaternion (x, y, z, w) in the left-handed frame (x right, y up, z forward).
/// A positive angle about +y turns +z toward +x. Angles in the interface are degrees.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    /// Result of ToAngleAxis: angle in degrees (0..360) and the unit axis.
    struct AxisAngle
    {
        float angle = 0.0f;
        Vector3 axis = Vector3::Right();
    };

    /// The identity rotation.
    constexpr Quaternion() = default;
    constexpr Quaternion(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {
    }

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    /// Rotation by Euler angles in degrees that applies z (roll) first, then x (pitch), then
    /// y (yaw): Euler(x, y, z) = AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward).
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    /// Euler angles (degrees, each in [0, 360)) with Euler(EulerAngles()) equal to this rotation.
    /// At x = 90 or 270 (gimbal lock) z is reported as 0 and y carries the whole turn.
    Vector3 EulerAngles() const;

    /// Rotation by angle degrees about axis (any length); identity when axis is (nearly) zero.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    /// Angle (degrees, 0..360) and unit axis of this rotation; axis +x for the identity.
    AxisAngle ToAngleAxis() const;

    /// Rotation that maps +z to forward and +y as near to upwards as possible.
    /// A (nearly) zero forward gives the identity; a forward parallel to upwards (or a zero upwards)
    /// gives the shortest-arc rotation from +z to forward.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::Up());
    /// Shortest-arc rotation taking the direction of from to that of to. Identity when either is
    /// (nearly) zero. Opposite directions turn 180 degrees about the axis nearest to world up that is
    /// perpendicular to from (world right when from is vertical).
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    /// Rotation whose local axes are the given orthonormal right, up and forward vectors.
    static Quaternion FromAxes(const Vector3& right, const Vector3& up, const Vector3& forward);

    /// Angle in degrees (0..180) between two rotations; 0 when they are (nearly) equal.
    static float Angle(const Quaternion& a, const Quaternion& b);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    /// Inverse rotation (conjugate divided by the squared norm); identity for a zero quaternion.
    static Quaternion Inverse(const Quaternion& q);
    /// q scaled to unit length; identity when its length is at most 1e-5.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion Normalized() const { return Normalize(*this); }

    /// Normalised linear blend on the shorter arc, t clamped to 0..1.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    /// Normalised linear blend on the shorter arc with t unrestricted.
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    /// Spherical interpolation on the shorter arc, t clamped to 0..1 (constant angular speed).
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    /// Spherical interpolation on the shorter arc with t unrestricted.
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    /// from turned toward to by at most maxDegrees (to itself once within reach).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

    /// Composition: (a * b) * v rotates v by b first, then by a.
    constexpr Quaternion operator*(const Quaternion& b) const
    {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    /// v rotated by this (unit) quaternion: v + w t + u x t with u = (x, y, z) and t = 2 (u x v).
    constexpr Vector3 operator*(const Vector3& v) const
    {
        Vector3 u(x, y, z);
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }

    /// Same rotation: |Dot| > 1 - 1e-6 (q and -q are equal).
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

} // namespace korveld::engine
