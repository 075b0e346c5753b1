// The race renderer templates in content/course: every reference resolves, and the pole radii the gate pass test
// reads are the ones the renderers' geometry is laid out for.

#include "game/course/SpeedTrackRenderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace korveld
{
namespace
{

nlohmann::json ReadContent(const std::string& name)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/" + name);
    EXPECT_TRUE(in.good()) << name;
    // Exceptions are off, so malformed text gives a discarded value instead of a throw. Callers
    // have to check is_discarded() before the first at(), which throws on a value that is not an
    // object.
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(RaceContent, RendererTemplatesReferToExistingMaterialsPolesAndLayers)
{
    const nlohmann::json content = ReadContent("race_renderers.json");
    ASSERT_FALSE(content.is_discarded());
    const auto& materials = content.at("materials");
    const auto& poles = content.at("poles");
    for (const char* type : {"Slalom", "SuperG", "Downhill"})
    {
        // A missing renderer entry makes at() throw, which gtest reports as a failure of this
        // test.
        const auto& renderer = content.at("renderers").at(type);
        for (const char* field :
             {"CenterMatIce", "CenterMatSun", "CenterMatSnow", "BorderMatIce", "BorderMatSun", "BorderMatSnow"})
        {
            EXPECT_TRUE(materials.contains(renderer.at(field).get<std::string>())) << type << "." << field;
        }
        for (const char* field : {"FlagPrefab", "FlagPrefabRed", "FlagPrefabBlue"})
        {
            // Flag templates are optional for a renderer, but one that is named must exist:
            // poles.at() throws on an unknown name, and the pole's own material is then looked up
            // too.
            if (renderer.contains(field))
            {
                const auto& pole = poles.at(renderer.at(field).get<std::string>());
                EXPECT_TRUE(materials.contains(pole.at("Material").get<std::string>())) << type << "." << field;
            }
        }
        EXPECT_TRUE(content.at("layers").contains(renderer.at("TerrainLayer").get<std::string>()));
        EXPECT_TRUE(content.at("layers").contains(renderer.at("TrackLayer").get<std::string>()));
    }
    // A layer mask has one bit per layer number, so equal numbers would let a ray meant for the
    // terrain also hit the track.
    EXPECT_NE(content.at("layers").at("terrain").at("number"), content.at("layers").at("track").at("number"));
}

TEST(RaceContent, PoleRadiiAreFixed)
{
    const nlohmann::json content = ReadContent("race_renderers.json");
    ASSERT_FALSE(content.is_discarded());
    const auto& poles = content.at("poles");
    // Speed gates are banners whose half width is the half of GATE_WIDTH the poles stand beyond the course edge.
    for (const char* name : {"GateBannerRed", "GateBannerBlue"})
    {
        // Both sides are halved, so this holds the banner's full width to GATE_WIDTH; changing one
        // without the other fails here.
        EXPECT_FLOAT_EQ(poles.at(name).at("Width").get<float>() * 0.5f, SpeedTrackRenderer::GATE_WIDTH * 0.5f);
    }
    for (const char* name : {"SlalomPoleRed", "SlalomPoleBlue"})
    {
        // Slalom poles store a radius directly, where the banners above store a full width.
        EXPECT_FLOAT_EQ(poles.at(name).at("Radius").get<float>(), 0.05f);
    }
    EXPECT_EQ(poles.at("SlalomPoleRed").at("color"), "Red");
    EXPECT_EQ(poles.at("SlalomPoleBlue").at("color"), "Blue");
}

TEST(RaceContent, WeatherLooksForEveryWeather)
{
    const nlohmann::json content = ReadContent("weather.json");
    ASSERT_FALSE(content.is_discarded());
    std::vector<std::string> seen;
    for (const auto& look : content.at("weather"))
    {
        seen.push_back(look.at("Weather").get<std::string>());
        for (const char* field : {"ShadowStrength", "Lightness", "LightnessHard", "LightOffset", "FogDist"})
        {
            EXPECT_TRUE(look.at(field).is_number()) << field;
        }
    }
    // Comparing whole lists also pins the order and rejects a missing, extra or repeated weather.
    EXPECT_EQ(seen, (std::vector<std::string>{"Sun", "Snow", "Ice"}));
}

} // namespace
} // namespace korveld
