/*
 * Checks the values of the default weather setting, that each call builds a separate object, and
 * that a plainly constructed setting starts from zeros instead.
 */
#include "game/model/WeatherSetting.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(WeatherSettingTest, DefaultIsANewSunSettingEveryCall)
{
    auto first = WeatherSetting::Default();
    EXPECT_EQ(first->Name, "Default");
    EXPECT_EQ(first->Weather, WeatherType::Sun);
    EXPECT_EQ(first->FogMode, engine::FogMode::Exponential);
    EXPECT_EQ(first->FogColor, engine::Color::White());
    EXPECT_FLOAT_EQ(first->FogDist, 0.00001f);
    EXPECT_EQ(first->ShadowStrength, 0.5f);
    EXPECT_EQ(first->LightOffset, 0.9f);
    EXPECT_EQ(first->AmbientLightColor, engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(first->DirectionalLightColor, engine::Color::White());
    EXPECT_EQ(first->Skybox, nullptr);
    EXPECT_EQ(first->CamFlSpline, 0.0f);

    // A single shared object behind Default would carry this change into the next call.
    first->ShadowStrength = 0.1f;
    EXPECT_EQ(WeatherSetting::Default()->ShadowStrength, 0.5f);

    // Without Default, LightOffset is 0 rather than 0.9.
    const WeatherSetting blank;
    EXPECT_EQ(static_cast<int>(blank.FogMode), 0);
    EXPECT_EQ(blank.LightOffset, 0.0f);
}

} // namespace
} // namespace korveld
