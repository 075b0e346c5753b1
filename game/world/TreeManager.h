#pragma once

#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/core/ConfigData.h"

#include <cstdint>
#include <vector>

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

class CameraManager;
class ISegmentManager;
class TreePolyArea;
class TreeRendererBase;
class TreeRepo;

/// The tree manager of an area scene: owns the area's tree library, finds the forests among its children, hands
/// them to the one tree renderer on its own object and keeps the fade distances of the tree materials in step with
/// the graphics quality. The race drives it: Init when the area's scene has loaded, InitRenderer once the course and
/// its active segments are known, RefreshQualitySettings after a settings change, Release at unload.
class TreeManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TreeManager)

    /// Default seed of the authoring scatter (ReprojectAll).
    static constexpr std::uint64_t DEFAULT_SCATTER_SEED = 0x7E55;

    /// The area's library (scene reference).
    korveld::TreeRepo* TreeRepo = nullptr;
    /// Distances over which 3D trees fade in, metres; overwritten from the quality settings.
    float HighMeshFadeInNearDist = 30.0f;
    float HighMeshFadeInFarDist = 40.0f;

    /// After terrain and weather are set: prepares the library, then gives every forest among the active children
    /// this manager, its bounds and its border strips. Keeps the settings (may be null); the camera is not kept.
    void Init(engine::Transform* cameraTransform, const ConfigData* configData);
    /// Init of the renderer on this object with the library and settings, then HandleQualityChange; nothing
    /// without a renderer.
    void InitRenderer(ISegmentManager* segmentManager, CameraManager* cameraManager);
    /// Fade distances from the settings onto the templates' shared materials and the billboard fade material;
    /// nothing without settings.
    void HandleQualityChange();
    /// HandleQualityChange, then the renderer's.
    void RefreshQualitySettings();
    /// The forests among the active children, in hierarchy order (the renderers index their data by it).
    std::vector<TreePolyArea*> GetTreeAreas() const;
    /// The renderer's Release.
    void Release();
    /// Authoring: every forest among the children (active or not) cleared and scattered anew, one generator
    /// seeded with `seed` shared in hierarchy order.
    void ReprojectAll(std::uint64_t seed = DEFAULT_SCATTER_SEED);

    /// The renderer on this object, or null.
    TreeRendererBase* GetRenderer() const;
    const ConfigData* GetConfigData() const { return mConfigData; }
    ConfigData::EQualityLevel CurrentQualityLevel() const { return mCurrentQualityLevel; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    const ConfigData* mConfigData = nullptr;
    ConfigData::EQualityLevel mCurrentQualityLevel = ConfigData::EQualityLevel::High;
};

} // namespace korveld
