#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

class WeatherSetting;

/// Base of the scene descriptors (core, editor and race scenes): applies a weather look to the global render
/// settings.
class SceneSetupBase : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SceneSetupBase)
    std::string TypeName() const override { return "SceneSetupBase"; }

    /// Skybox (a sky with an "_Exposure" float switches tone mapping on at that exposure, any other off); fog on
    /// with the setting's mode (linear: from 0 to FogDist metres; exponential modes: density
    /// FogDist) and colour; flat ambient light; the first light of the scene takes the directional colour. A
    /// missing setting changes nothing.
    virtual void ApplyWeatherSetting(const WeatherSetting* setting);
};

} // namespace korveld
