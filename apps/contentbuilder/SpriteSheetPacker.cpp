/*
 * Arranges sprite images on shelves and copies them into one sheet. Pack works in two passes: the
 * first gives each sprite a spot, tallest first, and so finds the sheet's height; the second
 * copies pixels and records rectangles in input order. `spots` is indexed by input position, which
 * ties the two together.
 */
#include "apps/contentbuilder/SpriteSheetPacker.h"

#include <algorithm>
#include <numeric>

namespace korveld::content
{

using namespace korveld::engine;

Result<SpriteSheetPacker::Sheet> SpriteSheetPacker::Pack(std::vector<Entry> entries, int width)
{
    // Indexes are sorted instead of the entries, so the output keeps the input order.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b)
                     { return entries[a].image.height > entries[b].image.height; });
    struct Spot
    {
        int x, y;
    };
    std::vector<Spot> spots(entries.size());
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    for (std::size_t index : order)
    {
        const PixelImage& image = entries[index].image;
        const int w = image.width + 2 * PADDING;
        const int h = image.height + 2 * PADDING;
        // Padding counts too: a 1024 pixel sheet takes sprites up to 1020 wide.
        if (w > width)
        {
            return Result<Sheet>::Fail("sprite " + entries[index].path + " is wider than its sheet");
        }
        // The shelf is full, so the next one starts above it, clear of its tallest cell.
        if (shelfX + w > width)
        {
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        spots[index] = Spot{shelfX + PADDING, shelfY + PADDING};
        shelfX += w;
        shelfHeight = std::max(shelfHeight, h);
    }
    int height = shelfY + shelfHeight;
    // Rounds up to a multiple of 4, so 37 becomes 40; no entries at all still give a height of 4.
    height = std::max(4, (height + 3) / 4 * 4);

    Sheet sheet;
    sheet.image = PixelImage(width, height);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const PixelImage& image = entries[i].image;
        const Spot spot = spots[i];
        // The cell and its padding: padding pixels repeat the nearest edge pixel.
        for (int y = -PADDING; y < image.height + PADDING; ++y)
        {
            for (int x = -PADDING; x < image.width + PADDING; ++x)
            {
                // Columns -2 and -1 both read column 0, and those past the right edge read the
                // last one.
                const int sx = std::clamp(x, 0, image.width - 1);
                const int sy = std::clamp(y, 0, image.height - 1);
                sheet.image.At(spot.x + x, spot.y + y) = image.At(sx, sy);
            }
        }
        sheet.sprites.push_back(Placed{entries[i].path,
                                       Rect(static_cast<float>(spot.x), static_cast<float>(spot.y),
                                            static_cast<float>(image.width), static_cast<float>(image.height)),
                                       entries[i].border});
    }
    return Result<Sheet>::Ok(std::move(sheet));
}

} // namespace korveld::content
