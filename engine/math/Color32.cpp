/*
 * Conversion and blending of byte colours, computed in float and held to 0..255 before narrowing;
 * conversion to bytes rounds, whereas blending truncates.
 */
#include "engine/math/Color32.h"

#include "engine/math/Mathf.h"

namespace korveld::engine
{

namespace
{

std::uint8_t ToByte(float channel)
{
    // The clamp must precede the cast, which would otherwise wrap modulo 256. 0.5 gives 127.5 and
    // rounds to the even 128; NaN passes the clamp and ends as 0.
    return static_cast<std::uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(channel) * 255.0f));
}

// Truncation toward zero, held to the byte range so an unclamped blend cannot wrap around.
std::uint8_t BlendByte(std::uint8_t from, std::uint8_t to, float t)
{
    // Bytes promote to int, so to - from may be negative. 10 to 20 at 0.25 gives 12.5, stored as
    // 12; 200 to 250 at 2 gives 300, held to 255.
    float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
    return static_cast<std::uint8_t>(Mathf::Clamp(Mathf::TruncateToInt(value), 0, 255));
}

} // namespace

Color32 Color32::FromColor(const Color& color)
{
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

Color Color32::ToColor() const
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

Color32 Color32::Lerp(const Color32& from, const Color32& to, float t)
{
    return LerpUnclamped(from, to, Mathf::Clamp01(t));
}

Color32 Color32::LerpUnclamped(const Color32& from, const Color32& to, float t)
{
    return {BlendByte(from.r, to.r, t), BlendByte(from.g, to.g, t), BlendByte(from.b, to.b, t),
            BlendByte(from.a, to.a, t)};
}

} // namespace korveld::engine
