/*
 * Runs a terrain renderer against a hilly tile and a camera, and inspects the draw calls, detail
 * levels and mesh it produces. SetUp builds the scene and installs the renderer in the global
 * render system; TearDown undoes both. Most checks go through Collect, which asks the renderer
 * directly for one camera view and also brings its patches and levels up to date, so it has to run
 * before PatchesOf or LevelsOf is read. One test instead renders whole frames through the render
 * system and reads the counts from the null backend.
 */
#include "engine/terrain/TerrainRenderer.h"

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korveld::engine;

namespace
{

/// A 257 × 257 tile over 1000 × 200 × 1000 m with rolling hills, and a camera above its near edge
/// looking across it.
class TerrainRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The render system is shared by the whole process, so each test starts by dropping what
        // an earlier one left there.
        RenderSystem::Get().Reset();
        mScenes.MakeCurrent();
        mData = std::make_shared<TerrainData>(257, Vector3(1000, 200, 1000));
        std::vector<float> heights(257 * 257);
        for (int z = 0; z < 257; ++z)
        {
            for (int x = 0; x < 257; ++x)
            {
                // Fractions from 0.3 to 0.7 of 200 m, so the hills reach from 60 m to 140 m, plus
                // the 1 m at which the tile is placed. The camera at 180 m is above them.
                heights[static_cast<size_t>(z * 257 + x)] =
                    0.5f + 0.2f * std::sin(0.11f * static_cast<float>(x)) * std::cos(0.07f * static_cast<float>(z));
            }
        }
        ASSERT_TRUE(mData->SetHeights(heights));
        TerrainLayer snow;
        snow.name = "snow";
        snow.diffuseTexture = std::make_shared<Texture2D>(4, 4);
        // Different sizes along the two axes, so that swapped axes would show in the texture
        // scale.
        snow.tileSize = {10, 20};
        mData->SetTerrainLayers({snow});
        mObject = mScenes.CreateGameObject("Terrain");
        mObject->SetLayer(8);
        // Away from the origin on each axis, so a draw that ignores the tile's placement fails the
        // test.
        mObject->GetTransform()->SetPosition({5, 1, 7});
        mTerrain = mObject->AddComponent<Terrain>();
        mTerrain->SetTerrainData(mData);
        mTerrain->SetLightmapIndex(2);
        mTerrain->SetLightmapScaleOffset({0.5f, 0.5f, 0.25f, 0.0f});

        GameObject* cameraObject = mScenes.CreateGameObject("Camera");
        // x = 505 is the middle of the tile, which spans 5 to 1005. z = 20 is 13 m inside its near
        // edge at 7.
        cameraObject->GetTransform()->SetPosition({505, 180, 20});
        cameraObject->GetTransform()->LookAt({505, 100, 600});
        mCamera = cameraObject->AddComponent<Camera>();
        // Farther than the tile's far corner, so patches missing from the draws were not cut by
        // the far plane.
        mCamera->SetFarClipPlane(3000.0f);
        mRenderer.Install(RenderSystem::Get());
    }

    void TearDown() override
    {
        // The render system outlives the fixture, so the renderer has to leave it before the
        // fixture's members are destroyed.
        mRenderer.Uninstall();
        RenderSystem::Get().Reset();
    }

    std::vector<DrawCall> Collect()
    {
        std::vector<DrawCall> draws;
        mRenderer.CollectDraws(RenderSystem::ViewOf(*mCamera), draws);
        return draws;
    }

    // Members are destroyed in reverse order, so the renderer goes first and the scene, whose
    // objects the raw pointers below refer to, goes after it.
    SceneManager mScenes;
    std::shared_ptr<TerrainData> mData;
    GameObject* mObject = nullptr;
    Terrain* mTerrain = nullptr;
    Camera* mCamera = nullptr;
    TerrainRenderer mRenderer;
};

} // namespace

TEST_F(TerrainRendererTest, PatchesInViewAreDrawnWithTheTileLookAndPlacement)
{
    const std::vector<DrawCall> draws = Collect();
    ASSERT_FALSE(draws.empty());
    const TerrainPatches* patches = mRenderer.PatchesOf(*mTerrain);
    ASSERT_NE(patches, nullptr);
    // 256 cells in patches of 32 make 8 × 8 = 64 patches, so at least one of them must be missing
    // from the draws.
    EXPECT_LT(draws.size(), patches->GetPatches().size()) << "patches behind the camera are culled";
    for (const DrawCall& draw : draws)
    {
        EXPECT_EQ(draw.mesh, patches->GetMesh().get());
        EXPECT_EQ(draw.localToWorld.GetColumn(3), Vector4(5, 1, 7, 1));
        EXPECT_EQ(draw.layer, 8);
        EXPECT_EQ(draw.lightmapIndex, 2);
        EXPECT_EQ(draw.lightmapScaleOffset, Vector4(0.5f, 0.5f, 0.25f, 0.0f));
        EXPECT_EQ(draw.shadowCasting, ShadowCastingMode::Off) << "relief shadows come from the light map";
        EXPECT_TRUE(draw.hasWorldBounds);
        EXPECT_GT(draw.indexCount, 0);
    }
    const Material& material = *draws.front().material;
    EXPECT_EQ(material.GetShaderName(), "Nature/Terrain/Diffuse");
    EXPECT_EQ(material.GetTexture("_Splat0"), mData->GetTerrainLayers()[0].diffuseTexture);
    // The scale is the inverse of the layer's tile size: 1 / 10 and 1 / 20.
    EXPECT_EQ(material.GetTextureScale("_Splat0"), Vector2(0.1f, 0.05f));
    EXPECT_NE(material.GetTexture("_Control"), nullptr);

    // Clears bit 8, the layer given to the terrain object in SetUp, and leaves the other layers
    // visible.
    mCamera->SetCullingMask(~(1 << 8));
    EXPECT_TRUE(Collect().empty()) << "the camera does not see the terrain's layer";
}

