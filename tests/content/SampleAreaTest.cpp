#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
const fs::path CONTENT = KORVELD_CONTENT_DIR;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::string FullName(const std::string& shortName)
{
    Resources::SetRoot(CONTENT / "builtin");
    auto list = Resources::LoadText("bundlelist");
    if (!list)
        return {};
    for (const auto& line : Lines(list->GetText()))
        if (line.rfind(shortName + "_", 0) == 0)
            return line;
    return {};
}
} // namespace

TEST(SampleContent, BundleListsNameEveryBuiltBundle)
{
    Resources::SetRoot(CONTENT / "builtin");
    auto list = Resources::LoadText("bundlelist");
    auto included = Resources::LoadText("includedbundles");
    ASSERT_TRUE(list && included);
    auto names = Lines(list->GetText());
    ASSERT_GE(names.size(), 2u);
    for (const auto& name : names)
        EXPECT_TRUE(fs::exists(CONTENT / "bundles" / name)) << name;
}

TEST(SampleContent, TestAreaTerrainHasTheMountainShape)
{
    RegisterEngineComponents();
    std::string name = FullName("test_core");
    ASSERT_FALSE(name.empty());
    auto bundle = AssetBundle::LoadFromFile(CONTENT / "bundles" / name);
    ASSERT_TRUE(bundle) << bundle.Error();
    auto scene = bundle.Value()->ReadScene("Test_core");
    ASSERT_TRUE(scene) << scene.Error();
    Terrain* terrain = scene.Value()->FindFirst<Terrain>(true);
    ASSERT_NE(terrain, nullptr);
    auto* collider = terrain->GetGameObject()->GetComponent<TerrainCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetTerrainData(), terrain->GetTerrainData()) << "terrain and collider share one height grid";
    const TerrainData& data = *terrain->GetTerrainData();
    EXPECT_FLOAT_EQ(data.GetSize().x, 2000.0f);
    EXPECT_FLOAT_EQ(data.GetSize().z, 2600.0f);
    ASSERT_EQ(data.GetTerrainLayers().size(), 1u);
    ASSERT_NE(data.GetTerrainLayers()[0].diffuseTexture, nullptr);

    auto height = [&](float x, float z) { return terrain->SampleHeight(Vector3(x, 0.0f, z)); };
    float top = height(1000, 2450), bottom = height(1000, 200);
    EXPECT_NEAR(top - bottom, 700.0f, 40.0f) << "the main fall line drops about 700 m";
    EXPECT_NEAR(height(1000, 100), height(1000, 250), 3.0f) << "flat run-out";
    float bowlTop = height(1650, 760), bowlBottom = height(1650, 300);
    EXPECT_NEAR(bowlTop - bowlBottom, 180.0f, 25.0f) << "the side bowl drops about 180 m";
    // The jump: the lip stands above the slope just below it.
    EXPECT_GT(height(1000, 1500) - height(1000, 1480), 2.0f);
    bundle.Value()->Unload(true);
}

TEST(SampleContent, GeneratedTerrainIsReproducible)
{
    korveld::content::AreaTerrainSettings settings;
    settings.resolution = 65;
    auto first = korveld::content::GenerateAreaTerrain(settings);
    auto second = korveld::content::GenerateAreaTerrain(settings);
    EXPECT_EQ(first.heights, second.heights);
    EXPECT_EQ(first.sizeY, second.sizeY);
}
