#pragma once

#include "apps/contentbuilder/PixelImage.h"
#include "engine/core/Result.h"

#include <string_view>

namespace korveld::content
{

/// Renders SVG text (librsvg, cairo) into a width x height picture, the document's view box fitted into it.
/// Fails with librsvg's message for text it cannot read.
engine::Result<PixelImage> RasterizeSvg(std::string_view svg, int width, int height);

} // namespace korveld::content