TEST_F(TerrainRendererTest, DetailFallsWithDistanceAndNeighboursStayWithinOneLevel)
{
    (void)Collect();
    const TerrainPatches& patches = *mRenderer.PatchesOf(*mTerrain);
    const std::vector<int>& levels = mRenderer.LevelsOf(*mTerrain);
    ASSERT_EQ(levels.size(), patches.GetPatches().size());
    // The patch under the camera is the finest; the far corner is coarse.
    const int columns = patches.GetColumns();
    // With 8 columns this is patch 4 of the first row. It starts at x = 5 + 500 = 505 and covers z
    // from 7 to 132, so the camera stands over its left border.
    const int nearPatch = 0 * columns + columns / 2;
    const int farPatch = (patches.GetRows() - 1) * columns + columns - 1;
    EXPECT_EQ(levels[static_cast<size_t>(nearPatch)], 0);
    EXPECT_GE(levels[static_cast<size_t>(farPatch)], 2);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // A negative neighbour marks a side without one, at the border of the tile. Levels may
        // differ by one at most because a stitched edge matches a neighbour just one level
        // coarser; a larger step would leave cracks.
        for (int neighbour : patches.GetPatches()[i].neighbours)
        {
            if (neighbour >= 0)
            {
                EXPECT_LE(std::abs(levels[i] - levels[static_cast<size_t>(neighbour)]), 1) << i << " " << neighbour;
            }
        }
    }
    // A looser error allows fewer triangles; a stricter one more.
    auto triangles = [&]
    {
        // Counts triangles over the patches in view. Each call collects again, so it sees the
        // pixel error set just before it while the camera stays where it is.
        long long sum = 0;
        for (const DrawCall& draw : Collect())
        {
            sum += draw.indexCount / 3;
        }
        return sum;
    };
    const long long normal = triangles();
    mRenderer.SetPixelError(8.0f);
    const long long loose = triangles();
    mRenderer.SetPixelError(0.5f);
    const long long strict = triangles();
    EXPECT_LT(loose, normal);
    EXPECT_GT(strict, normal);
    // The full grid has 256 × 256 cells of two triangles, 131072 in total.
    EXPECT_LT(normal, 256LL * 256 * 2) << "fewer triangles than the whole grid";
}

TEST_F(TerrainRendererTest, RebuildsOnChangeAndForgetsTilesThatStopRunning)
{
    (void)Collect();
    // Kept across the height change below, so the rebuild has to refill this same mesh; a new one
    // would leave the change count here as it was.
    const Mesh* mesh = mRenderer.PatchesOf(*mTerrain)->GetMesh().get();
    const auto before = mesh->GetChangeCount();
    (void)Collect();
    EXPECT_EQ(mesh->GetChangeCount(), before) << "unchanged data: no rebuild";
    mData->SetHeight(0, 0, 1.0f);
    (void)Collect();
    EXPECT_GT(mesh->GetChangeCount(), before);
    // Height 1.0 times the tile's 200 m. The vertices are in the tile's own space: the 1 m of its
    // position comes from the draw's matrix and is not in them.
    EXPECT_EQ(mesh->GetVertices()[0].y, 200.0f);
    EXPECT_EQ(mRenderer.EntryCount(), 1u);

    // The entry goes during the next Collect, not at the moment the object is switched off. The
    // mesh pointer is not read from here on.
    mObject->SetActive(false);
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(mRenderer.EntryCount(), 0u);
    mObject->SetActive(true);
    // The object is active again, so what leaves the draws empty this time is the missing data.
    mTerrain->SetTerrainData(nullptr);
    EXPECT_TRUE(Collect().empty());
}

