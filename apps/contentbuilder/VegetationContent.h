#pragma once

#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

/// Adds the area's forests from `world["forests"]` to its scene: a tree manager with the tree library (our own
/// procedural species as 3D templates with trunk, needles and snow, their billboards and the painted billboard
/// atlas), the instanced tree renderer, and one forest per listed polygon, scattered on the terrain with a fixed
/// seed. Then every object group of the scene lists the forests near its segment. Nothing without "forests"; an
/// error for malformed data.
engine::Result<void> AddVegetation(const nlohmann::json& world, engine::Scene& scene);

/// Names of the procedural tree species, in atlas order.
std::vector<std::string> TreeSpeciesNames();

} // namespace korveld::content
