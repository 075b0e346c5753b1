/*
 * Checks the mesh that draws a forest's trees as flat horizontal squares, one per tree. Init
 * gathers the trees from the area's centre segment and border strips, takes size and sprite tile
 * from the repo's templates, and builds a single mesh with four vertices and two triangles for
 * each tree. Calling it again rebuilds that mesh, and Release drops it.
 */
#include "game/world/SpriteTreeRenderer.h"

#include "engine/null/HeadlessHost.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

class SpriteTreeRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::GameObject* forest = scene.CreateGameObject("forest");
        area = forest->AddComponent<TreePolyArea>();
        // Sits on the same object as the area, because Init finds the area there when none is
        // assigned.
        renderer = forest->AddComponent<SpriteTreeRenderer>();
        repo = scene.CreateGameObject("repo")->AddComponent<TreeRepo>();
        repo->BillboardsTilingX = 4;
        repo->BillboardsTilingY = 2;
        repo->TreeLayers.resize(1);
        repo->TreeLayers[0].Templates.resize(2);
        repo->TreeLayers[0].Templates[0].Size = Vector3(4, 12, 2);
        repo->TreeLayers[0].Templates[0].BillboardOffset = 5;
        repo->TreeLayers[0].Templates[1].Size = Vector3(1, 5, 3);
    }

    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("forest");
    TreePolyArea* area = nullptr;
    SpriteTreeRenderer* renderer = nullptr;
    TreeRepo* repo = nullptr;
};

TEST_F(SpriteTreeRendererTest, AnAreaWithoutTreesGivesAnEmptyMesh)
{
    renderer->Init(nullptr, repo, nullptr, nullptr, nullptr);
    // No trees still means a mesh object, just without vertices, so callers need not treat this as
    // null.
    ASSERT_NE(renderer->GetMesh(), nullptr);
    EXPECT_EQ(renderer->GetMesh()->GetVertexCount(), 0);
    EXPECT_EQ(renderer->TreePolyArea, area) << "the area on the same object is taken";
}

TEST_F(SpriteTreeRendererTest, OneSquarePerTreeTenMetresUpWithItsSpriteTile)
{
    // The centre tree fills vertices 0..3 and the strip tree 4..7; the empty strip in between must
    // add nothing.
    area->CenterSegment.TreeInstances = {{.Position = Vector3(100, 50, 200), .Size = 2.0f, .Rotation = 0.0f}};
    area->PolySegments.resize(2);
    area->PolySegments[1].TreeInstances = {
        {.Position = Vector3(0, 0, 0), .Size = 1.0f, .Rotation = 90.0f, .TemplateIdx = 1}};
    renderer->Init(nullptr, repo, nullptr, nullptr, nullptr);
    const engine::Mesh& mesh = *renderer->GetMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 8);
    // The second square repeats the pattern of the first with 4 added to each index.
    ASSERT_EQ(mesh.GetTriangles(), (std::vector<int>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));
    // Tree 0: half = max(4, 2) * 2 * 0.5 = 4.
    const auto& v = mesh.GetVertices();
    // The height is 50 + 10 = 60, and the square reaches 4 to each side of (100, 200). The
    // template's height of 12 does not count towards its width.
    EXPECT_EQ(v[0], Vector3(96, 60, 196));
    EXPECT_EQ(v[3], Vector3(104, 60, 204));
    // Tile 5 of a 4 x 2 sheet: column 1, row 1 -> u 0.25 .. 0.5, v 0.5 .. 1.
    const auto& uv = mesh.GetUV();
    EXPECT_EQ(uv[0], Vector2(0.25f, 0.5f));
    EXPECT_EQ(uv[3], Vector2(0.5f, 1.0f));
    // Tree 1 turned by 90 degrees: its square's right axis points along -z, and it stays horizontal.
    const Vector3 right = (v[5] - v[4]) * 0.5f;
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(right.z, -1.5f, 1e-5f);
    for (int i = 4; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(i)].y, 10.0f);
    }
    EXPECT_EQ(uv[4], Vector2(0.0f, 0.0f));

    renderer->Init(nullptr, repo, nullptr, nullptr, nullptr);
    EXPECT_EQ(renderer->GetMesh()->GetVertexCount(), 8) << "a second Init rebuilds, not appends";
    renderer->Release();
    EXPECT_EQ(renderer->GetMesh(), nullptr);
}

} // namespace
} // namespace korveld
