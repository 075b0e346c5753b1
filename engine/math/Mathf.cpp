/*
 * Scalar helpers for integer conversion, standard math functions, and the wrapping and stepping of
 * values and angles. The ToInt functions first produce an integral float, then share
 * SaturatingToInt. Angle functions reduce a difference with Repeat and fold it onto the shorter
 * arc, so their inputs may lie several turns apart.
 */
#include "engine/math/Mathf.h"

#include <climits>
#include <cmath>

namespace korveld::engine::Mathf
{

namespace
{

// Float-to-int conversion without undefined behaviour: saturates outside the int range, NaN -> 0.
// 2147483648.0f is exactly 2^31; every float below it converts exactly after truncation.
int SaturatingToInt(float integral)
{
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(integral))
    {
        return 0;
    }
    if (integral >= 2147483648.0f)
    {
        return INT_MAX;
    }
    if (integral < -2147483648.0f)
    {
        return INT_MIN;
    }
    return static_cast<int>(integral);
}

} // namespace

float Floor(float value)
{
    return std::floor(value);
}
float Ceil(float value)
{
    return std::ceil(value);
}

float Round(float value)
{
    float lower = std::floor(value);
    // value - floor(value) is exact for every finite float, so the half test is exact too
    // (adding 0.5 first would round up values just below one half).
    float fraction = value - lower;
    if (fraction > 0.5f)
    {
        return lower + 1.0f;
    }
    if (fraction < 0.5f)
    {
        return lower;
    }
    // An exact half goes to the even neighbour: -2.5 has lower -3, whose remainder is -1, so the
    // result is -2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

int FloorToInt(float value)
{
    return SaturatingToInt(std::floor(value));
}
int CeilToInt(float value)
{
    return SaturatingToInt(std::ceil(value));
}
int RoundToInt(float value)
{
    return SaturatingToInt(Round(value));
}
int TruncateToInt(float value)
{
    return SaturatingToInt(std::trunc(value));
}

float Sqrt(float value)
{
    return std::sqrt(value);
}
float Pow(float base, float exponent)
{
    return std::pow(base, exponent);
}
float Exp(float value)
{
    return std::exp(value);
}
float Log(float value)
{
    return std::log(value);
}
float Log10(float value)
{
    return std::log10(value);
}
float Sin(float radians)
{
    return std::sin(radians);
}
float Cos(float radians)
{
    return std::cos(radians);
}
float Tan(float radians)
{
    return std::tan(radians);
}
float Asin(float value)
{
    return std::asin(value);
}
float Acos(float value)
{
    return std::acos(value);
}
float Atan(float value)
{
    return std::atan(value);
}
float Atan2(float y, float x)
{
    return std::atan2(y, x);
}

float Repeat(float t, float length)
{
    // Floor, unlike truncation, wraps negatives upward: -30 with length 360 gives 330. Rounding
    // can land a tiny negative t on length itself; length must not be zero.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    // With length 3, t = 4 folds to 3 - 1 = 2.
    return length - Abs(t - length);
}

float DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference 340 becomes -20; exactly 180 stays positive.
    if (delta > 180.0f)
    {
        delta -= 360.0f;
    }
    return delta;
}

float LerpAngle(float a, float b, float t)
{
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f)
    {
        delta -= 360.0f;
    }
    return a + delta * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta)
{
    if (Abs(target - current) <= maxDelta)
    {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta)
{
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta)
    {
        return target;
    }
    // The goal is the target on current's own turn: from 350 towards 10 by 5, it is 370 and the
    // result 355.
    return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b)
{
    // The floor of 8 * Epsilon lets two zeros pass the strict comparison. Near 1000 the tolerance
    // is about 0.001; equal infinities differ by NaN and answer false.
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

int NextPowerOfTwo(int value)
{
    if (value <= 1)
    {
        return 1;
    }
    // Without this cap the doubling below would overflow int before reaching value.
    if (value > (1 << 30))
    {
        return 1 << 30;
    }
    int result = 1;
    while (result < value)
    {
        result <<= 1;
    }
    return result;
}

} // namespace korveld::engine::Mathf
