#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/ISlopeObject.h"

#include <vector>

namespace korveld::engine
{
class GameObject;
} // namespace korveld::engine

namespace korveld
{

/// What snow edges and spline placements share: authored points on the terrain, a mesh generated along them on a
/// "High" (and possibly a "Low") child, being in use and shown, and the circle through the line's ends that the
/// level of detail measures from. Built when put in use, freed when taken out of use; a course never takes it out
/// of use. Its points on the ground plane are what free-ride skiers crash into.
class LinePlacement : public engine::Component, public ISlopeObject
{
public:
    /// The authored line in world coordinates (at least two points to build anything).
    std::vector<engine::Vector3> Points;
    /// Kept with the scene data.
    bool CreateCollider = false;
    /// x: spacing of what is built along the line; y: height factor.
    engine::Vector2 Scale = engine::Vector2(1.0f, 1.0f);
    /// Children carrying the detailed and the far mesh; created as "High" and "Low" when needed.
    engine::GameObject* HighRoot = nullptr;
    engine::GameObject* LowRoot = nullptr;

    bool IsIntersectable() const override { return false; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>& /*points*/) const override { return false; }
    engine::Vector2 Position2d() const override { return engine::Vector2::Zero(); }
    /// Only in use: shown within the low visible distance of its circle (ShowDetail then picks the detail), hidden
    /// beyond.
    void UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                   const ConfigData* configData) override;
    /// Acts when in use or forced, and when the state differs or forced: (de)activates the object and records
    /// it. A forced call always puts the object into the state asked for.
    void SetVisible(bool visible, bool force) override;
    bool IsVisible() const override { return mIsVisible; }
    /// true rebuilds the meshes (Recreate); false frees them and hides the object.
    void SetInUse(bool isInUse) override;
    bool IsInUse() const override { return mIsInUse; }
    /// With two points or more: reprojects them, builds the meshes (BuildMeshes), drops any mesh on the object
    /// itself and records the circle.
    void Recreate() override;
    void OnQualitySettingsChanged() override {}

    /// (x, z) of every point.
    std::vector<engine::Vector2> Points2d() const;
    void AddPoint(const engine::Vector3& point) { Points.push_back(point); }
    /// Every point onto the ground below it (ray from 1,000 m above, default layers); a point without ground stays.
    void Reproject();
    void Init() {}

    const engine::Vector2& Center2d() const { return mCenter2d; }
    float BoundingRadius() const { return mRadius; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    LinePlacement() = default;
    LinePlacement(const LinePlacement&) = default;

    /// The meshes along the reprojected points.
    virtual void BuildMeshes() = 0;
    /// Within the low visible distance, at every level-of-detail update: `distance` from the camera to the circle,
    /// metres. Nothing by default.
    virtual void ShowDetail(float /*distance*/, const ConfigData* /*configData*/) {}

    bool mIsVisible = false;
    bool mIsInUse = false;
    engine::Vector2 mCenter2d;
    float mRadius = 0.0f;
};

} // namespace korveld
