/*
 * Builds the fallback weather, setting fog, lights and course material values while the rest keep
 * their in-class defaults.
 */
#include "game/model/WeatherSetting.h"

namespace korveld
{

std::unique_ptr<WeatherSetting> WeatherSetting::Default()
{
    auto setting = std::make_unique<WeatherSetting>();
    setting->Name = "Default";
    setting->Weather = WeatherType::Sun;
    setting->FogMode = engine::FogMode::Exponential;
    setting->FogColor = engine::Color::White();
    // A density in this mode: over 1000 m the product is 0.01, so the fog hardly shows.
    setting->FogDist = 0.00001f;
    setting->ShadowStrength = 0.5f;
    setting->Lightness = 0.0f;
    setting->LightnessHard = 0.0f;
    setting->LightOffset = 0.9f;
    setting->DirectionalLightColor = engine::Color::White();
    setting->AmbientLightColor = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    return setting;
}

} // namespace korveld
