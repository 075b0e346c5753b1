#pragma once

#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/core/Result.h"

#include <filesystem>

namespace korveld::engine
{
class Scene;
}

namespace korveld
{
class AdDefinitionDB;
class RaceSceneSetup;
} // namespace korveld

namespace korveld::content
{

/// The advert boards of area 0's race scene: framed banner boards beside the last metres before the main finish and
/// behind its line, the finish arch with its banner, our own local advert pictures by slot id, and the advert
/// manager that composes them (its canvas with camera, its image cell and the two layouts), referenced by the race
/// scene setup. Heights come from the area's terrain function.
engine::Result<void> AddAdvertBoards(const AreaTerrainSettings& settings, engine::Scene& scene, RaceSceneSetup& setup);

/// The advert placement table's defaults: the same local pictures, written as built-in pictures under
/// `builtin`/adverts, one entry per slot (any course, competition, area and country) naming its picture's resource
/// path. The server's placements come on top of these at login.
engine::Result<void> AddAdvertPlacements(const std::filesystem::path& builtin, AdDefinitionDB& table);

} // namespace korveld::content
