/*
 * Blending and sRGB transfer functions for float colours; the conversions run each colour channel
 * through a file-local helper and pass alpha through untouched.
 */
#include "engine/math/Color.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

namespace
{

float ToLinearChannel(float c)
{
    // Negative input takes the straight segment, so pow sees no negative base, which would give
    // NaN. Input above 1 is not clamped; 0.5 becomes about 0.214.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToGammaChannel(float c)
{
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

} // namespace

Color Color::Lerp(const Color& from, const Color& to, float t)
{
    return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

Color Color::LerpUnclamped(const Color& from, const Color& to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

float Color::MaxColorComponent() const
{
    return Mathf::Max(Mathf::Max(r, g), b);
}

Color Color::ToLinear() const
{
    return {ToLinearChannel(r), ToLinearChannel(g), ToLinearChannel(b), a};
}

Color Color::ToGamma() const
{
    return {ToGammaChannel(r), ToGammaChannel(g), ToGammaChannel(b), a};
}

} // namespace korveld::engine
