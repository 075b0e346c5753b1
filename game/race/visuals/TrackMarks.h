#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/race/visuals/SkierVisuals.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class GameObject;
class Material;
} // namespace korveld::engine

namespace korveld
{

class ISkierBalancer;
class SkierPhysicsBase;
class TrailRibbon;

/// The two tracks a skier leaves in the snow, one ribbon per ski, extended after every frame from the balancer's
/// legs. They exist only when the track-marks setting is on when the visuals initialise, and only for racers that
/// are seen.
class TrackMarks final : public engine::Component, public ISkierTrackMarks
{
public:
    TrackMarks() = default;
    TrackMarks(const TrackMarks& other);
    KV_COMPONENT_CLONE(TrackMarks)
    std::string TypeName() const override { return "TrackMarks"; }

    // ---- Template data ----
    std::shared_ptr<engine::Material> BackRibbonMaterial;
    float SkiForwardLength = 0.9f;
    float SkiBackLength = 0.8f;
    float SkiInnerWidth = 0.02f;
    float SkiOuterWidth = 0.05f;
    float VerticalOffset = 0.02f;
    float MaxAlpha = 0.9f;
    /// Where the setting is read (nullptr: the application's state service).
    const bool* EnabledOverride = nullptr;

    void Init() override;
    void Release() override;
    TrailRibbon* CreateTrailRibbon(std::shared_ptr<engine::Material> material, int lightmapIndex,
                                   const engine::Vector4& lightmapScaleOffset, const engine::Color& tint);

    TrailRibbon* LeftRibbon() const { return mLeftSkiTrailRibbon.Get(); }
    TrailRibbon* RightRibbon() const { return mRightSkiTrailRibbon.Get(); }
    /// The frame's work (what LateUpdate does).
    void UpdateMarks();

protected:
    void LateUpdate() override { UpdateMarks(); }
    void OnDestroy() override { Release(); }

private:
    ISkierBalancer* mSkierBalancer = nullptr;
    SkierPhysicsBase* mSkierPhysics = nullptr;
    engine::Handle<TrailRibbon> mLeftSkiTrailRibbon;
    engine::Handle<TrailRibbon> mRightSkiTrailRibbon;
    bool mRightHadGroundContact = false;
    bool mLeftHadGroundContact = false;
    engine::Vector2 mLeftLightmapUv;
    engine::Vector2 mRightLightmapUv;
    engine::Color mTint = engine::Color::White();
};

} // namespace korveld
