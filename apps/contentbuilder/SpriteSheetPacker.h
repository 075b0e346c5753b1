#pragma once

#include "apps/contentbuilder/PixelImage.h"
#include "engine/core/Result.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"

#include <string>
#include <vector>

namespace korveld::content
{

/// Packs sprites into one sheet: tallest first into shelves of a fixed width, each cell padded and its edge
/// pixels repeated into the padding so filtering never bleeds across cells. The same input always gives the same
/// sheet (ties keep the input order).
class SpriteSheetPacker
{
public:
    static constexpr int PADDING = 2;

    struct Entry
    {
        std::string path;
        PixelImage image;
        engine::Vector4 border;
    };
    struct Placed
    {
        std::string path;
        /// Pixels of the sheet, bottom-left origin.
        engine::Rect rect;
        engine::Vector4 border;
    };
    struct Sheet
    {
        PixelImage image;
        std::vector<Placed> sprites;
    };

    /// Packs `entries` into a sheet `width` pixels wide (height as needed, rounded up to a multiple of 4).
    static engine::Result<Sheet> Pack(std::vector<Entry> entries, int width = 1024);
};

} // namespace korveld::content
