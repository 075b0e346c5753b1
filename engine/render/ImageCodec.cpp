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
// PNG is the one picture format of the game's content and downloads. The others stay out: TGA has no signature,
// so any bytes pass for one (and a few announce millions of pixels), and the packaged JPEG decoder writes past its
// Huffman tables on damaged data.
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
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

namespace
{
constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

/// False when a PNG chunk announces more bytes than follow it. stb_image sizes its buffer for the image data from
/// the announced lengths before reading them, so a few bytes announcing a chunk of 2 GiB would take that memory.
bool PngChunksFit(std::span<const std::uint8_t> data)
{
    std::size_t at = sizeof(PNG_SIGNATURE);
    while (at + 12 <= data.size())
    {
        const std::uint32_t length = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                                     std::uint32_t(data[at + 2]) << 8 | std::uint32_t(data[at + 3]);
        if (length > data.size() - at - 12)
            return false;
        if (std::memcmp(data.data() + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + static_cast<std::size_t>(length);
    }
    return at == data.size();
}
} // namespace

Result<DecodedImage> Decode(std::span<const std::uint8_t> data, int maxSize)
{
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
    {
        return Result<DecodedImage>::Fail("image data empty or too large");
    }
    if (data.size() >= sizeof(PNG_SIGNATURE) && std::memcmp(data.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0 &&
        !PngChunksFit(data))
    {
        return Result<DecodedImage>::Fail("damaged PNG: a chunk runs past the end of the data");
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
