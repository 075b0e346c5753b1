/*
 * Checks that a tile is told its neighbours when its TerrainNeighbors component starts, and that
 * these references survive being written to a scene file and read back. The scene is authored,
 * serialised, read into a new scene and stepped once by a headless host, because the start happens
 * in that step. A second test covers an object without a terrain.
 */
#include "game/world/area/TerrainNeighbors.h"

#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "game/world/area/TiledTextureInfo.h"
#include "game/world/area/WorldComponents.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(TerrainNeighborsTest, TheTileLearnsItsNeighboursWhenTheComponentStartsAndKeepsThemThroughASceneFile)
{
    // Both sets of component types have to be registered before the scene is written or read.
    engine::RegisterEngineComponents();
    RegisterWorldComponents();
    engine::Scene authored("Tiles");
    engine::Terrain* tiles[5] = {};
    for (int i = 0; i < 5; ++i)
        tiles[i] = authored.CreateGameObject("Tile " + std::to_string(i))->AddComponent<engine::Terrain>();
    auto* neighbours = tiles[0]->GetGameObject()->AddComponent<TerrainNeighbors>();
    // The bottom neighbour is left unset on purpose of the last check, which expects it to stay
    // null after loading.
    neighbours->left = tiles[1];
    neighbours->top = tiles[2];
    neighbours->right = tiles[3];
    tiles[0]->GetGameObject()->AddComponent<TiledTextureInfo>();

    // Through the scene file, as the content build ships it.
    const std::vector<engine::GameObject*> roots = authored.GetRootGameObjects();
    const nlohmann::json file =
        engine::SceneFile::Write("Tiles", std::vector<const engine::GameObject*>(roots.begin(), roots.end()), nullptr);
    engine::HeadlessHost host;
    auto read = std::make_unique<engine::Scene>("Tiles");
    const auto loaded = engine::SceneFile::Read(file, *read, nullptr);
    ASSERT_TRUE(loaded) << loaded.Error();
    engine::Scene& scene = host.GetScenes().LoadScene(std::move(read));
    // Looked up in the loaded scene; the pointers in tiles belong to the authored one.
    engine::Terrain* centre = scene.FindFirst<TerrainNeighbors>()->GetGameObject()->GetComponent<engine::Terrain>();
    ASSERT_NE(centre, nullptr);
    EXPECT_NE(centre->GetGameObject()->GetComponent<TiledTextureInfo>(), nullptr);
    EXPECT_EQ(centre->GetLeftNeighbor(), nullptr) << "told only when the component starts";

    // One step is enough to start the component, which then passes its neighbours to the terrain.
    host.Step(0.02);
    ASSERT_NE(centre->GetLeftNeighbor(), nullptr);
    EXPECT_EQ(centre->GetLeftNeighbor()->GetGameObject()->GetName(), "Tile 1");
    EXPECT_EQ(centre->GetTopNeighbor()->GetGameObject()->GetName(), "Tile 2");
    EXPECT_EQ(centre->GetRightNeighbor()->GetGameObject()->GetName(), "Tile 3");
    EXPECT_EQ(centre->GetBottomNeighbor(), nullptr) << "a border of the area";
}

TEST(TerrainNeighborsTest, WithoutATileBesideItTheComponentSaysSo)
{
    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("Tiles");
    // No Terrain is added here, so starting the component has nothing to connect and must log an
    // error.
    scene.CreateGameObject("Empty")->AddComponent<TerrainNeighbors>();
    engine::LogCapture log;
    host.Step(0.02);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "TerrainNeighbors on Empty has no terrain tile beside it"));
}

} // namespace
} // namespace korveld
