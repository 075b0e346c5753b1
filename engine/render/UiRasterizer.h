#pragma once

#include "engine/math/Color.h"
#include "engine/render/UiDrawList.h"

#include <functional>
#include <vector>

namespace korveld::engine
{

class Texture;

/// Draws interface draw lists into a CPU image, the same way the GL pass does (premultiplied "over" blending,
/// scissored batches, bilinear sampling at pixel centres), for the null backend's read-backs and for pictures of
/// canvases written without a GPU.
class UiRasterizer
{
public:
    /// Straight-alpha texel of `texture` at normalised (u, v) with bilinear filtering.
    using Sampler = std::function<Color(const Texture& texture, float u, float v)>;

    /// Blends `list` into `pixels` (width x height, rows from the bottom, premultiplied colour). Positions outside
    /// the image are skipped. `sampler` reads textures; by default readable 2D textures are sampled and others read
    /// as white.
    static void Draw(const UiDrawList& list, std::vector<Color>& pixels, int width, int height,
                     const Sampler& sampler = {});
    /// The default sampler.
    static Color SampleTexture(const Texture& texture, float u, float v);
};

} // namespace korveld::engine
