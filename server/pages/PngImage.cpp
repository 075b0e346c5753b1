/*
 * Draws a small picture whose colours and mountain position come from a hash of its name, then
 * packs the pixels into a PNG. Drawing fills an RGB buffer row by row; encoding compresses it and
 * wraps header, data and end mark in checksummed chunks. Nothing but the name and the size enters
 * the drawing, so equal arguments give equal pixels.
 */
#include "server/pages/PngImage.h"

#include <zlib.h>

#include <cmath>

namespace korveld::server
{

namespace
{

// The length counts the data alone, while the checksum covers the type and the data, so both are
// joined first. `type` must have at least four characters.
void Chunk(std::string& out, const char* type, const std::string& data)
{
    // PNG stores integers with the highest byte first: 256 becomes 00 00 01 00.
    auto be32 = [&out](std::uint32_t v)
    {
        out.push_back(static_cast<char>(v >> 24));
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    be32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

/// FNV-1a: a stable hash of the name for its colours.
std::uint32_t HashOf(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text)
    {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

struct Rgb
{
    double r, g, b;
};

// Maps 0 up to but not including 1 onto the colour circle in six sectors, in each of which one
// channel rises or falls with `f`. For 0.25, x is 1.5, so sector 1 with f 0.5 gives {0.5, 1, 0}.
Rgb Hue(double h)
{
    const double x = h * 6.0;
    const int sector = static_cast<int>(x) % 6;
    const double f = x - std::floor(x);
    switch (sector)
    {
    case 0:
        return {1, f, 0};
    case 1:
        return {1 - f, 1, 0};
    case 2:
        return {0, 1, f};
    case 3:
        return {0, 1 - f, 1};
    case 4:
        return {f, 0, 1};
    default:
        return {1, 0, 1 - f};
    }
}

} // namespace

// `rgb` must hold at least width * height * 3 bytes; the size is not checked here.
std::string PngImage::Encode(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y)
    {
        // Each PNG row starts with a byte naming its filter; 0 means the pixels follow unchanged.
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * width * 3,
                   static_cast<std::size_t>(width) * 3);
    }
    // `size` goes in as the room available, the worst case for this input, and comes out as the
    // bytes written, to which the string is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(size);

    std::string header;
    for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    {
        header.push_back(static_cast<char>(v >> 24));
        header.push_back(static_cast<char>(v >> 16));
        header.push_back(static_cast<char>(v >> 8));
        header.push_back(static_cast<char>(v));
    }
    // 8 bits per channel, RGB, deflate, adaptive filtering, no interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

std::string PngImage::Render(std::string_view name, int width, int height)
{
    // Each of the three low bytes steers one feature: the lowest the sky, the next the stripes,
    // the third the place of the peak.
    const std::uint32_t hash = HashOf(name);
    const Rgb sky = Hue((hash & 0xff) / 256.0);
    const Rgb band = Hue(((hash >> 8) & 0xff) / 256.0);
    // Keeps the peak between a quarter and just under three quarters of the width: a byte of 128
    // gives 0.25 + 0.5 * 0.5 = 0.5, the middle.
    const double peak = 0.25 + ((hash >> 16) & 0xff) / 256.0 * 0.5;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            // A pale sky over a white mountain with a coloured stripe at its foot.
            const double ridge = 0.35 + 0.45 * std::fabs(u - peak) + 0.05 * std::sin(u * 23.0);
            // `v` grows downwards, so the red and green tint is strongest at the top edge and
            // fades towards the foot.
            Rgb c{0.55 + 0.45 * sky.r * (1 - v), 0.6 + 0.4 * sky.g * (1 - v), 0.75 + 0.25 * sky.b};
            if (v > ridge)
            {
                const double shade = 0.82 + 0.18 * (1 - (v - ridge));
                c = {shade, shade, shade + 0.03};
            }
            // Tested last, so the stripes cover both sky and mountain. At a height of 128 they
            // start at row 105.
            if (v > 0.82)
            {
                // x + y is constant along a diagonal, so the stripes slant; sums 0 to 11 are
                // bright, 12 to 23 dark, and so on.
                const bool stripe = ((x + y) / 12) % 2 == 0;
                c = stripe ? band : Rgb{band.r * 0.6, band.g * 0.6, band.b * 0.6};
            }
            std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Clamping matters: just under the ridge blue reaches almost 1.03, which would round
            // to 263 and wrap to 7 in a byte.
            pixel[0] = static_cast<std::uint8_t>(std::lround(std::fmin(1.0, c.r) * 255));
            pixel[1] = static_cast<std::uint8_t>(std::lround(std::fmin(1.0, c.g) * 255));
            pixel[2] = static_cast<std::uint8_t>(std::lround(std::fmin(1.0, c.b) * 255));
        }
    }
    return Encode(rgb, width, height);
}

} // namespace korveld::server
