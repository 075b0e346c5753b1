/*
 * Checks a tree renderer that serves a single forest, through the vertices of its billboard mesh
 * and the instanced draws that the fixture's backend records. The fixture plants one forest with
 * known importances, and each test adds its own renderer and moves the camera with Drawn, which
 * runs one frame. Quality is changed by writing to the shared settings object, so a frame has to
 * pass before its effect can be checked. A second renderer type is held to drawing no trees at
 * all.
 */
#include "game/world/Instanced3dTreeRenderer.h"

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/world/CameraManager.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/ForestFixtures.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;
using Quality = ConfigData::EQualityLevel;

class SingleForestRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.QualityLevel = Quality::Medium; // tree detail 0.4: importance limit 0.6
        forests.AddLayer(2);
        forest = forests.AddForest("forest", 0, 0, 100);
        // The arguments after the forest are strip (-1 for the interior), number of trees,
        // importance and template. At the limit 0.6 the six at 0.7, the two at 0.9 and the eight
        // at 0.65 pass, while the four at 0.5 drop out.
        test_support::ForestScene::Plant(*forest, 0, 6, 0.7f, 0);
        test_support::ForestScene::Plant(*forest, 0, 4, 0.5f, 0);
        test_support::ForestScene::Plant(*forest, 0, 2, 0.9f, 1);
        test_support::ForestScene::Plant(*forest, -1, 8, 0.65f, 1);
        test_support::ForestScene::Plant(*forest, 1, 1, 0.95f, 5); // no such template: left out
        engine::GameObject* cameraObject = render.MakeObject("Main Camera");
        cameraObject->AddComponent<engine::Camera>();
        camera = cameraObject->AddComponent<CameraManager>();
        forests.Manager->Init(nullptr, &settings);
        forests.Repo->Prepare();
    }

    // Returns the trees drawn in 3D during one frame with the camera above (x, z). Billboards are
    // not instanced and add 0.
    int Drawn(float x, float z)
    {
        camera->GetTransform()->SetPosition(Vector3(x, 150.0f, z));
        // The backend keeps the draws of earlier frames, so the count starts at the list's length
        // before this step.
        const std::size_t before = render.Backend().GetDraws().size();
        render.host.Step(1.0 / 60.0);
        int count = 0;
        for (std::size_t i = before; i < render.Backend().GetDraws().size(); ++i)
        {
            const auto& draw = render.Backend().GetDraws()[i];
            count += draw.instanced ? draw.instanceCount : 0;
        }
        return count;
    }

    engine::test::RenderFixture render;
    test_support::ForestScene forests{*render.scene};
    ConfigData settings;
    TreePolyArea* forest = nullptr;
    CameraManager* camera = nullptr;
};

TEST_F(SingleForestRendererTest, BillboardAndThreeDTreesFollowTheOneDetailLevel)
{
    auto* renderer = forest->GetGameObject()->AddComponent<Instanced3dTreeRenderer>();
    renderer->Init(forests.Manager, forests.Repo, &settings, nullptr, camera);
    ASSERT_NE(renderer->BillboardMesh(), nullptr);
    // Interior first, then the strips: 8 + 6 + 2 trees at or above 0.6.
    EXPECT_EQ(renderer->BillboardMesh()->GetVertexCount(), 16 * 8);
    EXPECT_EQ(forest->GetGameObject()->GetComponent<engine::MeshRenderer>()->GetSharedMaterial(),
              forests.Repo->BillboardMaterial);
    // Both quads are as wide as the wider footprint and turned by the tree's rotation (30°).
    const auto& v = renderer->BillboardMesh()->GetVertices();
    // Corners 0 and 1 are the foot of the first quad and corner 2 stands above corner 0. A width
    // of 4 turned by 30° spans 4 × 0.866 = 3.46 along x.
    EXPECT_NEAR((v[1] - v[0]).Magnitude(), 4.0f, 1e-4f);
    EXPECT_NEAR(v[1].x - v[0].x, 4.0f * std::cos(30.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(v[2].y - v[0].y, 10.0f, 1e-4f);

    EXPECT_TRUE(renderer->InstancingBuffers().has_value());
    EXPECT_TRUE(renderer->InstancingBuffers()->empty()) << "3D trees only after the first visibility change";
    EXPECT_EQ(Drawn(500, 500), 0);
    // West strip in reach: every visible tree of a template in one draw per template.
    EXPECT_EQ(Drawn(-20, 50), 6 + 2);
    ASSERT_EQ(renderer->InstancingBuffers()->size(), 2u);
    EXPECT_EQ(renderer->InstancingBuffers()->at(0).InstanceCount, 6);

    settings.QualityLevel = Quality::Lowest; // no 3D trees, detail 0.1: limit 0.9
    // This frame has to run before the next two checks, because the renderer takes up the new
    // quality, drops its buffers and rebuilds the billboards while stepping.
    EXPECT_EQ(Drawn(-20, 50), 0);
    EXPECT_FALSE(renderer->InstancingBuffers().has_value());
    EXPECT_EQ(renderer->BillboardMesh()->GetVertexCount(), 2 * 8) << "the two trees at exactly 0.9 stay";

    // The components are looked up only after another frame, so their removal has to be complete
    // by then, not at once.
    renderer->ShowSpriteTrees(false);
    render.host.Step(1.0 / 60.0);
    EXPECT_EQ(forest->GetGameObject()->GetComponent<engine::MeshFilter>(), nullptr);
    EXPECT_EQ(forest->GetGameObject()->GetComponent<engine::MeshRenderer>(), nullptr);
}

TEST_F(SingleForestRendererTest, TheLightmapRendererShowsNoTrees)
{
    forest->GetGameObject()->CreateChild("baked scenery");
    auto* renderer = forests.Root->AddComponent<LightmapTreeRenderer>();
    // The forest is assigned before InitRenderer runs, so the renderer already has it when it is
    // set up.
    renderer->TreePolyArea = forest;
    forests.Manager->InitRenderer(nullptr, camera);
    EXPECT_EQ(renderer->GetTreeRepo(), forests.Repo);
    EXPECT_EQ(Drawn(-20, 50), 0);
    render.host.Step(1.0 / 60.0);
    for (const auto& draw : render.Backend().GetDraws())
    {
        // A find result of 0 means the name begins with "tree", as "tree 0.0 0" does; names with
        // the word further on, or without it, pass.
        EXPECT_NE(draw.meshName.find("tree"), 0u) << "drew " << draw.meshName;
    }
    renderer->ShowSpriteTrees(true);
    EXPECT_EQ(forests.Root->GetTransform()->ChildCount(), 1u);
    // The root's one child is the forest object itself, so hiding takes the forest away too. This
    // has to stay the last step.
    renderer->ShowSpriteTrees(false);
    EXPECT_EQ(forests.Root->GetTransform()->ChildCount(), 0u) << "hiding removes every child of its object";
}

} // namespace
} // namespace korveld
