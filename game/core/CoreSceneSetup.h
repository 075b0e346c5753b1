#pragma once

#include "game/core/SceneSetupBase.h"
#include "game/model/ModelEnums.h"
#include "game/model/WeatherSetting.h"

#include <memory>

namespace korveld::engine
{
class GameObject;
class Material;
class Transform;
} // namespace korveld::engine

namespace korveld
{

class CameraManager;
class SegmentManager;
class TerrainManager;

/// Descriptor placed in a ski area's core scene (terrain, slope segments, camera), gathering what the controllers
/// need there. The scene-state switch finds it among the loaded scenes and keeps it in the game state. References
/// are scene references (not owned); the managers' and templates' fields are registered by the world code.
class CoreSceneSetup : public SceneSetupBase
{
public:
    KV_COMPONENT_CLONE(CoreSceneSetup)
    std::string TypeName() const override { return "CoreSceneSetup"; }

    korveld::CameraManager* CameraManager = nullptr;
    korveld::SegmentManager* SegmentManager = nullptr;
    korveld::TerrainManager* TerrainManager = nullptr;
    /// Map-preview course renderer templates: downhill and super-G, slalom, free ride (objects carrying them).
    engine::GameObject* PreviewRendererDefaultPrefab = nullptr;
    engine::GameObject* PreviewRendererSlalomPrefab = nullptr;
    engine::GameObject* PreviewRendererFreePrefab = nullptr;
    /// The object the race controller adds the race driver to.
    engine::GameObject* GameplayRoot = nullptr;
    /// Parent of every course renderer made in the area (race, editor and preview).
    engine::Transform* TrackRoot = nullptr;
    /// The area's default look, used for previews and in the editor.
    korveld::WeatherSetting WeatherSetting;
    /// Terrain material outside the editor; none: the built-in terrain material.
    std::shared_ptr<engine::Material> TerrainDefaultMaterial;

    /// The preview template of a race type: the default one for Downhill and SuperG, the slalom one, the free-ride
    /// one; null for any other value.
    engine::GameObject* GetPreviewRendererPrefab(TrackRaceType raceType) const;
};

} // namespace korveld
