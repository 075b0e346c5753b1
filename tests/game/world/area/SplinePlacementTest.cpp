/*
 * Checks how a template mesh is repeated along a line of points, how the slope setting bends the
 * copies, and whether the near or the far version is shown. Board supplies a template of four
 * vertices and two triangles, and Make puts one on a line. Some tests call BuildMesh directly and
 * read its vertices; others use SetInUse to create the roots that UpdateLod switches between.
 */
#include "game/world/area/SplinePlacement.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigData.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;
using Adaption = SplinePlacement::ESlopeAdaption;

class SplinePlacementTest : public ::testing::Test
{
protected:
    /// A board 2 m long (x), 1 m high, as a template object.
    engine::GameObject* Board(const char* name)
    {
        engine::GameObject* object = templates->CreateChild(name);
        auto mesh = std::make_shared<engine::Mesh>();
        // The order matters to the tests: vertex 1 is the far bottom corner and vertex 3 the far
        // top corner of a copy.
        mesh->SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}});
        (void)mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        (void)mesh->SetTriangles({0, 2, 1, 2, 3, 1});
        mesh->RecalculateBounds();
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        object->AddComponent<engine::MeshRenderer>();
        return object;
    }

    SplinePlacement* Make(std::vector<Vector3> points)
    {
        auto* placement = scene.CreateGameObject("fence")->AddComponent<SplinePlacement>();
        placement->Points = std::move(points);
        placement->MeshPrefab = Board("board");
        return placement;
    }

    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    engine::Scene& scene = host.GetScenes().CreateScene("slope");
    // Parent of the boards, kept inactive so the templates are not active objects in the scene
    // themselves. Its initialiser uses scene, so it must be declared after it.
    engine::GameObject* templates = [this]
    {
        engine::GameObject* t = scene.CreateGameObject("templates");
        t->SetActive(false);
        return t;
    }();
    ConfigData config;
    engine::LogCapture log;
};

TEST_F(SplinePlacementTest, CopiesFillTheLineEndToEnd)
{
    SplinePlacement* fence = Make({{0, 0, 0}, {9, 0, 0}});
    const auto mesh = fence->BuildMesh(*fence->MeshPrefab);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 5 * 4) << "ceil(9 / 2) copies";
    EXPECT_EQ(mesh->GetTriangles().size(), 5u * 6u);
    // Index 6 opens the second copy: the template's index 0 shifted by the 4 vertices of the first
    // copy. Vertex 19 below is the far top corner of the fifth copy, at 5 * 1.8 = 9 m.
    EXPECT_EQ(mesh->GetTriangles()[6], 4);
    // Each copy is stretched to its span of 1.8 m.
    EXPECT_NEAR(mesh->GetVertices()[1].x, 1.8f, 1e-4f);
    EXPECT_NEAR(mesh->GetVertices()[19].x, 9.0f, 1e-4f);
    EXPECT_NEAR(mesh->GetVertices()[19].y, 1.0f, 1e-4f);
}

TEST_F(SplinePlacementTest, RotateBuildsTheMeshOfNoneAndShearFollowsTheSlope)
{
    ground.Height = [](float x, float) { return 0.5f * x; };
    SplinePlacement* fence = Make({{0, 0, 0}, {8, 0, 0}});
    // Puts the points on the ground, so the end rises to y 4 and the line measures sqrt(64 + 16) =
    // 8.94 m. Without this the line would stay level and the three modes could not be told apart.
    fence->Reproject();
    const auto none = fence->BuildMesh(*fence->MeshPrefab);
    fence->SlopeAdaption = Adaption::Rotate;
    const auto rotate = fence->BuildMesh(*fence->MeshPrefab);
    fence->SlopeAdaption = Adaption::Shear;
    const auto shear = fence->BuildMesh(*fence->MeshPrefab);
    ASSERT_TRUE(none && rotate && shear);
    EXPECT_EQ(none->GetVertices(), rotate->GetVertices());
    // The line is 8.94 m long in 3D: 5 copies of 1.6 m planar span, each rising 0.8 m. The far bottom corner of
    // the first copy stays level without adaption and reaches the ground with shear.
    EXPECT_EQ(none->GetVertexCount(), 20);
    EXPECT_NEAR(none->GetVertices()[1].y, 0.0f, 1e-4f);
    EXPECT_NEAR(shear->GetVertices()[1].y, 0.8f, 1e-4f);
}

TEST_F(SplinePlacementTest, LevelOfDetailPicksHighAtTheHighDistanceAndLowBeyond)
{
    SplinePlacement* fence = Make({{0, 0, 0}, {10, 0, 0}});
    fence->SetInUse(true);
    ASSERT_NE(fence->HighRoot, nullptr);
    EXPECT_EQ(fence->LowRoot, nullptr) << "no far template, no far root";
    const float high = config.SlopeObjectHighVisibleDistance();
    // The centre is at (5, 0) and the radius is 5, so this viewer is high + 1 from the bounding
    // circle, just past the near range.
    fence->UpdateLod({5, 5 + high + 1}, nullptr, &config);
    EXPECT_TRUE(fence->IsVisible());
    EXPECT_TRUE(fence->HighRoot->IsActiveSelf()) << "without a far version High always shows";

    fence->MeshPrefabLow = Board("board low");
    // Already in use: the repeated call has to rebuild the placement to pick up the far template
    // assigned above.
    fence->SetInUse(true);
    ASSERT_NE(fence->LowRoot, nullptr);
    EXPECT_EQ(fence->LowRoot->GetName(), "Low");
    // Exactly at the limit still counts as near; the switch to Low comes beyond it.
    fence->UpdateLod({5, 5 + high}, nullptr, &config);
    EXPECT_TRUE(fence->HighRoot->IsActiveSelf());
    EXPECT_FALSE(fence->LowRoot->IsActiveSelf());
    fence->UpdateLod({5, 5 + high + 1}, nullptr, &config);
    EXPECT_FALSE(fence->HighRoot->IsActiveSelf());
    EXPECT_TRUE(fence->LowRoot->IsActiveSelf());
}

TEST_F(SplinePlacementTest, AForcedHideHidesAPlacementRecordedHiddenWhoseObjectIsShown)
{
    SplinePlacement* fence = Make({{0, 0, 0}, {10, 0, 0}});
    fence->GetGameObject()->SetActive(true);
    fence->SetVisible(false, true);
    EXPECT_FALSE(fence->GetGameObject()->IsActiveSelf()) << "forced: as snow edges and single objects do";
    // This placement was never put into use, so there is no root to drop; leaving use must still
    // end with the object inactive.
    fence->SetInUse(false);
    EXPECT_EQ(fence->HighRoot, nullptr);
    EXPECT_FALSE(fence->GetGameObject()->IsActiveSelf());
}

} // namespace
} // namespace korveld