TEST_F(TerrainRendererTest, TheLightMapReachesTheVertexColoursWhenItCanBeRead)
{
    // A light map whose left half is dark: the patches' vertex colours carry its samples at their light-map
    // coordinates (tile position placed by the tile's scale-offset), and the draws say so.
    auto lightmap = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    // With point filtering each sample is one of the two texels and never a blend. A vertex at u =
    // 0.25 gets the left one, a vertex at u = 0.75 the right one.
    lightmap->SetFilterMode(FilterMode::Point);
    lightmap->SetPixel(0, 0, Color(0.2f, 0.4f, 0, 1));
    lightmap->SetPixel(1, 0, Color(0.8f, 0.9f, 0, 1));
    lightmap->Apply();
    // The terrain's light-map index is 2 from SetUp, so the texture goes in the third slot.
    RenderSystem::Get().GetRenderSettings().lightmaps = {nullptr, nullptr, lightmap};
    // Scale 1 and offset 0 make the light-map coordinates equal to the mesh's own UVs, which the
    // loop below samples with directly.
    mTerrain->SetLightmapScaleOffset({1, 1, 0, 0});
    std::vector<DrawCall> draws = Collect();
    ASSERT_FALSE(draws.empty());
    EXPECT_TRUE(draws.front().lightmapInVertexColors);
    const Mesh& mesh = *mRenderer.PatchesOf(*mTerrain)->GetMesh();
    ASSERT_EQ(mesh.GetColors().size(), mesh.GetVertices().size());
    for (size_t i = 0; i < mesh.GetVertices().size(); i += 97)
    {
        const Vector2 uv = mesh.GetUVs(0)[i];
        // Read back from the texture and not written as a number, since eight bits cannot hold
        // each value exactly: 0.9 × 255 is 229.5.
        const Color expected = lightmap->GetPixelBilinear(uv.x, uv.y);
        EXPECT_EQ(mesh.GetColors()[i].r, expected.r) << i;
        EXPECT_EQ(mesh.GetColors()[i].g, expected.g) << i;
    }
    // A light map without its CPU copy is read by the renderer per pixel instead.
    lightmap->Apply(true, true);
    draws = Collect();
    EXPECT_FALSE(draws.front().lightmapInVertexColors);
    // The earlier colours must be gone too, or the dropped samples would stay in the mesh.
    EXPECT_TRUE(mesh.GetColors().empty());
    RenderSystem::Get().GetRenderSettings().lightmaps.clear();
}

TEST_F(TerrainRendererTest, TheRenderSystemAsksItForEveryCameraRender)
{
    RenderSystem::Get().RenderFrame();
    const NullRenderBackend* backend = RenderSystem::Get().GetNullBackend();
    ASSERT_NE(backend, nullptr);
    ASSERT_EQ(backend->GetCameraRenders().size(), 1u);
    const auto& render = backend->GetCameraRenders().front();
    EXPECT_GT(render.drawCount, 0);
    EXPECT_GT(render.triangleCount, 0);
    EXPECT_LT(render.triangleCount, 256LL * 256 * 2);
    // With the renderer taken out, the same scene draws nothing, which shows that the draws
    // counted above came from it.
    mRenderer.Uninstall();
    RenderSystem::Get().RenderFrame();
    EXPECT_EQ(backend->GetCameraRenders().back().drawCount, 0);
}

TEST_F(TerrainRendererTest, PatchesBehindARidgeOfTheTileAreNotDrawn)
{
    // A ridge of the tile's full height (201 m), 40 m thick, across the view about 300 m out, above the camera's
    // 180 m.
    std::vector<float> heights = mData->GetHeights();
    // Samples are 1000 / 256, about 3.9 m, apart. Rows 72 to 82 therefore lie at z = 288 to 327 in
    // the world, once the tile's 7 m are added.
    for (int z = 72; z <= 82; ++z)
    {
        for (int x = 0; x < 257; ++x)
        {
            heights[static_cast<size_t>(z * 257 + x)] = 1.0f;
        }
    }
    ASSERT_TRUE(mData->SetHeights(heights));
    // World z of the ridge's far side, about 327.3. A patch counts as beyond it when its nearest
    // point is farther than that, so the patches holding the ridge itself do not count.
    const float wall = 7.0f + 82.0f * 1000.0f / 256.0f;
    auto beyond = [&](const std::vector<DrawCall>& draws)
    {
        return std::count_if(draws.begin(), draws.end(),
                             [&](const DrawCall& draw) { return draw.worldBounds.Min().z > wall; });
    };
    const std::vector<DrawCall> low = Collect();
    // The eye at 180 m is below the ridge's 201 m, so a line of sight over the top keeps rising
    // and passes above the hills behind, which reach 141 m.
    EXPECT_EQ(beyond(low), 0);
    EXPECT_GT(low.size(), 0u) << "the ground before the wall is drawn";

    // From 260 m the line over the ridge drops 59 m in about 307 m. At the tile's far edge it is
    // down to about 70 m, below the higher hills, so some patches there come into view.
    mCamera->GetTransform()->SetPosition({505, 260, 20});
    mCamera->GetTransform()->LookAt({505, 100, 600});
    EXPECT_GT(beyond(Collect()), 0) << "seen over the wall";
}
