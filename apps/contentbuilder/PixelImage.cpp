/*
 * Carries the colour of visible pixels outwards into the transparent ones around them, one pixel
 * further with each pass, and leaves the visible pixels and all alpha values as they were.
 */
#include "apps/contentbuilder/PixelImage.h"

#include <cstdint>

namespace korveld::content
{

using namespace korveld::engine;

void PixelImage::BleedColors(int passes)
{
    // Results go into a copy. Written in place, a pixel coloured earlier in the scan would feed
    // its right and upper neighbours in the same pass, and colour would smear in that direction.
    std::vector<Color32> next = pixels;
    for (int pass = 0; pass < passes; ++pass)
    {
        bool changed = false;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                if (At(x, y).a != 0)
                {
                    continue;
                }
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                        {
                            continue;
                        }
                        const Color32& c = At(nx, ny);
                        // Visible pixels and pixels already bled this pass-chain (marked by non-zero colour).
                        if (c.a != 0 || c.r != 0 || c.g != 0 || c.b != 0)
                        {
                            r += c.r;
                            g += c.g;
                            b += c.b;
                            ++n;
                        }
                    }
                }
                if (n > 0)
                {
                    Color32& out = next[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                    // The mean rounds down: two neighbours with red 200 and 101 give 301 / 2 =
                    // 150. Alpha stays 0, so the next pass averages this pixel afresh.
                    out = Color32(static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                                  static_cast<std::uint8_t>(b / n), 0);
                    changed = true;
                }
            }
        }
        pixels = next;
        // Reached when no transparent pixel has a coloured neighbour, as in a fully opaque
        // picture.
        if (!changed)
        {
            break;
        }
    }
}

} // namespace korveld::content
