#pragma once

#include "game/core/SceneSetupBase.h"
#include "game/model/ModelEnums.h"
#include "game/model/WeatherSetting.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Texture2D;
} // namespace korveld::engine

namespace korveld
{

class AdSceneManager;
class SegmentGroupManager;
class Sequence;
class SkierFactory;
class TreeManager;

/// Descriptor placed in a ski area's race scene: the race course renderer template per race type, the weather
/// looks, and the race scene's managers. The scene-state switch finds it among the loaded scenes and keeps it in
/// the game state. References are scene references (not owned).
class RaceSceneSetup : public SceneSetupBase
{
public:
    KV_COMPONENT_CLONE(RaceSceneSetup)
    std::string TypeName() const override { return "RaceSceneSetup"; }

    /// Index = TrackRaceType (Downhill, SuperG, Slalom, Free): the objects carrying the course renderers.
    std::vector<engine::GameObject*> TrackRaceRendererPrefabs;
    korveld::SkierFactory* SkierFactory = nullptr;
    /// One look per weather type.
    std::vector<WeatherSetting> WeatherSettings;
    /// May be absent.
    korveld::TreeManager* TreeManager = nullptr;
    korveld::SegmentGroupManager* SegmentGroupManager = nullptr;
    /// Terrain material of races when the weather's setting names none.
    std::shared_ptr<engine::Material> TerrainRaceMaterial;
    /// Materials receiving the weather shading values.
    std::vector<std::shared_ptr<engine::Material>> WeatherAffectedMaterials;
    /// Light colours over the terrain, sampled by the skier particles.
    std::shared_ptr<engine::Texture2D> LightLookupTexture;
    /// Kept with the scene; nothing reads it.
    std::vector<engine::GameObject*> HighBuildings;
    /// The area overview the ski-area preview plays when no start anchor is chosen.
    korveld::Sequence* PreviewSequence = nullptr;
    /// Start anchor of the free-ride course laid out for that overview.
    std::int32_t PreviewAnchorId = 0;
    korveld::AdSceneManager* AdSceneManager = nullptr;

    /// The first look for `weather`; null with the error "settings list empty" or "error, no scene settings for
    /// weather <Sun|Snow|Ice>".
    const WeatherSetting* GetByWeather(WeatherType weather) const;
    /// The base behaviour, then "_ShadowStrength", "_Lightness" and "_LightOffset" on every weather-affected
    /// material. A missing setting changes nothing.
    void ApplyWeatherSetting(const WeatherSetting* setting) override;
    /// The template of race type 0..3; null for any other value.
    engine::GameObject* GetTrackRendererPrefab(int raceType) const;
    /// ApplyWeatherSetting(GetByWeather(weather)).
    void SetupWeather(WeatherType weather) { ApplyWeatherSetting(GetByWeather(weather)); }
};

} // namespace korveld
