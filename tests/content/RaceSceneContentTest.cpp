/*
 * Loads the built test_race bundle, reads the scene Test_race out of it and checks the setup
 * component the scene carries. The way leads from a short name to a file, a bundle, a scene and a
 * component. ASSERT macros stop the test along it, because later steps dereference those results.
 */
#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/CoreComponents.h"
#include "game/core/RaceSceneSetup.h"
#include "game/course/CourseComponents.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/FreeTrackRenderer.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/course/SuperGTrackRenderer.h"

#include "tests/content/BuiltBundles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korveld;
using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
const fs::path CONTENT = test_content::ContentDir();
using test_content::BundleFile;
} // namespace

// The race scene of area 0 carries its scene setup: a look per weather and a renderer template per race type.
TEST(RaceSceneContent, TestAreaRaceSceneHasWeatherLooksAndRendererTemplates)
{
    RegisterEngineComponents();
    RegisterCoreComponents();
    RegisterCourseComponents();
    std::string file = BundleFile("test_race");
    // An empty name would leave the path at the bundles folder itself, so the test stops here with
    // the real cause.
    ASSERT_FALSE(file.empty()) << "test_race is not in the bundle list";
    auto bundle = AssetBundle::LoadFromFile(CONTENT / "bundles" / file);
    ASSERT_TRUE(bundle) << bundle.Error();
    auto scene = bundle.Value()->ReadScene("Test_race");
    ASSERT_TRUE(scene) << scene.Error();

    RaceSceneSetup* setup = scene.Value()->FindFirst<RaceSceneSetup>(true);
    ASSERT_NE(setup, nullptr);
    for (WeatherType weather : {WeatherType::Sun, WeatherType::Snow, WeatherType::Ice})
    {
        const WeatherSetting* look = setup->GetByWeather(weather);
        // A failed ASSERT returns from the test, so one missing look also ends the loop.
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->Weather, weather);
        EXPECT_GT(look->FogDist, 0.0f);
    }
    ASSERT_NE(setup->GetTrackRendererPrefab(0), nullptr);
    // The index picks the template: 0 downhill, 1 super-G, 2 slalom, 3 free. Index 4 is one past
    // the last and has to answer null.
    EXPECT_NE(setup->GetTrackRendererPrefab(0)->GetComponent<DownhillTrackRenderer>(), nullptr);
    EXPECT_NE(setup->GetTrackRendererPrefab(1)->GetComponent<SuperGTrackRenderer>(), nullptr);
    EXPECT_NE(setup->GetTrackRendererPrefab(2)->GetComponent<SlalomTrackRenderer>(), nullptr);
    EXPECT_NE(setup->GetTrackRendererPrefab(3)->GetComponent<FreeTrackRenderer>(), nullptr);
    EXPECT_EQ(setup->GetTrackRendererPrefab(4), nullptr);
    EXPECT_FALSE(setup->GetTrackRendererPrefab(0)->IsActiveInHierarchy()) << "templates never run themselves";
    bundle.Value()->Unload(true);
}
