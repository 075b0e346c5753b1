#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"

namespace korveld::engine
{

/// Decoded 8-bit RGBA image, rows from the top as image files store them.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Image file coding on stb_image / stb_image_write (the only place that includes them).
namespace ImageCodec
{
/// Decodes PNG, JPEG, BMP or TGA data to RGBA8. Fails for undecodable data and for images wider
/// or higher than maxSize (checked from the header, before any pixel memory is taken).
Result<DecodedImage> Decode(std::span<const std::uint8_t> data, int maxSize);
/// PNG encoding of width x height RGBA8 pixels given top row first.
Result<std::vector<std::uint8_t>> EncodePng(int width, int height, std::span<const std::uint8_t> rgba);
} // namespace ImageCodec

} // namespace korveld::engine
