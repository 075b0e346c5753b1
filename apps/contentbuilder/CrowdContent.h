#pragma once

#include "engine/math/Vector2.h"

#include <vector>

namespace korveld::engine
{
class GameObject;
class Scene;
} // namespace korveld::engine

namespace korveld
{
class CrowdArea;
class CrowdRepo;
} // namespace korveld

namespace korveld::content
{

/// The scene's crowd repository: our own low-poly spectators (eight outfits, each a figure with its four poses as
/// single meshes: arms down, arms up, clapping, waving, and the clips "Idle", "Clap", "Cheer" and "Wave") under an
/// inactive templates object, and the billboard atlas painted from them.
CrowdRepo* AddCrowdRepo(engine::Scene& scene);

/// A crowd area on `object`: the polygon, density and viewing direction, its renderer with the figure and
/// billboard roots, and its spectators placed on the ground below (a ray world must be current).
CrowdArea* AddCrowdArea(engine::GameObject& object, CrowdRepo& repo, std::vector<engine::Vector2> outline,
                        float density, float viewDirection);

} // namespace korveld::content
