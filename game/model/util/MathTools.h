#pragma once

#include <cstdint>

namespace korveld
{

/// Scalar comparisons shared by the ski-settings text and the slalom physics.
class MathTools
{
public:
    /// True when `value` lies strictly between a and b, in either order; false at an end and for any NaN.
    static bool Between(float value, float a, float b);
    static bool Between(std::int32_t value, std::int32_t a, std::int32_t b);
    /// When both are at least 0, subtracts the smaller from the larger and sets the smaller to 0 (ties: b keeps
    /// b - a = 0 and a becomes 0). When either is below 0 nothing changes.
    static void ReduceAboveZero(float& a, float& b);
    /// a when |a| > |b|, else b (ties give b).
    static float FarthestFromZero(float a, float b);
    /// `FarthestFromZero(a, b)` when a and b have the same sign (0 counts as positive), else 0.
    static float ClampedFarthestFromZero(float a, float b);
};

} // namespace korveld
