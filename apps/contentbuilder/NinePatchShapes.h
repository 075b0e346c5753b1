#pragma once

#include "apps/contentbuilder/PixelImage.h"
#include "engine/math/Vector4.h"

#include <string>
#include <vector>

namespace korveld::content
{

/// One generated interface shape: its sprite path, picture and nine-patch border (left, bottom, right, top pixels).
struct GeneratedSprite
{
    std::string path;
    PixelImage image;
    engine::Vector4 border;
};

/// The generated shapes of the interface sheet: panels, buttons, fields, check boxes, switch tracks and knobs,
/// slider tracks and handles, tabs, outlines, soft shadows and plain white. Greyscale with alpha, so images tint
/// them with their colour. Drawn with anti-aliased edges from exact distances, so they are the same on every build.
std::vector<GeneratedSprite> GenerateNinePatchShapes();

} // namespace korveld::content
