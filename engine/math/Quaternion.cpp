#include "engine/math/Quaternion.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

namespace
{

// Above this |cos| between two quaternions Slerp falls back to the normalised blend: sin(theta)
// would be too small to divide by, and the two paths differ by far less than float precision there.
constexpr float SLERP_LINEAR_THRESHOLD = 0.9995f;

// Angle in degrees wrapped into [0, 360).
float WrapDegrees(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0)
    {
        wrapped += 360.0;
    }
    float result = static_cast<float>(wrapped);
    // Values a hair below 360 round up to 360 in float; -0 becomes +0.
    if (result >= 360.0f || result == 0.0f)
    {
        result = 0.0f;
    }
    return result;
}

} // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees)
{
    float hx = xDegrees * Mathf::Deg2Rad * 0.5f;
    float hy = yDegrees * Mathf::Deg2Rad * 0.5f;
    float hz = zDegrees * Mathf::Deg2Rad * 0.5f;
    float sx = std::sin(hx);
    float cx = std::cos(hx);
    float sy = std::sin(hy);
    float cy = std::cos(hy);
    float sz = std::sin(hz);
    float cz = std::cos(hz);
    // Expanded product qy * qx * qz of the three single-axis rotations.
    return {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
}

Vector3 Quaternion::EulerAngles() const
{
    // Read the angles off the rotation matrix R = Ry * Rx * Rz:
    //   R12 = -sin x, R02 = sin y cos x, R22 = cos y cos x, R10 = cos x sin z, R11 = cos x cos z.
    // Doubles keep the decomposition exact for the float quaternion even close to the poles.
    double qx = x;
    double qy = y;
    double qz = z;
    double qw = w;
    double norm = qx * qx + qy * qy + qz * qz + qw * qw;
    if (norm <= 0.0)
    {
        return Vector3::Zero();
    }
    double s = 2.0 / norm;
    double m12 = s * (qy * qz - qw * qx);
    double m02 = s * (qx * qz + qw * qy);
    double m22 = 1.0 - s * (qx * qx + qy * qy);
    double m10 = s * (qx * qy + qw * qz);
    double m11 = 1.0 - s * (qx * qx + qz * qz);
    double m00 = 1.0 - s * (qy * qy + qz * qz);
    double m20 = s * (qx * qz - qw * qy);

    double cosX = std::sqrt(m10 * m10 + m11 * m11);
    double ax = std::atan2(-m12, cosX);
    double ay = 0.0;
    double az = 0.0;
    if (cosX > 1e-7)
    {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    }
    else
    {
        // Gimbal lock: only y - z (x = 90) or y + z (x = 270) is defined; give it all to y.
        ay = std::atan2(-m20, m00);
    }
    constexpr double RAD2DEG = 57.295779513082320876798154814105;
    return {WrapDegrees(ax * RAD2DEG), WrapDegrees(ay * RAD2DEG), WrapDegrees(az * RAD2DEG)};
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis)
{
    Vector3 unit = axis.Normalized();
    if (unit.SqrMagnitude() == 0.0f)
    {
        return Identity();
    }
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion::AxisAngle Quaternion::ToAngleAxis() const
{
    Quaternion q = Normalize(*this);
    AxisAngle result;
    result.angle = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    float sinHalf = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    if (sinHalf > 1e-6f)
    {
        result.axis = Vector3(q.x / sinHalf, q.y / sinHalf, q.z / sinHalf).Normalized();
    }
    else
    {
        result.angle = 0.0f;
        result.axis = Vector3::Right();
    }
    return result;
}

Quaternion Quaternion::FromAxes(const Vector3& right, const Vector3& up, const Vector3& forward)
{
    // Columns of the rotation matrix are right, up and forward.
    float m00 = right.x, m10 = right.y, m20 = right.z;
    float m01 = up.x, m11 = up.y, m21 = up.z;
    float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Branch on the largest diagonal term so the square root never sees a small argument.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 > m22)
    {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards)
{
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f)
    {
        return Identity();
    }
    Vector3 r = Vector3::Cross(upwards.Normalized(), f).Normalized();
    if (r.SqrMagnitude() == 0.0f)
    {
        // No usable up: the roll is undefined, take the shortest turn from +z.
        return FromToRotation(Vector3::Forward(), f);
    }
    Vector3 u = Vector3::Cross(f, r);
    return FromAxes(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to)
{
    Vector3 f = from.Normalized();
    Vector3 t = to.Normalized();
    if (f.SqrMagnitude() == 0.0f || t.SqrMagnitude() == 0.0f)
    {
        return Identity();
    }
    float d = Vector3::Dot(f, t);
    if (d < -0.999999f)
    {
        // Opposite: any axis perpendicular to from works; prefer the one nearest world up so a
        // horizontal about-turn stays a turn about the vertical.
        Vector3 axis = Vector3::ProjectOnPlane(Vector3::Up(), f).Normalized();
        if (axis.SqrMagnitude() == 0.0f)
        {
            axis = Vector3::ProjectOnPlane(Vector3::Right(), f).Normalized();
        }
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // Half-way construction: (cross, 1 + dot) is twice cos(theta/2) times the wanted rotation.
    Vector3 c = Vector3::Cross(f, t);
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b)
{
    float d = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Inverse(const Quaternion& q)
{
    float n = Dot(q, q);
    if (n == 0.0f)
    {
        return Identity();
    }
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(const Quaternion& q)
{
    float magnitude = std::sqrt(Dot(q, q));
    if (magnitude <= 1e-5f)
    {
        return Identity();
    }
    return {q.x / magnitude, q.y / magnitude, q.z / magnitude, q.w / magnitude};
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t)
{
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t)
{
    // b and -b are the same rotation; blend toward whichever lies on the shorter arc.
    Quaternion e = Dot(a, b) < 0.0f ? Quaternion(-b.x, -b.y, -b.z, -b.w) : b;
    return Normalize({a.x + (e.x - a.x) * t, a.y + (e.y - a.y) * t, a.z + (e.z - a.z) * t, a.w + (e.w - a.w) * t});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t)
{
    float cosTheta = Dot(a, b);
    Quaternion e = b;
    if (cosTheta < 0.0f)
    {
        cosTheta = -cosTheta;
        e = {-b.x, -b.y, -b.z, -b.w};
    }
    if (cosTheta > SLERP_LINEAR_THRESHOLD)
    {
        return LerpUnclamped(a, e, t);
    }
    float theta = std::acos(cosTheta);
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return Normalize({a.x * wa + e.x * wb, a.y * wa + e.y * wb, a.z * wa + e.z * wb, a.w * wa + e.w * wb});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees)
{
    float angle = Angle(from, to);
    if (angle == 0.0f)
    {
        return to;
    }
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegrees / angle));
}

bool Quaternion::operator==(const Quaternion& o) const
{
    return Mathf::Abs(Dot(*this, o)) > 1.0f - 1e-6f;
}

} // namespace korveld::engine
