#pragma once

#include <cstdint>
#include <limits>

/// Scalar helpers shared by every math type. All work in 32-bit floats; the interpolations clamp
/// their factor to 0..1 unless their name says "Unclamped", because gameplay code relies on it.
/// Conversions to int saturate at the int range (NaN gives 0) instead of invoking undefined
/// behaviour; inside the range FloorToInt/CeilToInt/RoundToInt/TruncateToInt are exact.
namespace korveld::engine::Mathf
{

/// Pi as a float.
inline constexpr float PI = 3.14159265358979323846f;
/// Multiply degrees by this to get radians.
inline constexpr float Deg2Rad = PI / 180.0f;
/// Multiply radians by this to get degrees.
inline constexpr float Rad2Deg = 180.0f / PI;
/// Smallest positive (denormal) float.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
/// Positive and negative infinity.
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

/// Absolute value.
constexpr float Abs(float value)
{
    return value < 0.0f ? -value : value;
}
constexpr int Abs(int value)
{
    return value < 0 ? -value : value;
}
/// Smaller / larger of two values (the first when they compare equal).
constexpr float Min(float a, float b)
{
    return b < a ? b : a;
}
constexpr int Min(int a, int b)
{
    return b < a ? b : a;
}
constexpr float Max(float a, float b)
{
    return b > a ? b : a;
}
constexpr int Max(int a, int b)
{
    return b > a ? b : a;
}

/// value limited to [min, max]; min wins when min > max.
constexpr float Clamp(float value, float min, float max)
{
    return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max)
{
    return value < min ? min : (value > max ? max : value);
}
/// value limited to [0, 1].
constexpr float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/// +1 for value >= 0 (zero included), -1 otherwise.
constexpr float Sign(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}

/// a + (b - a) * clamp01(t).
constexpr float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
/// a + (b - a) * t with t unrestricted.
constexpr float LerpUnclamped(float a, float b, float t)
{
    return a + (b - a) * t;
}
/// clamp01((value - a) / (b - a)); 0 when a == b.
constexpr float InverseLerp(float a, float b, float value)
{
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}
/// Hermite ease between from and to: t is clamped, then s = 3t^2 - 2t^3 and the result is
/// to * s + from * (1 - s), so it starts and ends with zero slope.
constexpr float SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

/// Largest integer value not above value, as a float.
float Floor(float value);
/// Smallest integer value not below value, as a float.
float Ceil(float value);
/// Nearest integer value as a float; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Independent of the floating-point environment's rounding mode.
float Round(float value);
/// Floor / Ceil / Round converted to int (saturating, NaN -> 0).
int FloorToInt(float value);
int CeilToInt(float value);
int RoundToInt(float value);
/// Truncation toward zero, as a C++ cast would do, but saturating (NaN -> 0).
int TruncateToInt(float value);

/// Square root, powers, exponentials and trigonometry in float (radians).
float Sqrt(float value);
float Pow(float base, float exponent);
float Exp(float value);
float Log(float value);
float Log10(float value);
float Sin(float radians);
float Cos(float radians);
float Tan(float radians);
float Asin(float value);
float Acos(float value);
float Atan(float value);
float Atan2(float y, float x);

/// t wrapped into [0, length): t - floor(t / length) * length, clamped to [0, length].
float Repeat(float t, float length);
/// t bounced between 0 and length: 0 at t = 0, length at t = length, back to 0 at 2 * length.
float PingPong(float t, float length);
/// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
/// Interpolation between two angles in degrees along the shorter arc; t clamped to 0..1.
/// The result is not wrapped into 0..360 (a + shortest delta * t).
float LerpAngle(float a, float b, float t);
/// current moved toward target by at most maxDelta (target itself once within reach).
/// A negative maxDelta moves away from target.
float MoveTowards(float current, float target, float maxDelta);
/// Like MoveTowards for angles in degrees, along the shorter arc.
float MoveTowardsAngle(float current, float target, float maxDelta);

/// True when a and b are within a relative tolerance of 1e-6 (or 8 * Epsilon near zero).
bool Approximately(float a, float b);

/// True when value is a positive power of two.
constexpr bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
/// Smallest power of two >= value (1 for value <= 1; saturates at 2^30).
int NextPowerOfTwo(int value);

} // namespace korveld::engine::Mathf
