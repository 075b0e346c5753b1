#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/area/LinePlacement.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

/// A template mesh repeated end to end along a smooth curve through authored points, each copy bent to the ground
/// (fences, nets, rows of boards), in a detailed and an optional far version. Scale.x stretches the spacing of the
/// copies, Scale.y their height.
class SplinePlacement : public LinePlacement
{
public:
    KV_COMPONENT_CLONE(SplinePlacement)

    /// Along which template axis the copies run. Stored numbers are fixed.
    enum class EMeshDirection : std::int32_t
    {
        XAxis = 0,
        ZAxis = 1,
    };
    /// How a copy follows the slope between its ends; Rotate builds the same mesh as None. Stored numbers are fixed.
    enum class ESlopeAdaption : std::int32_t
    {
        None = 0,
        Shear = 1,
        Rotate = 2,
    };

    /// Template object whose mesh and renderer are repeated (detailed version; scene reference).
    engine::GameObject* MeshPrefab = nullptr;
    EMeshDirection MeshDirection = EMeshDirection::XAxis;
    /// Optional template of the far version.
    engine::GameObject* MeshPrefabLow = nullptr;
    ESlopeAdaption SlopeAdaption = ESlopeAdaption::None;

    void ReleaseMeshData() override;

    /// Builds the copies of `templateObject` along the points into a new mesh (null without a template mesh or
    /// fewer than two points). Public for tests and tools.
    std::shared_ptr<engine::Mesh> BuildMesh(const engine::GameObject& templateObject) const;

private:
    /// The detailed copies on "High", the far ones on "Low" (each when its template is set).
    void BuildMeshes() override;
    /// Within the low visible distance: "High" within the high distance (edge included) and "Low" beyond when
    /// there is a far version; "High" alone otherwise.
    void ShowDetail(float distance, const ConfigData* configData) override;
    void PutMesh(engine::GameObject& root, const engine::GameObject& templateObject);

};

} // namespace korveld
