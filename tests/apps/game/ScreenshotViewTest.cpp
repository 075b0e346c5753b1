// The picture the game's smoke run writes must show a plausible view of the ski area: opaque, sky across the top,
// ground across the bottom, and no single colour over half of it. The judge is tried on small pictures first, so a
// broken view (a camera clearing half the screen to another colour, a view from inside the ground, an empty sky)
// is known to fail it.
#include "engine/prefs/AtomicFile.h"
#include "engine/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace korveld
{
namespace
{

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
};

/// Sum of the channel differences, 0..765.
int Distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

/// Share of the top and bottom tenth of the rows that must be sky and ground.
constexpr double BAND_SHARE = 0.8;
/// Channel-sum distance within which a pixel is the sky's colour (a little haze allowed), and beyond which it is
/// clearly something else.
constexpr int SKY_TOLERANCE = 30;
constexpr int GROUND_DISTANCE = 45;
/// A sky is blue: its blue channel at least this far above its red one.
constexpr int SKY_BLUE_OVER_RED = 40;

/// Empty when the RGBA picture (rows from the top) is a plausible view; otherwise why not.
std::string JudgeView(const engine::DecodedImage& image)
{
    const int w = image.width, h = image.height;
    if (w < 10 || h < 10 || image.rgba.size() != static_cast<std::size_t>(w) * h * 4)
        return "no picture";
    auto at = [&](int x, int y)
    {
        const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    std::map<Rgb, int> counts;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (image.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] != 255)
                return "not opaque at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            ++counts[at(x, y)];
        }
    for (const auto& [colour, count] : counts)
        if (count * 2 > w * h)
            return "one colour (" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
                   std::to_string(colour.b) + ") covers more than half of the picture";

    // The sky: the commonest colour of the top band, blue, and nearly all of that band.
    const int band = h / 10;
    std::map<Rgb, int> top;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < w; ++x)
            ++top[at(x, y)];
    Rgb sky;
    int best = 0;
    for (const auto& [colour, count] : top)
        if (count > best)
            best = count, sky = colour;
    if (sky.b - sky.r < SKY_BLUE_OVER_RED)
        return "the top of the picture is not sky-blue";
    auto share = [&](int y0, int y1, const std::function<bool(const Rgb&)>& test)
    {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                hits += test(at(x, y)) ? 1 : 0;
        return static_cast<double>(hits) / (static_cast<double>(y1 - y0) * w);
    };
    if (share(0, band, [&](const Rgb& c) { return Distance(c, sky) <= SKY_TOLERANCE; }) < BAND_SHARE)
        return "the top of the picture is not all sky";
    if (share(h - band, h, [&](const Rgb& c) { return Distance(c, sky) > GROUND_DISTANCE; }) < BAND_SHARE)
        return "the bottom of the picture is not ground";
    return {};
}

/// A w x h picture whose pixel (x, y) is paint(x, y) (RGBA).
engine::DecodedImage Picture(int w, int h, const std::function<std::array<int, 4>(int, int)>& paint)
{
    engine::DecodedImage image{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c : paint(x, y))
                image.rgba.push_back(static_cast<std::uint8_t>(c));
    return image;
}

constexpr std::array<int, 4> SKY{140, 184, 235, 255};
/// Snow shaded by its slope: a gradient, as the renderer draws it.
std::array<int, 4> Snow(int x, int y)
{
    return {200 + (x + y) % 50, 205 + (x + y) % 45, 215 + y % 40, 255};
}

TEST(ScreenshotViewTest, JudgeAcceptsAViewAndRejectsBrokenOnes)
{
    const int w = 64, h = 40;
    const struct
    {
        const char* name;
        std::function<std::array<int, 4>(int, int)> paint;
        bool plausible;
    } cases[] = {
        {"mountain under a sky", [](int x, int y) { return y < 14 + std::abs(x - 32) / 4 ? SKY : Snow(x, y); }, true},
        {"another camera cleared the left half slate blue, snow top right",
         [](int x, int y) {
             return x < 32 ? std::array<int, 4>{49, 77, 121, 255} : y < 12 ? Snow(x, y) : SKY;
         },
         false},
        {"sky drawn transparent",
         [](int x, int y) {
             return y < 14 ? std::array<int, 4>{140, 184, 235, 0} : Snow(x, y);
         },
         false},
        {"sky only", [](int, int) { return SKY; }, false},
        {"upside down", [](int x, int y) { return y >= 26 ? SKY : Snow(x, y); }, false},
        {"inside the ground", [](int x, int y) { return Snow(x, y); }, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(JudgeView(Picture(w, h, c.paint)).empty(), c.plausible)
            << c.name << ": " << JudgeView(Picture(w, h, c.paint));
    }
}

TEST(ScreenshotViewTest, SmokeRunShowsTheSkiArea)
{
    const char* path = std::getenv("KORVELD_SMOKE_PICTURE");
    if (path == nullptr || *path == '\0')
        GTEST_SKIP() << "run through ctest, after korveld_smoke wrote its picture";
    auto file = engine::AtomicFile::Read(path, 64u << 20);
    ASSERT_TRUE(file && file.Value().exists) << "no picture at " << path;
    const std::string& bytes = file.Value().bytes;
    auto image = engine::ImageCodec::Decode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 8192);
    ASSERT_TRUE(image) << image.Error();
    EXPECT_EQ(JudgeView(image.Value()), "") << path;
}

} // namespace
} // namespace korveld
