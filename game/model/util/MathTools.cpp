/*
 * Small helpers on pairs of numbers: range tests with both ends excluded and bounds in either
 * order, cancelling of two amounts, and choice by magnitude.
 */
#include "game/model/util/MathTools.h"

#include <cmath>

namespace korveld
{

bool MathTools::Between(float value, float a, float b)
{
    return (a < value && value < b) || (b < value && value < a);
}

bool MathTools::Between(std::int32_t value, std::int32_t a, std::int32_t b)
{
    return (a < value && value < b) || (b < value && value < a);
}

void MathTools::ReduceAboveZero(float& a, float& b)
{
    if (a < 0.0f || b < 0.0f)
    {
        return;
    }
    // Takes the smaller amount from both: 5 and 3 become 2 and 0.
    if (a > b)
    {
        a = a - b;
        b = 0.0f;
    }
    else
    {
        b = b - a;
        a = 0.0f;
    }
}

float MathTools::FarthestFromZero(float a, float b)
{
    return std::fabs(a) > std::fabs(b) ? a : b;
}

float MathTools::ClampedFarthestFromZero(float a, float b)
{
    const bool aPositive = a >= 0.0f;
    const bool bPositive = b >= 0.0f;
    // Zero counts as positive, so 0 and -4 give 0, while -2 and -5 give -5.
    return aPositive == bPositive ? FarthestFromZero(a, b) : 0.0f;
}

} // namespace korveld
