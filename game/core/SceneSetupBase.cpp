/*
 * Copies one weather setting into the global render settings and the scene's light. The render
 * settings are shared by everything that draws, so each value written here stays in force until
 * something else overwrites it.
 */
#include "game/core/SceneSetupBase.h"

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "game/model/WeatherSetting.h"

namespace korveld
{

void SceneSetupBase::ApplyWeatherSetting(const WeatherSetting* setting)
{
    if (setting == nullptr)
    {
        return;
    }
    engine::RenderSettings& render = engine::RenderSettings::Get();
    render.skybox = setting->Skybox;
    // A sky with an exposure sets the scene's: colours are scaled by it and tone mapped, so bright snow stays shaded.
    render.toneMapping = setting->Skybox != nullptr && setting->Skybox->HasFloat("_Exposure");
    // Without tone mapping the exposure goes back to 1, so the value of an earlier sky does not
    // linger. The flag also guards the Skybox pointer, which may be null here.
    render.exposure = render.toneMapping ? setting->Skybox->GetFloat("_Exposure") : 1.0f;
    render.fog = true;
    render.fogMode = setting->FogMode;
    // FogDist is a distance or a density depending on the mode. Only the chosen mode's fields are
    // written; the others keep their earlier values.
    if (setting->FogMode == engine::FogMode::Linear)
    {
        render.fogStartDistance = 0.0f;
        render.fogEndDistance = setting->FogDist;
    }
    else
    {
        render.fogDensity = setting->FogDist;
    }
    render.fogColor = setting->FogColor;
    render.ambientMode = engine::AmbientMode::Flat;
    render.ambientLight = setting->AmbientLightColor;
    if (engine::Light* light = engine::FindFirst<engine::Light>())
    {
        light->SetColor(setting->DirectionalLightColor);
    }
}

} // namespace korveld
