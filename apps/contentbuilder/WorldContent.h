#pragma once

#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

/// The area entry with its world source (content/world/area<id>.json, when there is one) inlined under "world".
nlohmann::json WithWorld(const nlohmann::json& area, const std::filesystem::path& worldSource);

/// Adds the area's ski-area world from `area["world"]` to its scene: the slope segments under a segment manager
/// (links derived from shared edges and the terrain heights, Equal pairs as listed), one object group per listed
/// segment with its start and finish areas, camera towers, single objects, border objects and snow edges, the
/// group manager and the terrain manager. Nothing without a "world" entry; an error for malformed data.
engine::Result<void> AddWorldContent(const nlohmann::json& area, const AreaTerrainSettings& settings,
                                     engine::Scene& scene);

} // namespace korveld::content
