#pragma once

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "game/course/Flag.h"
#include "game/model/WeatherSetting.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class Scene;
class Texture2D;
} // namespace korveld::engine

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
/// manager, anchors): the camera manager on the area camera, which also gets a frame timer, a global
/// post-processing volume with `look`'s profile, a post-processing layer with fast approximate anti-aliasing and a
/// disabled dynamic resolution (the camera manager switches them by the quality settings); the scene's segment and
/// terrain managers, the course root, the gameplay root, `look` as the area's default look, and the three
/// map-preview renderer templates under an inactive "PreviewRenderers" object so they never run themselves:
/// - downhill and super-G: a blue ribbon with dark edges and orange split-time marks, red gate markers;
/// - slalom: a dark grey ribbon with red and blue gate markers;
/// - free ride: the segment overlay in its default colours with a start and a finish symbol lying flat.
/// Gate markers are flat discs, large enough to show on a map of a whole course.
engine::Result<void> AddCoreSceneSetup(engine::Scene& scene, const WeatherSetting& look, const PreviewLayers& layers);

// ---- Map pieces, shared with the editor scene ----

/// A material of `shader` named `name` in `color`.
std::shared_ptr<engine::Material> MakeMaterial(const std::string& name, const std::string& shader,
                                               const engine::Color& color);
/// A mesh filter and a renderer on `object` drawing `mesh` with `material`, shadows off.
void AddMesh(engine::GameObject& object, const std::shared_ptr<engine::Mesh>& mesh,
             const std::shared_ptr<engine::Material>& material);
/// A gate marker template under `parent`: a cone of `radius` and `height` in `color`, carrying the pole component.
Flag* MakeMarker(engine::GameObject& parent, const std::string& name, Flag::EFlagColor flagColor,
                 const engine::Color& color, float radius, float height);
/// The picture of a symbol: `pixel` answers each pixel's colour from its coordinates in -1..1 (y up).
std::shared_ptr<engine::Texture2D> SymbolPicture(const std::string& name, engine::Color (*pixel)(float, float));
/// Start: a green disc with a white ring and a white triangle pointing along +v, which the symbol's placement (a
/// quarter turn about x, half a turn about the vertical) turns down the slope on the map.
engine::Color StartPixel(float u, float v);
/// Finish: a chequered square with a white frame.
engine::Color FinishPixel(float u, float v);
/// A symbol template under `parent`: a unit quad in the x-y plane (seen from -z), centred, showing its picture
/// through a material of `shader`.
engine::GameObject* MakeSymbol(engine::GameObject& parent, const std::string& name,
                               engine::Color (*pixel)(float, float), const std::string& shader);

} // namespace korveld::content
