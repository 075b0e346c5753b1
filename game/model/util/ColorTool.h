#pragma once

#include "engine/math/Color.h"

namespace korveld
{

/// Colour conversions for the outfit colour controls, the graphics settings and the snow particles. Channels,
/// hue, saturation and lightness are floats in 0..1.
class ColorTool
{
public:
    /// `color` with its alpha replaced.
    static engine::Color SetAlpha(const engine::Color& color, float alpha);
    /// Opaque colour from hue, saturation and lightness; grey (l, l, l) when s is exactly 0.
    static engine::Color HSLtoRGB(float h, float s, float l);
    /// One channel of the HSL conversion for the hue position `t` (wrapped once into 0..1).
    static float HueToRGB(float p, float q, float t);
    /// Hue in 0..1 of the colour's r, g, b (alpha ignored); 0 for a grey. Ties of the largest channel go to red,
    /// then green.
    static float HueFromRGB(const engine::Color& color);
    /// (max + min) / 2 of r, g, b.
    static float LightnessFromRGB(const engine::Color& color);
};

} // namespace korveld
