#pragma once

#include "engine/math/Random.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/ISlopeObject.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

/// A raised snow bank of fixed cross-section along a smooth curve through authored points on the terrain. Built
/// when put in use, freed when taken out of use; a course never takes it out of use. Its points on the ground plane
/// are what free-ride skiers crash into.
class SnowEdgePlacement : public engine::Component, public ISlopeObject
{
public:
    KV_COMPONENT_CLONE(SnowEdgePlacement)

    /// Cross-section rows: (across, up) pairs from the outer foot (-1) over the top (-0.1) to the edge on the line.
    static constexpr int PROFILE_SIZE = 6;

    /// The authored line in world coordinates (at least two points).
    std::vector<engine::Vector3> Points;
    std::shared_ptr<engine::Material> Material;
    /// Kept with the scene data.
    bool CreateCollider = false;
    /// x: width of the cross-section and target spacing of the rows, metres; y: height factor.
    engine::Vector2 Scale = engine::Vector2(1.0f, 1.0f);
    /// Child carrying the generated mesh; created as "High" when missing.
    engine::GameObject* HighRoot = nullptr;
    /// Kept with the scene data; not used by snow edges.
    engine::GameObject* LowRoot = nullptr;

    bool IsIntersectable() const override { return false; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& /*points*/) const override { return false; }
    engine::Vector2 Position2d() const override { return engine::Vector2::Zero(); }
    /// Only in use: shown within the low visible distance of its centre circle, hidden beyond.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// true rebuilds the mesh; false frees it and hides the object.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    /// Reprojects the points, builds the mesh on HighRoot and records the centre and radius.
    void Recreate() override;
    void ReleaseMeshData() override;
    void OnQualitySettingsChanged() override {}

    /// (x, z) of every point.
    std::vector<engine::Vector2> Points2d() const;
    void AddPoint(const engine::Vector3& point) { Points.push_back(point); }
    /// Every point onto the ground below it (ray from 1,000 m above, default layers); a point without ground stays.
    void Reproject();
    void Init() {}

    const engine::Vector2& Center2d() const { return mCenter2d; }
    float BoundingRadius() const { return mRadius; }
    /// The mesh of the last build, or null.
    const std::shared_ptr<engine::Mesh>& GeneratedMesh() const { return mMesh; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void BuildMesh(engine::GameObject& root);

    bool mIsVisible = false;
    bool mIsInUse = false;
    engine::Vector2 mCenter2d;
    float mRadius = 0.0f;
    std::shared_ptr<engine::Mesh> mMesh;
    /// Presentation only: the bank's height varies from row to row and build to build.
    engine::Random mRandom;
};

} // namespace korveld
