/*
 * Exercises a cache that turns a terrain into a draw call: a height-grid mesh, a layer material, a
 * world matrix and lightmap data. The fixture builds one textured, offset tile, and the tests ask
 * for its draw directly through DrawOf or let QueueAll fill the render queues. Entries are
 * refreshed when the terrain data changes and dropped when a queue pass finds the tile inactive.
 * The render system is a process-wide object, so its queues are cleared around the pass that uses
 * them.
 */
#include "engine/gl/TerrainDrawCache.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

namespace
{

/// One terrain tile of 33 × 33 samples over 100 × 20 × 200 m, its height rising along x.
class TerrainDrawCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScenes.MakeCurrent();
        mData = std::make_shared<TerrainData>(33, Vector3(100, 20, 200));
        std::vector<float> heights(33 * 33);
        for (int z = 0; z < 33; ++z)
        {
            for (int x = 0; x < 33; ++x)
            {
                // Heights are fractions of the tile's height, stored row by row with x running
                // fastest. Sample x = 16 holds 0.5, which becomes 10 m on a 20 m high tile.
                heights[static_cast<size_t>(z * 33 + x)] = static_cast<float>(x) / 32.0f;
            }
        }
        ASSERT_TRUE(mData->SetHeights(heights));
        TerrainLayer snow;
        snow.name = "snow";
        snow.diffuseTexture = std::make_shared<Texture2D>(4, 4);
        // The sizes differ per axis so that a swap would show: the material scale is one over the
        // tile size, 1/10 = 0.1 and 1/20 = 0.05.
        snow.tileSize = {10, 20};
        mData->SetTerrainLayers({snow});
        mObject = mScenes.CreateGameObject("Terrain");
        mObject->GetTransform()->SetPosition({5, 1, 7});
        mTerrain = mObject->AddComponent<Terrain>();
        mTerrain->SetTerrainData(mData);
        mTerrain->SetLightmapIndex(2);
        mTerrain->SetLightmapScaleOffset({0.5f, 0.5f, 0.25f, 0.0f});
    }

    SceneManager mScenes;
    std::shared_ptr<TerrainData> mData;
    GameObject* mObject = nullptr;
    Terrain* mTerrain = nullptr;
    TerrainDrawCache mCache;
};

} // namespace

TEST_F(TerrainDrawCacheTest, BuildsTheHeightGridAndTheLayerMaterial)
{
    const DrawCall draw = mCache.DrawOf(*mTerrain);
    ASSERT_NE(draw.mesh, nullptr);
    ASSERT_NE(draw.material, nullptr);
    EXPECT_EQ(draw.mesh->GetVertexCount(), 33 * 33);
    EXPECT_EQ(draw.mesh->GetTriangleCount(), 32 * 32 * 2);
    EXPECT_EQ(draw.mesh->GetVertices().back(), Vector3(100, 20, 200));
    // Vertex 16 is column 16 of row 0: 16/32 of 100 m along x and half of 20 m up. Vertices stay
    // in local space; the object's position appears in the matrix alone.
    EXPECT_EQ(draw.mesh->GetVertices()[16], Vector3(50, 10, 0));
    EXPECT_EQ(draw.mesh->GetUVs(0).back(), Vector2(1, 1));
    EXPECT_EQ(draw.localToWorld.GetColumn(3), Vector4(5, 1, 7, 1));
    EXPECT_EQ(draw.lightmapIndex, 2);
    EXPECT_EQ(draw.lightmapScaleOffset, Vector4(0.5f, 0.5f, 0.25f, 0.0f));

    EXPECT_EQ(draw.material->GetShaderName(), "Nature/Terrain/Diffuse");
    EXPECT_EQ(draw.material->GetTexture("_Splat0"), mData->GetTerrainLayers()[0].diffuseTexture);
    EXPECT_EQ(draw.material->GetTextureScale("_Splat0"), Vector2(0.1f, 0.05f));
    EXPECT_NE(draw.material->GetTexture("_Control"), nullptr);
}

TEST_F(TerrainDrawCacheTest, FineDataIsDrawnAtAStrideThatKeepsTheEdges)
{
    struct SizeCase
    {
        int resolution;
        int side;
    };
    // A side has at most 257 vertices here. 513 samples at stride 2 give 512/2 + 1 = 257, and 1025
    // need stride 4. With 300, stride 2 visits 0 to 298, which is 150 samples, and the last sample
    // 299 is added to keep the edge, giving 151.
    const SizeCase cases[] = {{257, 257}, {513, 257}, {1025, 257}, {300, 151}, {2, 2}};
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        mTerrain->SetTerrainData(std::make_shared<TerrainData>(c.resolution, Vector3(64, 10, 64)));
        const DrawCall draw = mCache.DrawOf(*mTerrain);
        ASSERT_NE(draw.mesh, nullptr);
        EXPECT_EQ(draw.mesh->GetVertexCount(), c.side * c.side);
        EXPECT_EQ(draw.mesh->GetVertices().back().x, 64.0f);
        EXPECT_EQ(draw.mesh->GetVertices().back().z, 64.0f);
    }
}

TEST_F(TerrainDrawCacheTest, RebuildsOnChangeAndForgetsTilesThatAreGone)
{
    const Mesh* mesh = mCache.DrawOf(*mTerrain).mesh;
    // The count is copied as a number because a rebuild may update the same mesh object, so
    // comparing pointers would not reveal it.
    const auto before = mesh->GetChangeCount();
    EXPECT_EQ(mCache.DrawOf(*mTerrain).mesh->GetChangeCount(), before); // unchanged data: no rebuild
    mData->SetHeight(0, 0, 1.0f);
    EXPECT_GT(mCache.DrawOf(*mTerrain).mesh->GetChangeCount(), before);
    EXPECT_EQ(mCache.DrawOf(*mTerrain).mesh->GetVertices()[0].y, 20.0f);

    RenderSystem::Get().ClearQueues();
    mCache.QueueAll(RenderSystem::Get());
    EXPECT_EQ(mCache.EntryCount(), 1u);
    mObject->SetActive(false);
    mCache.QueueAll(RenderSystem::Get());
    EXPECT_EQ(mCache.EntryCount(), 0u);
    RenderSystem::Get().ClearQueues();

    mTerrain->SetTerrainData(nullptr);
    EXPECT_EQ(mCache.DrawOf(*mTerrain).mesh, nullptr);
}
