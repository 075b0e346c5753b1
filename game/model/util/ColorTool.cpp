/*
 * Converts between RGB and hue, saturation and lightness, and swaps a colour's alpha. HSLtoRGB
 * derives two bounds from saturation and lightness and lets HueToRGB place each channel between
 * them, while the two FromRGB methods work from the largest and smallest channel.
 */
#include "game/model/util/ColorTool.h"

#include <algorithm>

namespace korveld
{

using engine::Color;

namespace
{

constexpr float ONE_THIRD = 0.33333334f;
constexpr float ONE_SIXTH = 0.16666667f;
constexpr float TWO_THIRDS = 0.6666667f;

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

Color ColorTool::SetAlpha(const Color& color, float alpha)
{
    return {color.r, color.g, color.b, alpha};
}

Color ColorTool::HSLtoRGB(float h, float s, float l)
{
    if (s == 0.0f)
    {
        return {l, l, l, 1.0f};
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    // Red and blue read the same hue curve a third of a turn ahead and behind; h = 0, s = 1, l =
    // 0.5 gives p = 0, q = 1 and thus red.
    const float r = HueToRGB(p, q, h + ONE_THIRD);
    const float g = HueToRGB(p, q, h);
    const float b = HueToRGB(p, q, h - ONE_THIRD);
    return {Clamp01(r), Clamp01(g), Clamp01(b), 1.0f};
}

float ColorTool::HueToRGB(float p, float q, float t)
{
    if (t < 0.0f)
    {
        t += 1.0f;
    }
    if (t > 1.0f)
    {
        t -= 1.0f;
    }
    if (t < ONE_SIXTH)
    {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f)
    {
        return q;
    }
    if (t < TWO_THIRDS)
    {
        return p + (q - p) * (TWO_THIRDS - t) * 6.0f;
    }
    return p;
}

float ColorTool::HueFromRGB(const Color& color)
{
    const float max = std::max(color.r, std::max(color.g, color.b));
    const float min = std::min(color.r, std::min(color.g, color.b));
    float d = max - min;
    if (d == 0.0f)
    {
        // A grey has only zero differences below, so any non-zero divisor yields hue 0.
        d = 0.01f;
    }
    float h = 0.0f;
    if (color.r == max)
    {
        // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, then 5.5 /
        // 6, about 0.917.
        h = (color.g - color.b) / d + (color.g < color.b ? 6.0f : 0.0f);
    }
    else if (color.g == max)
    {
        h = (color.b - color.r) / d + 2.0f;
    }
    else
    {
        h = (color.r - color.g) / d + 4.0f;
    }
    return h / 6.0f;
}

float ColorTool::LightnessFromRGB(const Color& color)
{
    const float max = std::max(color.r, std::max(color.g, color.b));
    const float min = std::min(color.r, std::min(color.g, color.b));
    return (max + min) / 2.0f;
}

} // namespace korveld
