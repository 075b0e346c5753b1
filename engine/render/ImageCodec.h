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
/// Most pixels of one decoded image (8192 x 8192: 256 MiB of RGBA8), whatever its sides.
constexpr std::uint64_t MAX_PIXELS = std::uint64_t{8192} * 8192;
/// Decodes PNG data to RGBA8. Fails for undecodable data, for images wider or higher than
/// maxSize and for images of more than MAX_PIXELS (checked from the header, before any pixel memory is taken): a
/// few compressed bytes can announce an image of gigabytes.
Result<DecodedImage> Decode(std::span<const std::uint8_t> data, int maxSize);
/// PNG encoding of width x height RGBA8 pixels given top row first.
Result<std::vector<std::uint8_t>> EncodePng(int width, int height, std::span<const std::uint8_t> rgba);
} // namespace ImageCodec

} // namespace korveld::engine
