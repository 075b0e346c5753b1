/*
 * Exercises how a race scene picks its weather look and renderer template, and how a look is
 * applied. Looks are searched by weather type, templates are taken by index, and both answer null
 * when nothing fits. Applying a look writes to the process-wide render settings, the scene's light
 * and the listed materials. The fixture therefore saves the render settings before each test and
 * puts them back afterwards.
 */
#include "game/core/RaceSceneSetup.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace korveld
{
namespace
{

using engine::Color;
using engine::LogLevel;

class RaceSceneSetupTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = engine::RenderSettings::Get(); }
    void TearDown() override { engine::RenderSettings::Get() = saved; }

    engine::HeadlessHost host;
    // `scene` needs `host`, and `setup` needs `scene`, so these members have to keep this order.
    engine::Scene& scene = host.GetScenes().CreateScene("race");
    RaceSceneSetup* setup = scene.CreateGameObject("RaceSceneSetup")->AddComponent<RaceSceneSetup>();
    engine::RenderSettings saved;
};

TEST_F(RaceSceneSetupTest, WeatherLooksAreFoundByTypeWithErrorsOtherwise)
{
    engine::LogCapture log;
    // An empty list has its own error message, distinct from the one for a weather type that is
    // missing from a filled list.
    EXPECT_EQ(setup->GetByWeather(WeatherType::Sun), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "settings list empty"));
    // Two of the three entries are Snow, so the lookup has to settle on the earlier one.
    setup->WeatherSettings.resize(3);
    setup->WeatherSettings[0].Weather = WeatherType::Snow;
    setup->WeatherSettings[0].Name = "first snow";
    setup->WeatherSettings[1].Weather = WeatherType::Snow;
    setup->WeatherSettings[2].Weather = WeatherType::Sun;
    EXPECT_EQ(setup->GetByWeather(WeatherType::Snow)->Name, "first snow");
    // Compares addresses: the result points into the vector itself, so resizing `WeatherSettings`
    // would invalidate it.
    EXPECT_EQ(setup->GetByWeather(WeatherType::Sun), &setup->WeatherSettings[2]);
    EXPECT_EQ(setup->GetByWeather(WeatherType::Ice), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "error, no scene settings for weather Ice"));
}

TEST_F(RaceSceneSetupTest, RendererTemplatesAreIndexedByRaceType)
{
    engine::GameObject* templates[4];
    for (int i = 0; i < 4; ++i)
    {
        templates[i] = scene.CreateGameObject("renderer " + std::to_string(i));
        setup->TrackRaceRendererPrefabs.push_back(templates[i]);
    }
    EXPECT_EQ(setup->GetTrackRendererPrefab(3), templates[3]);
    EXPECT_EQ(setup->GetTrackRendererPrefab(0), templates[0]);
    // With four templates the valid indices are 0 to 3. One past the end and a negative index both
    // give null instead of reading outside the list.
    EXPECT_EQ(setup->GetTrackRendererPrefab(4), nullptr);
    EXPECT_EQ(setup->GetTrackRendererPrefab(-1), nullptr);
}

TEST_F(RaceSceneSetupTest, ApplyingALookSetsFogAmbientLightAndMaterialValues)
{
    auto* sun = scene.CreateGameObject("Sun")->AddComponent<engine::Light>();
    auto material = std::make_shared<engine::Material>("Scenery");
    // The null entry stands for an unassigned material slot; applying a look has to skip it and
    // still update the others.
    setup->WeatherAffectedMaterials = {material, nullptr};
    struct Case
    {
        engine::FogMode mode;
        bool linear;
    };
    for (const Case& c : {Case{engine::FogMode::Linear, true}, Case{engine::FogMode::Exponential, false}})
    {
        WeatherSetting look;
        look.FogMode = c.mode;
        look.FogDist = 800.0f;
        look.FogColor = Color(0.5f, 0.6f, 0.7f, 1.0f);
        look.AmbientLightColor = Color(0.2f, 0.2f, 0.3f, 1.0f);
        look.DirectionalLightColor = Color(1.0f, 0.9f, 0.8f, 1.0f);
        look.ShadowStrength = 0.3f;
        look.Lightness = 1.1f;
        look.LightOffset = 0.9f;
        // Set anew on each pass, because the settings are global: the first pass leaves 800 in
        // fogEndDistance, which would break the second pass's check for 300.
        engine::RenderSettings::Get().fogDensity = 0.01f;
        engine::RenderSettings::Get().fogEndDistance = 300.0f;
        setup->ApplyWeatherSetting(&look);
        const engine::RenderSettings& render = engine::RenderSettings::Get();
        EXPECT_TRUE(render.fog);
        EXPECT_EQ(render.fogMode, c.mode);
        // FogDist means something different per mode. Linear fog takes 800 as its end distance,
        // starts at 0 and leaves the density at 0.01; exponential fog takes 800 as its density and
        // leaves the end distance at 300.
        if (c.linear)
        {
            EXPECT_EQ(render.fogStartDistance, 0.0f);
            EXPECT_EQ(render.fogEndDistance, 800.0f);
            EXPECT_EQ(render.fogDensity, 0.01f);
        }
        else
        {
            EXPECT_EQ(render.fogDensity, 800.0f);
            EXPECT_EQ(render.fogEndDistance, 300.0f);
        }
        EXPECT_EQ(render.ambientMode, engine::AmbientMode::Flat);
        EXPECT_EQ(render.ambientLight, look.AmbientLightColor);
        // The test does not hand `sun` to `setup`, so the colour arrives only if the light is
        // found without being assigned.
        EXPECT_EQ(sun->GetColor(), look.DirectionalLightColor);
        EXPECT_FLOAT_EQ(material->GetFloat("_ShadowStrength"), 0.3f);
        EXPECT_FLOAT_EQ(material->GetFloat("_Lightness"), 1.1f);
        EXPECT_FLOAT_EQ(material->GetFloat("_LightOffset"), 0.9f);
    }
    // Applying a look turns fog on, so switching it off first makes any effect of the null call
    // visible.
    engine::RenderSettings::Get().fog = false;
    setup->ApplyWeatherSetting(nullptr);
    EXPECT_FALSE(engine::RenderSettings::Get().fog) << "a missing setting changes nothing";
}

} // namespace
} // namespace korveld
