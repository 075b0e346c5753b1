#include "game/world/Instanced3dTreeRenderer2.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "game/core/ConfigData.h"
#include "game/world/CameraManager.h"
#include "game/world/ISegmentManager.h"
#include "game/world/TreeMeshTools.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/ForestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using Quality = ConfigData::EQualityLevel;

/// Forests listed as near the course; any other is far.
class NearbySegments final : public test_support::SegmentManagerStub
{
public:
    std::set<const TreePolyArea*> Near;
    bool IsNearbyTreeArea(const TreePolyArea* area) const override { return Near.count(area) != 0; }
};

class Instanced3dTreeRenderer2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.QualityLevel = Quality::Medium; // nearby detail 0.8, distant 0.25, 3D trees, fade far 40 m
        forests.AddLayer(2);
        near = forests.AddForest("near", 0.0f, 0.0f, 100.0f);
        far = forests.AddForest("far", 1000.0f, 0.0f, 100.0f);
        segments.Near = {near};
        // Near forest: west strip 10 trees of template 0 at importance 0.5 and 5 below the nearby limit 0.2;
        // 20 interior trees of template 1; 3 of template 1 in the east strip.
        test_support::ForestScene::Plant(*near, 0, 10, 0.5f, 0);
        test_support::ForestScene::Plant(*near, 0, 5, 0.1f, 0);
        test_support::ForestScene::Plant(*near, -1, 20, 0.9f, 1);
        test_support::ForestScene::Plant(*near, 2, 3, 0.3f, 1);
        // Far forest (distant limit 0.75): 10 interior trees above it, 10 below, 4 strip trees above.
        test_support::ForestScene::Plant(*far, -1, 10, 0.8f, 0);
        test_support::ForestScene::Plant(*far, -1, 10, 0.5f, 0);
        test_support::ForestScene::Plant(*far, 0, 4, 0.9f, 0);

        engine::GameObject* cameraObject = render.MakeObject("Main Camera");
        cameraObject->AddComponent<engine::Camera>();
        camera = cameraObject->AddComponent<CameraManager>();
        renderer = forests.Root->AddComponent<Instanced3dTreeRenderer2>();
        forests.Manager->Init(nullptr, &settings);
    }

    void InitRenderer() { forests.Manager->InitRenderer(&segments, camera); }

    /// Camera at ground point (x, z); one frame; the instanced draws it recorded, by mesh name.
    std::map<std::string, int> Frame(float x, float z)
    {
        camera->GetTransform()->SetPosition(Vector3(x, 150.0f, z));
        const std::size_t before = render.Backend().GetDraws().size();
        render.host.Step(1.0 / 60.0);
        std::map<std::string, int> drawn;
        const auto& draws = render.Backend().GetDraws();
        for (std::size_t i = before; i < draws.size(); ++i)
        {
            if (draws[i].instanced)
            {
                drawn[draws[i].meshName] += draws[i].instanceCount;
            }
        }
        return drawn;
    }

    /// Camera at `eye` looking at `target`; one frame; the billboard triangles drawn, by mesh name.
    std::map<std::string, long long> BillboardsSeen(const Vector3& eye, const Vector3& target)
    {
        camera->GetTransform()->SetPosition(eye);
        camera->GetTransform()->LookAt(target);
        const std::size_t before = render.Backend().GetDraws().size();
        render.host.Step(1.0 / 60.0);
        std::map<std::string, long long> drawn;
        const auto& draws = render.Backend().GetDraws();
        for (std::size_t i = before; i < draws.size(); ++i)
        {
            if (!draws[i].instanced && draws[i].meshName.find("billboards") != std::string::npos)
            {
                drawn[draws[i].meshName] += draws[i].triangleCount;
            }
        }
        return drawn;
    }

    std::vector<int> BillboardCounts() const
    {
        std::vector<int> counts;
        for (const auto& mesh : renderer->StaticMeshes())
        {
            counts.push_back(mesh.InstanceCount);
        }
        return counts;
    }

    engine::test::RenderFixture render;
    test_support::ForestScene forests{*render.scene};
    ConfigData settings;
    NearbySegments segments;
    TreePolyArea* near = nullptr;
    TreePolyArea* far = nullptr;
    CameraManager* camera = nullptr;
    Instanced3dTreeRenderer2* renderer = nullptr;
};

