#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/ISlopeObject.h"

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
/// (fences, nets, rows of boards). A detailed and an optional far version; built when put in use, freed when taken
/// out of use; a course never takes it out of use.
class SplinePlacement : public engine::Component, public ISlopeObject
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

    /// The authored line in world coordinates.
    std::vector<engine::Vector3> Points;
    /// Template object whose mesh and renderer are repeated (detailed version; scene reference).
    engine::GameObject* MeshPrefab = nullptr;
    EMeshDirection MeshDirection = EMeshDirection::XAxis;
    /// Optional template of the far version.
    engine::GameObject* MeshPrefabLow = nullptr;
    /// Kept with the scene data.
    bool CreateCollider = false;
    ESlopeAdaption SlopeAdaption = ESlopeAdaption::None;
    /// x stretches the spacing of the copies, y scales their height.
    engine::Vector2 Scale = engine::Vector2(1.0f, 1.0f);
    /// Children carrying the detailed and the far mesh; created as "High" and "Low" when missing.
    engine::GameObject* HighRoot = nullptr;
    engine::GameObject* LowRoot = nullptr;

    bool IsIntersectable() const override { return false; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& /*points*/) const override { return false; }
    engine::Vector2 Position2d() const override { return engine::Vector2::Zero(); }
    /// Only in use: within the low visible distance shown, "High" within the high distance (edge included) and
    /// "Low" beyond when there is a far version; hidden beyond the low distance.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    /// Acts when in use or forced, and only when the state changes (force does not override that).
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    void Recreate() override;
    void ReleaseMeshData() override;
    void OnQualitySettingsChanged() override {}

    std::vector<engine::Vector2> Points2d() const;
    void AddPoint(const engine::Vector3& point) { Points.push_back(point); }
    /// Every point onto the ground below it (ray from 1,000 m above, default layers); a point without ground stays.
    void Reproject();
    void Init() {}

    /// Builds the copies of `templateObject` along the points into a new mesh (null without a template mesh or
    /// fewer than two points). Public for tests and tools.
    std::shared_ptr<engine::Mesh> BuildMesh(const engine::GameObject& templateObject) const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void PutMesh(engine::GameObject& root, const engine::GameObject& templateObject);

    bool mIsVisible = false;
    bool mIsInUse = false;
    engine::Vector2 mCenter2d;
    float mRadius = 0.0f;
};

} // namespace korveld
