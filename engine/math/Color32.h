#pragma once

#include <cstdint>

#include "engine/math/Color.h"

namespace korveld::engine
{

/// RGBA colour of 8-bit channels (0..255), the layout of vertex colours and textures.
struct Color32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    /// Each channel clamped to 0..1, times 255, rounded to nearest (halves to even).
    static Color32 FromColor(const Color& color);
    /// Each channel divided by 255.
    Color ToColor() const;

    /// Channel-wise a + (b - a) * clamp01(t), truncated toward zero.
    static Color32 Lerp(const Color32& from, const Color32& to, float t);
    /// As Lerp with t unrestricted; each channel is then held to 0..255 rather than wrapping.
    static Color32 LerpUnclamped(const Color32& from, const Color32& to, float t);

    constexpr bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color32& o) const { return !(*this == o); }
};

} // namespace korveld::engine