TEST_F(Instanced3dTreeRenderer2Test, BillboardsPerForestFollowTheNearAndDistantDetail)
{
    engine::LogCapture log;
    InitRenderer();
    // Per forest: interior (and switched-off strips) with the plain material, the other strips with the fading one.
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{20, 13, 10, 4}));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "TreeRenderer2 created 47 static trees."));
    const auto& meshes = renderer->StaticMeshes();
    EXPECT_EQ(meshes[0].Material, forests.Repo->BillboardMaterial);
    EXPECT_EQ(meshes[1].Material, forests.Repo->BillboardFadeMaterial);
    EXPECT_EQ(meshes[0].Mesh->GetVertexCount(), 20 * 8);
    EXPECT_EQ(meshes[0].Mesh->GetTriangles(0).size(), 20u * 12u);

    // A switched-off strip joins the plain mesh.
    near->PolySegments[2].Disable = true;
    renderer->UpdateBillboardMesh(true);
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{23, 10, 10, 4}));
    EXPECT_EQ(renderer->UpdateBillboardMesh(false), 0);
    EXPECT_TRUE(renderer->StaticMeshes().empty());
    EXPECT_EQ(forests.Root->GetTransform()->ChildCount(), 2u) << "only the two forests are left";
}

TEST_F(Instanced3dTreeRenderer2Test, BillboardsOutOfViewAreSkippedAndFarOnesAreSingleQuadsTurnedToTheCamera)
{
    InitRenderer();
    ASSERT_EQ(renderer->FacingDistance(), Instanced3dTreeRenderer2::MIN_FACING_DISTANCE);
    // 110 m before the near forest, looking at it: crossed quads (4 triangles a tree); the far forest is out of view.
    EXPECT_EQ(BillboardsSeen(Vector3(50.0f, 112.0f, -60.0f), Vector3(50.0f, 100.0f, 50.0f)),
              (std::map<std::string, long long>{{"near billboards", 20 * 4}, {"near border billboards", 13 * 4}}));
    // 450 m from the far forest: one quad (2 triangles) a tree; the near forest is out of view.
    EXPECT_EQ(
        BillboardsSeen(Vector3(1050.0f, 112.0f, -400.0f), Vector3(1050.0f, 100.0f, 50.0f)),
        (std::map<std::string, long long>{{"far billboards facing", 10 * 2}, {"far border billboards facing", 4 * 2}}));
    // Looking away from both: nothing.
    EXPECT_TRUE(BillboardsSeen(Vector3(500.0f, 112.0f, -400.0f), Vector3(500.0f, 100.0f, -800.0f)).empty());

    // A turned quad has all four corners at its tree's foot and their offsets across and up in uv1.
    const auto& interior = renderer->StaticMeshes()[2];
    ASSERT_NE(interior.FacingMesh, nullptr);
    ASSERT_EQ(interior.FacingMesh->GetVertexCount(), 10 * 4);
    const auto& feet = interior.FacingMesh->GetVertices();
    const auto& corners = interior.FacingMesh->GetUVs(1);
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(feet[k], far->CenterSegment.TreeInstances[0].Position);
    }
    EXPECT_NEAR(corners[0].x, -corners[1].x, 1e-5f) << "left and right of the foot";
    EXPECT_GT(corners[1].x, 0.0f);
    EXPECT_NEAR(corners[0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(corners[2].y, 10.0f, 1e-4f) << "top corners at the template's height";
    EXPECT_EQ(interior.FacingMaterial->GetShaderName(), "Cutout/Facing");
    EXPECT_EQ(interior.FacingMaterial->GetMainTexture(), interior.Material->GetMainTexture());
}

TEST_F(Instanced3dTreeRenderer2Test, BillboardsBehindARidgeOfTheTerrainAreSkipped)
{
    InitRenderer();
    // Ground at the trees' feet (100 m) from 900 to 1200 along x and -450 to 150 along z, with a ridge across the
    // view about 200 m before the far forest (whose tree tops are at 110 m).
    engine::GameObject* ground = render.MakeObject("Terrain");
    ground->GetTransform()->SetPosition(Vector3(900.0f, 0.0f, -450.0f));
    auto data = std::make_shared<engine::TerrainData>(33, Vector3(300.0f, 200.0f, 600.0f));
    ground->AddComponent<engine::Terrain>()->SetTerrainData(data);
    const std::map<std::string, long long> farSeen = {{"far billboards facing", 10 * 2},
                                                      {"far border billboards facing", 4 * 2}};
    struct RidgeCase
    {
        const char* name;
        float ridge; // metres
        float eye;   // metres
        bool seen;
    };
    const RidgeCase cases[] = {
        {"a ridge above the line of sight hides the forest", 120.0f, 112.0f, false},
        {"a ridge below the line of sight leaves it", 108.0f, 112.0f, true},
        {"an eye above the ridge sees over it", 120.0f, 160.0f, true},
        {"an eye under the ground hides nothing", 120.0f, 95.0f, true},
    };
    for (const RidgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> heights(33 * 33, 0.5f);
        for (int x = 0; x < 33; ++x)
        {
            // Rows 13 and 14 lie 206 and 188 m before the forest.
            heights[static_cast<std::size_t>(13 * 33 + x)] = c.ridge / 200.0f;
            heights[static_cast<std::size_t>(14 * 33 + x)] = c.ridge / 200.0f;
        }
        ASSERT_TRUE(data->SetHeights(heights));
        const auto seen = BillboardsSeen(Vector3(1050.0f, c.eye, -400.0f), Vector3(1050.0f, 100.0f, 50.0f));
        const std::map<std::string, long long> none;
        EXPECT_EQ(seen, c.seen ? farSeen : none);
    }
}

TEST_F(Instanced3dTreeRenderer2Test, AStripKeepsItsBillboardsUnlessEveryOneOfItsTreesStandsIn3d)
{
    InitRenderer();
    const TreePolyArea::PolySegment* west = &near->PolySegments[0];
    const TreePolyArea::PolySegment* east = &near->PolySegments[2];
    Frame(500.0f, 500.0f);
    EXPECT_FALSE(renderer->StripIn3d(west)) << "no strip near the camera";
    // 20 m west of the forest, looking across it: the west strip's 10 trees stand in 3D, the east strip's 3 do not.
    const Vector3 eye(-20.0f, 112.0f, 50.0f);
    const Vector3 across(100.0f, 100.0f, 50.0f);
    EXPECT_EQ(BillboardsSeen(eye, across)["near border billboards"], 3 * 4);
    EXPECT_TRUE(renderer->StripIn3d(west));
    EXPECT_FALSE(renderer->StripIn3d(east));
    // Billboards rebuilt (as on a quality change) with the camera where it is: the strip is still known in 3D.
    renderer->UpdateBillboardMesh(true);
    EXPECT_TRUE(renderer->StripIn3d(west));

    // More trees than one template draws in 3D: the strip keeps its billboards, or some trees would vanish.
    test_support::ForestScene::Plant(*near, 0, 450, 0.95f, 0);
    renderer->Release();
    InitRenderer();
    Frame(500.0f, 500.0f);
    EXPECT_EQ(BillboardsSeen(eye, across)["near border billboards"], (460 + 3) * 4);
    EXPECT_EQ(renderer->InstancingBuffers()->at(0).InstanceCount, Instanced3dTreeRenderer2::MAX_INSTANCES);
    EXPECT_FALSE(renderer->StripIn3d(west));
}

TEST_F(Instanced3dTreeRenderer2Test, ThreeDTreesOfVisibleStripsOnlyOneDrawPerTemplateAndSubMesh)
{
    InitRenderer();
    ASSERT_TRUE(renderer->InstancingBuffers().has_value());
    ASSERT_EQ(renderer->InstancingBuffers()->size(), 2u);

    EXPECT_TRUE(Frame(500.0f, 500.0f).empty()) << "no strip near the camera";
    // 20 m west of the near forest: its west strip shows template 0 in 3D (both sub-meshes).
    EXPECT_EQ(Frame(-20.0f, 50.0f), (std::map<std::string, int>{{"tree 0.0 0", 10}, {"tree 0.0 1", 10}}));
    EXPECT_EQ(renderer->InstancingBuffers()->at(0).InstanceCount, 10);
    // East of it: the east strip's template 1; the interior never appears in 3D.
    EXPECT_EQ(Frame(120.0f, 50.0f), (std::map<std::string, int>{{"tree 0.1 0", 3}, {"tree 0.1 1", 3}}));
    // Beside the far forest's west strip: that forest is away from the course and shows no 3D trees.
    EXPECT_TRUE(Frame(980.0f, 50.0f).empty());
}

TEST_F(Instanced3dTreeRenderer2Test, AtMostFourHundredThreeDTreesPerTemplateInForestStripAndListOrder)
{
    test_support::ForestScene::Plant(*near, 0, 450, 0.95f, 0);
    InitRenderer();
    Frame(-20.0f, 50.0f);
    const auto& buffer = renderer->InstancingBuffers()->at(0);
    EXPECT_EQ(buffer.InstanceCount, Instanced3dTreeRenderer2::MAX_INSTANCES);
    EXPECT_EQ(buffer.Matrices.size(), static_cast<std::size_t>(Instanced3dTreeRenderer2::MAX_INSTANCES));
    // The first 400 in list order: the 10 planted first, then the first 390 of the 450.
    const Vector3 last = buffer.Matrices[399].GetPosition();
    EXPECT_NEAR(last.x, near->PolySegments[0].TreeInstances[10 + 5 + 389].Position.x, 1e-4f);
}

TEST_F(Instanced3dTreeRenderer2Test, DevicesWithoutInstancingAndLibrariesWithoutFadeMaterialBakeOneMeshPerForest)
{
    render.Backend().SetSupportsInstancing(false);
    InitRenderer();
    EXPECT_FALSE(renderer->InstancingBuffers().has_value());
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{33, 14}));
    for (const auto& mesh : renderer->StaticMeshes())
    {
        EXPECT_EQ(mesh.Material, forests.Repo->BillboardMaterial);
    }
    EXPECT_TRUE(Frame(-20.0f, 50.0f).empty());

    render.Backend().SetSupportsInstancing(true);
    forests.Repo->BillboardFadeMaterial = nullptr;
    renderer->Release();
    InitRenderer();
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{33, 14})) << "no fade material: billboards are not split";
    EXPECT_EQ(Frame(-20.0f, 50.0f).at("tree 0.0 0"), 10) << "while the 3D trees near the course are still drawn";
}

