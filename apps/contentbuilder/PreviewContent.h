#pragma once

#include "engine/core/Result.h"
#include "game/model/WeatherSetting.h"

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

/// Layers the preview renderers cast against and draw on (the race renderers' layers).
struct PreviewLayers
{
    /// Layer mask of the terrain.
    unsigned terrainMask = 0;
    /// Layer number of the course meshes.
    int trackLayer = 0;
};

/// Adds the core scene setup to an area's core scene (built so far: terrain, "Main Camera", slope segments, terrain
/// manager, anchors): the camera manager on the area camera, the scene's segment and terrain managers, the course
/// root, the gameplay root, `look` as the area's default look, and the three map-preview renderer templates under an
/// inactive "PreviewRenderers" object so they never run themselves:
/// - downhill and super-G: a blue ribbon with dark edges and orange split-time marks, red gate markers;
/// - slalom: a dark grey ribbon with red and blue gate markers;
/// - free ride: the segment overlay in its default colours with a start and a finish symbol lying flat.
/// Gate markers are flat discs, large enough to show on a map of a whole course.
engine::Result<void> AddCoreSceneSetup(engine::Scene& scene, const WeatherSetting& look, const PreviewLayers& layers);

} // namespace korveld::content
