#pragma once

#include "apps/contentbuilder/AreaTerrain.h"
#include "apps/contentbuilder/CourseContent.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korveld::content
{

/// Size of an area's map picture in pixels (twice the area tile's picture at the reference resolution).
constexpr int AREA_PICTURE_WIDTH = 400;
constexpr int AREA_PICTURE_HEIGHT = 340;

/// The area's map seen from above, top of the area at the top of the picture, as RGBA8 pixels (top row first): the
/// relief in the sun's light, the ground beyond the area's edges dimmed, the forests of the area's world
/// ("world" → "forests" → "areas", each with an "outline" of [x, z] corners) and the lines of `courses`.
std::vector<std::uint8_t> DrawAreaPicture(const nlohmann::json& area, const AreaTerrainSettings& terrain,
                                          const std::vector<SampleCourse>& courses);

/// Draws the picture above into a PNG file, replacing an older one.
engine::Result<void> BuildAreaPicture(const nlohmann::json& area, const AreaTerrainSettings& terrain,
                                      const std::vector<SampleCourse>& courses, const std::filesystem::path& file);

} // namespace korveld::content