TEST_F(Instanced3dTreeRenderer2Test, QualityChangesRebuildBillboardsAndMakeOrDropThreeDTrees)
{
    InitRenderer();
    Frame(-20.0f, 50.0f);
    // Lowest: nearby detail 0.2 (limit 0.8), distant detail 0 (the far forest has no billboards), no 3D trees.
    settings.QualityLevel = Quality::Lowest;
    EXPECT_TRUE(Frame(-20.0f, 50.0f).empty());
    EXPECT_FALSE(renderer->InstancingBuffers().has_value());
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{20}));

    settings.QualityLevel = Quality::High; // nearby 1, distant 0.5
    Frame(500.0f, 500.0f);
    ASSERT_TRUE(renderer->InstancingBuffers().has_value());
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{20, 18, 20, 4}));
    EXPECT_EQ(Frame(-20.0f, 50.0f).at("tree 0.0 1"), 15) << "all 15 west-strip trees at nearby detail 1";

    // Low memory: distant detail 0 and no 3D trees, nearby detail unchanged.
    settings.LowMemMode = true;
    renderer->HandleQualityChange();
    EXPECT_FALSE(renderer->InstancingBuffers().has_value());
    EXPECT_EQ(BillboardCounts(), (std::vector<int>{38}));
}

TEST_F(Instanced3dTreeRenderer2Test, ReleaseFreesBuffersAndBillboards)
{
    InitRenderer();
    forests.Manager->Release();
    EXPECT_FALSE(renderer->InstancingBuffers().has_value());
    EXPECT_TRUE(renderer->StaticMeshes().empty());
    EXPECT_EQ(forests.Root->GetTransform()->ChildCount(), 2u);
}

