#include "engine/render/ImageCodec.h"

#include <climits>
#include <cstring>
#include <string>

// The stb implementations live in this file only. They are third-party C written for its own
// warning set, so ours are relaxed around them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_NO_GIF
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace korveld::engine
{

namespace ImageCodec
{

Result<DecodedImage> Decode(std::span<const std::uint8_t> data, int maxSize)
{
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
    {
        return Result<DecodedImage>::Fail("image data empty or too large");
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0)
    {
        return Result<DecodedImage>::Fail(std::string("unreadable image: ") + stbi_failure_reason());
    }
    if (width < 1 || height < 1 || width > maxSize || height > maxSize)
    {
        return Result<DecodedImage>::Fail("image size " + std::to_string(width) + " x " + std::to_string(height) +
                                          " outside 1.." + std::to_string(maxSize));
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_PIXELS)
    {
        return Result<DecodedImage>::Fail("image size " + std::to_string(width) + " x " + std::to_string(height) +
                                          " over " + std::to_string(MAX_PIXELS) + " pixels");
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (pixels == nullptr)
    {
        return Result<DecodedImage>::Fail(std::string("image decode failed: ") + stbi_failure_reason());
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image.rgba.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    return Result<DecodedImage>::Ok(std::move(image));
}

namespace
{
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

Result<std::vector<std::uint8_t>> EncodePng(int width, int height, std::span<const std::uint8_t> rgba)
{
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (width < 1 || height < 1 || rgba.size() != expected)
    {
        return Result<std::vector<std::uint8_t>>::Fail("PNG encode: pixel data does not match the size");
    }
    std::vector<std::uint8_t> out;
    if (stbi_write_png_to_func(AppendBytes, &out, width, height, 4, rgba.data(), width * 4) == 0)
    {
        return Result<std::vector<std::uint8_t>>::Fail("PNG encode failed");
    }
    return Result<std::vector<std::uint8_t>>::Ok(std::move(out));
}

} // namespace ImageCodec

} // namespace korveld::engine
