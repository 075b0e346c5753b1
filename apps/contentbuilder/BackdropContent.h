#pragma once

#include "apps/contentbuilder/AreaTerrain.h"

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

/// Mountains around the area, seen from its slopes: a low-poly ring from the terrain's edges that starts
/// at the height of the terrain's nearest edge and rises, across a valley, to ridges up to 800 m above the area's top,
/// snow on its heights and gentle slopes, rock on its steep faces, woods low down. The ring is drawn in sectors,
/// children of one "Backdrop" object, each a mesh of its own, so a view draws only those in front of it. Scenery
/// only: no collider, no shadows.
void AddBackdrop(const AreaTerrainSettings& settings, engine::Scene& scene);

} // namespace korveld::content
