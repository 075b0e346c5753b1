/*
 * Picks a weather look from the scene's list and passes its shading values to the materials, and
 * hands out the course renderer template of a race type. SetupWeather joins lookup and
 * application; an unknown weather yields null, which the application step ignores.
 */
#include "game/core/RaceSceneSetup.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"

#include <cstddef>
#include <string>

namespace korveld
{

const WeatherSetting* RaceSceneSetup::GetByWeather(WeatherType weather) const
{
    if (WeatherSettings.empty())
    {
        engine::Log::Error("settings list empty");
        return nullptr;
    }
    for (const WeatherSetting& setting : WeatherSettings)
    {
        if (setting.Weather == weather)
        {
            // Points into WeatherSettings, so it holds only until that vector is changed.
            return &setting;
        }
    }
    engine::Log::Error(std::string("error, no scene settings for weather ") + WeatherName(weather));
    return nullptr;
}

void RaceSceneSetup::ApplyWeatherSetting(const WeatherSetting* setting)
{
    if (setting == nullptr)
    {
        return;
    }
    SceneSetupBase::ApplyWeatherSetting(setting);
    for (const std::shared_ptr<engine::Material>& material : WeatherAffectedMaterials)
    {
        if (material == nullptr)
        {
            continue;
        }
        material->SetFloat("_ShadowStrength", setting->ShadowStrength);
        material->SetFloat("_Lightness", setting->Lightness);
        material->SetFloat("_LightOffset", setting->LightOffset);
    }
}

engine::GameObject* RaceSceneSetup::GetTrackRendererPrefab(int raceType) const
{
    // Both limits count: with two templates in the list, race type 2 gives null although it is
    // below 4.
    if (raceType < 0 || raceType > 3 || static_cast<std::size_t>(raceType) >= TrackRaceRendererPrefabs.size())
    {
        return nullptr;
    }
    return TrackRaceRendererPrefabs[static_cast<std::size_t>(raceType)];
}

} // namespace korveld
