#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackDefinition.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class PhysicMaterial;
class Terrain;
} // namespace korveld::engine

namespace korveld
{

class Flag;
class FlagPair;
class TrackRenderer;
class WeatherSetting;

/// One material per weather type.
struct WeatherMaterials
{
    std::shared_ptr<engine::Material> sun;
    std::shared_ptr<engine::Material> snow;
    std::shared_ptr<engine::Material> ice;
};

/// The surface and border materials chosen for a weather.
struct CourseMaterials
{
    std::shared_ptr<engine::Material> center;
    std::shared_ptr<engine::Material> border;
};

/// Scene plumbing shared by the race renderers' segments: material choice and copies, the part objects (mesh
/// filter, renderer, collider), showing and hiding them, and pole objects made from templates.
class CourseParts
{
public:
    /// The surface and border material of `weather`.
    static CourseMaterials ChooseMaterials(WeatherType weather, const WeatherMaterials& center,
                                           const WeatherMaterials& border);
    /// A renderer-owned copy of `source`; a plain course material (logged) when the template has none.
    static std::shared_ptr<engine::Material> CopyMaterial(const std::shared_ptr<engine::Material>& source,
                                                          std::string_view what);
    /// Copies the weather's look into the material floats: "_ShadowStrength", "_Lightness", "_LightnessHard" and
    /// "_LightOffset" on both surfaces, all but "_LightnessHard" on the border. Nothing without a setting.
    static void ApplyWeatherFloats(const WeatherSetting* weather, engine::Material* high, engine::Material* low,
                                   engine::Material* border);
    /// New part object `name` under `parent` with a mesh filter holding `mesh`, a mesh renderer with `material` as
    /// shared material (no shadows, the terrain's light-map index and scale-offset), a mesh collider with
    /// `physicsMaterial` when `withCollider`, on `layer`; the renderer starts switched off.
    static engine::MeshRenderer* CreatePart(const std::string& name, engine::GameObject& parent,
                                            const std::shared_ptr<engine::Material>& material,
                                            const std::shared_ptr<engine::Mesh>& mesh, const engine::Terrain* terrain,
                                            const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial,
                                            bool withCollider, int layer);
    /// Hands the part's collider (if any) no mesh, then `mesh`, so it is rebuilt.
    static void RebuildCollider(engine::MeshRenderer* part, const std::shared_ptr<engine::Mesh>& mesh);
    /// Switches a part's renderer (null is ignored).
    static void Show(engine::MeshRenderer* part, bool visible);
    /// Clears the part's material and destroys its object at once; the handle is cleared.
    static void RemovePart(engine::Handle<engine::MeshRenderer>& part);
    /// Destroys the object at once (unless it is already going with its parent); the handle is cleared.
    static void DestroyObject(engine::Handle<engine::GameObject>& object);
    /// Destroys a pole's object at once; the handle is cleared.
    static void DestroyFlagObject(engine::Handle<Flag>& flag);
    /// Stands the poles that exist at `leftPos` and `rightPos`, looking along `direction` at `scale`, and answers the
    /// one-way gate of `controlPoint` between those positions.
    static FlagPair PlaceGate(Flag* left, Flag* right, const engine::Vector3& leftPos, const engine::Vector3& rightPos,
                              const engine::Vector3& direction, float scale, TrackDefinition::ControlPoint* controlPoint);
    /// A copy of the pole template under `parent`, named `name`; null when the copy fails.
    static Flag* MakeFlag(const Flag& prefab, engine::GameObject& parent, const std::string& name);
    /// Whether a segment between these control points can be built from the renderer's samples.
    static bool SpanIsBuildable(const TrackRenderer& renderer, const TrackDefinition::ControlPoint* start,
                                const TrackDefinition::ControlPoint* end);
    /// Whether the sample range s0 .. s1 lies inside the renderer's samples.
    static bool SamplesAreBuildable(const TrackRenderer& renderer, int s0, int s1);
    /// Gate `idx` of `gates`; null (logged) outside the list.
    static FlagPair* GateAt(std::vector<FlagPair>& gates, int idx);
};

} // namespace korveld