TEST(TreeMeshToolsTest, SubMeshesKeepOnlyTheirVerticesInFirstUseOrder)
{
    engine::Mesh mesh("m");
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    (void)mesh.SetNormals({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}});
    (void)mesh.SetUVs(0, {{0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}});
    mesh.SetSubMeshCount(2);
    (void)mesh.SetTriangles({0, 1, 2}, 0);
    (void)mesh.SetTriangles({4, 2, 3, 3, 2, 4}, 1);
    const auto parts = TreeMeshTools::GetSubMeshes(mesh);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->GetVertices(), (std::vector<Vector3>{{4, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(parts[1]->GetNormals()[0], Vector3(-1, 0, 0));
    EXPECT_FLOAT_EQ(parts[1]->GetUVs(0)[2].x, 0.3f);
    EXPECT_EQ(parts[1]->GetTriangles(0), (std::vector<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(parts[0]->GetVertexCount(), 3);
}

TEST(TreeMeshToolsTest, DefaultBillboardCrossesTwoQuadsOnItsAtlasTile)
{
    // Tile 5 of a 4 × 2 atlas: column 1, row 1.
    const auto b = TreeMeshTools::DefaultBillboard(Vector3(4, 12, 2), 5, 4, 2);
    EXPECT_EQ(b.Vertices[1], Vector3(2, 0, 0));
    EXPECT_EQ(b.Vertices[7], Vector3(0, 12, 1));
    EXPECT_EQ(b.Normals[3], Vector3(0, 0, 1));
    EXPECT_EQ(b.Normals[4], Vector3(1, 0, 0));
    EXPECT_EQ(b.Uvs[0], Vector2(0.25f, 0.5f));
    EXPECT_EQ(b.Uvs[3], Vector2(0.375f, 1.0f));
    EXPECT_EQ(b.Uvs[5], Vector2(0.5f, 0.5f));
    EXPECT_EQ(b.Indices, (std::array<int, 12>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));

    engine::LogCapture log;
    engine::Mesh wrong("wrong");
    wrong.SetVertices(std::vector<Vector3>(6));
    (void)wrong.SetTriangles({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(TreeMeshTools::FromMesh(wrong, "wrong").has_value());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "billboard prefab wrong wrong index count = 6"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "billboard prefab wrong wrong vertex count = 6"));
}

} // namespace
} // namespace korveld
