#pragma once

#include "engine/math/Color.h"
#include "engine/render/RenderSettings.h"
#include "game/model/ModelEnums.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Material;
struct PostProcessProfile;
} // namespace korveld::engine

namespace korveld
{

class MovingParticleSystem;

/// The authored look of one ski area under one weather: sky, fog, lights, course material floats, weather
/// particles, camera focal lengths and skier particle and track tints. A new setting is all zero and none until
/// scene data fills it; `Default()` stands in when none is given.
class WeatherSetting
{
public:
    /// A new setting named "Default" for Sun: exponential white fog of density 0.00001, shadow strength 0.5,
    /// light offset 0.9, white directional and grey (0.5) ambient light, nothing else set.
    static std::unique_ptr<WeatherSetting> Default();

    /// A label only.
    std::string Name;
    WeatherType Weather = WeatherType::Sun;
    std::shared_ptr<engine::Material> Skybox;
    /// Stored as the fog mode's number (linear 1, exponential 2, exponential squared 3); 0 while unset.
    engine::FogMode FogMode = static_cast<engine::FogMode>(0);
    engine::Color FogColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    /// End distance in metres in linear mode (start 0), density per metre in the other modes.
    float FogDist = 0.0f;
    /// Course material floats "_ShadowStrength", "_Lightness", "_LightnessHard", "_LightOffset".
    float ShadowStrength = 0.0f;
    float Lightness = 0.0f;
    float LightnessHard = 0.0f;
    float LightOffset = 0.0f;
    /// Weather particle template the game camera instantiates around itself (scene data, not owned).
    MovingParticleSystem* ParticlePrefab = nullptr;
    engine::Color DirectionalLightColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    engine::Color AmbientLightColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    std::shared_ptr<engine::PostProcessProfile> PostProcessingProfile;
    /// Depth-of-field focal lengths per camera view.
    float CamFlSpline = 0.0f;
    float CamFlStart = 0.0f;
    float CamFlNear = 0.0f;
    float CamFlFar = 0.0f;
    float CamFlFpv = 0.0f;
    float CamFlReplayMin = 0.0f;
    float CamFlReplayMax = 0.0f;
    /// Tint of the skier's snow particles.
    engine::Color ParticleColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    /// Tint of the skier's track marks.
    engine::Color TracksColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    /// When set, the terrain's material in this weather.
    std::shared_ptr<engine::Material> TerrainMaterial;
};

} // namespace korveld
