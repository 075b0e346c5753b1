#pragma once

#include "engine/core/Result.h"

#include <filesystem>

namespace korveld::engine
{
class Scene;
}

namespace korveld
{
class RaceSceneSetup;
}

namespace korveld::content
{

/// Dresses area 0's race scene: the weather particle templates the looks of content/course/weather.json name by
/// "ParticlePrefab" (falling snow), under an inactive object of the race scene setup so they never run themselves,
/// and the advert boards at the finish with their advert manager.
engine::Result<void> AddRaceDressing(const std::filesystem::path& courseSource, engine::Scene& scene,
                                     RaceSceneSetup& setup);

} // namespace korveld::content
