/*
 * Checks the built sample content against the terrain, tile markers and camera it is meant to
 * hold, and checks that the terrain generator repeats itself. The content tests read the bundle
 * list through Resources, and the scene tests turn a short bundle name into a file name with it
 * before they load the bundle and read Test_core. Component types are registered before the scene
 * is read. The generator test needs no files, since it compares two results in memory.
 */
#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "game/world/area/TerrainNeighbors.h"
#include "game/world/area/TiledTextureInfo.h"
#include "game/world/area/WorldComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
const fs::path CONTENT = KORVELD_CONTENT_DIR;

// Splits at newlines and drops empty lines, so a closing newline adds no entry: "a\n\nb\n" gives
// "a" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Answers the first bundle list entry that begins with the short name and an underscore, or an
// empty string when the list does not load or nothing matches. It sets the Resources root itself,
// so callers need no setup. Pass the whole short name: "test" would also match an entry that
// begins with "test_core_".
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
    // Without a lower bound an empty list would pass, as the loop below would have nothing to
    // check.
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

    // Ground height at a point of the tile; x runs across its width of 2000 and z along its length
    // of 2600.
    auto height = [&](float x, float z) { return terrain->SampleHeight(Vector3(x, 0.0f, z)); };
    // z grows uphill: 2450 is near the upper end and 200 near the lower one. The tolerance accepts
    // a drop from 660 to 740.
    float top = height(1000, 2450), bottom = height(1000, 200);
    EXPECT_NEAR(top - bottom, 700.0f, 40.0f) << "the main fall line drops about 700 m";
    EXPECT_NEAR(height(1000, 100), height(1000, 250), 3.0f) << "flat run-out";
    // Same check on the line x = 1650, where a drop from 155 to 205 passes.
    float bowlTop = height(1650, 760), bowlBottom = height(1650, 300);
    EXPECT_NEAR(bowlTop - bowlBottom, 180.0f, 25.0f) << "the side bowl drops about 180 m";
    // The jump: the lip stands above the slope just below it.
    EXPECT_GT(height(1000, 1500) - height(1000, 1480), 2.0f);
    bundle.Value()->Unload(true);
}

TEST(SampleContent, TestAreaCoreSceneHoldsItsTileMarkersAndItsCamera)
{
    RegisterEngineComponents();
    korveld::RegisterWorldComponents();
    auto bundle = AssetBundle::LoadFromFile(CONTENT / "bundles" / FullName("test_core"));
    ASSERT_TRUE(bundle) << bundle.Error();
    auto scene = bundle.Value()->ReadScene("Test_core");
    ASSERT_TRUE(scene) << scene.Error();
    Terrain* terrain = scene.Value()->FindFirst<Terrain>(true);
    ASSERT_NE(terrain, nullptr);
    auto* neighbours = terrain->GetGameObject()->GetComponent<korveld::TerrainNeighbors>();
    ASSERT_NE(neighbours, nullptr);
    EXPECT_TRUE(neighbours->left == nullptr && neighbours->top == nullptr && neighbours->right == nullptr &&
                neighbours->bottom == nullptr)
        << "one tile per area";
    EXPECT_NE(terrain->GetGameObject()->GetComponent<korveld::TiledTextureInfo>(), nullptr);

    // The area's own camera: it clears to an opaque sky, reaches past the far end of the area and looks uphill
    // over the run-out at the slope.
    Camera* camera = scene.Value()->FindFirst<Camera>(true);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetGameObject()->CompareTag("MainCamera"));
    EXPECT_EQ(camera->GetClearFlags(), CameraClearFlags::SolidColor);
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().a, 1.0f);
    // The tile is 2600 long in z, so a far plane of 3000 or more reaches past that length.
    EXPECT_GE(camera->GetFarClipPlane(), 3000.0f);
    const Vector3 position = camera->GetTransform()->GetPosition();
    EXPECT_GT(position.y, terrain->SampleHeight(Vector3(position.x, 0.0f, 0.0f)));
    // Uphill is +z. For a unit vector, a z part above 0.9 keeps the view within about 26 degrees
    // of that axis.
    EXPECT_GT(camera->GetTransform()->Forward().z, 0.9f);
    bundle.Value()->Unload(true);
}

TEST(SampleContent, GeneratedTerrainIsReproducible)
{
    korveld::content::AreaTerrainSettings settings;
    settings.resolution = 65;
    // Both runs take the same settings object, so a difference can only arise inside the
    // generator, for example from a random source that is not seeded alike.
    auto first = korveld::content::GenerateAreaTerrain(settings);
    auto second = korveld::content::GenerateAreaTerrain(settings);
    // Exact equality and no tolerance: one differing sample fails the test.
    EXPECT_EQ(first.heights, second.heights);
    EXPECT_EQ(first.sizeY, second.sizeY);
}
