#pragma once

#include <memory>
#include <string>

namespace korveld::engine
{

class Sprite;
class Texture2D;

/// Sprites of the built-in resources by path: cells of the packed interface sheets (listed in the built-in text
/// "ui/sheets", written by the content builder) and standalone pictures ("<path>.png": item icons, area pictures).
/// A sprite lives while someone holds it; asking again while it lives answers the same sprite, and a sheet's
/// texture lives while any of its sprites does.
///
/// Sheet index format (JSON): { "format": 1, "sheets": [ { "texture": "ui/sheets/widgets",
///   "sprites": { "ui/widgets/button": { "rect": [x, y, w, h], "border": [l, b, r, t], "pivot": [0.5, 0.5],
///   "ppu": 100 } } } ] }, rectangles in texture pixels from the bottom-left corner.
class SpriteLibrary
{
public:
    static constexpr const char* SHEET_INDEX = "ui/sheets";

    /// The sprite at `path`, or the white sprite when there is none (logged once per path).
    static std::shared_ptr<Sprite> Get(const std::string& path);
    /// The sprite at `path`, or null (nothing logged).
    static std::shared_ptr<Sprite> Find(const std::string& path);
    /// A plain white sprite (4 x 4 pixels), what images show instead of a missing sprite.
    static std::shared_ptr<Sprite> White();
    /// Makes `sprite` the one answered for `path` (tests, generated sprites); kept until Reset.
    static void Register(const std::string& path, std::shared_ptr<Sprite> sprite);
    /// Forgets the sheet index, cached sprites, registrations and reported paths (test fixtures, content switch).
    static void Reset();
};

} // namespace korveld::engine
