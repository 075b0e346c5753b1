#pragma once

#include "engine/math/Color32.h"

#include <vector>

namespace korveld::content
{

/// An RGBA picture with straight alpha, rows from the bottom (the texture convention).
struct PixelImage
{
    int width = 0;
    int height = 0;
    std::vector<engine::Color32> pixels;

    PixelImage() = default;
    PixelImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    engine::Color32& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    const engine::Color32& At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    /// Gives fully transparent pixels the colour of their nearest visible neighbours (a few pixels deep), so
    /// bilinear filtering at edges blends towards the shape's colour instead of black.
    void BleedColors(int passes = 4);
};

} // namespace korveld::content
