#include "engine/physics/MeshCollider.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace korveld::engine::test
{
namespace
{

class MeshColliderTest : public PhysicsTestScene
{
};

float AlphaAt(const RaycastHit& hit, const Mesh& mesh)
{
    const std::vector<int> tris = mesh.GetTriangles();
    const std::vector<Color>& colors = mesh.GetColors();
    const std::size_t t = static_cast<std::size_t>(hit.triangleIndex) * 3;
    const Vector3& b = hit.barycentricCoordinate;
    return b.x * colors[static_cast<std::size_t>(tris[t])].a + b.y * colors[static_cast<std::size_t>(tris[t + 1])].a +
           b.z * colors[static_cast<std::size_t>(tris[t + 2])].a;
}

// The ground property under a ski is the hit triangle's vertex alphas blended with the hit's barycentric weights.
// On the quad the alpha is bilinear-free: per triangle it is the plane through its three corner alphas, so the
// blend must equal that plane at the hit point.
TEST_F(MeshColliderTest, BarycentricBlendOfVertexAlphasMatchesTheAnalyticValue)
{
    const float side = 4.0f;
    // Alphas: v0 0.0, v1 0.2, v2 0.6, v3 1.0.
    auto mesh =
        MakeQuadMesh(side, {Color(1, 0, 0, 0.0f), Color(0, 1, 0, 0.2f), Color(0, 0, 1, 0.6f), Color(1, 1, 1, 1.0f)});
    MakeMeshObject("course", Vector3(10.0f, 2.0f, -3.0f), mesh);

    struct Case
    {
        float x, z;
        int triangle;
    };
    // Local (x, z) on the quad; triangle 0 below the diagonal x + z = side, triangle 1 above it.
    const Case cases[] = {{0.5f, 0.5f, 0}, {1.0f, 2.5f, 0}, {3.0f, 0.25f, 0},
                          {3.5f, 3.5f, 1}, {1.5f, 3.0f, 1}, {3.9f, 1.0f, 1}};
    for (const Case& c : cases)
    {
        const Vector3 origin(10.0f + c.x, 12.0f, -3.0f + c.z);
        const std::optional<RaycastHit> hit = Physics::Raycast(origin, Vector3::Down(), 50.0f);
        ASSERT_TRUE(hit.has_value()) << c.x << "," << c.z;
        EXPECT_EQ(hit->triangleIndex, c.triangle);
        EXPECT_EQ(hit->colliderKind, ColliderKind::Mesh);
        EXPECT_NEAR(hit->distance, 10.0f, 1e-5f);
        EXPECT_NEAR(hit->barycentricCoordinate.x + hit->barycentricCoordinate.y + hit->barycentricCoordinate.z, 1.0f,
                    1e-6f);
        // Analytic plane of each triangle through its corners' alphas.
        const float u = c.x / side;
        const float v = c.z / side;
        const float expected = c.triangle == 0 ? 0.0f + 0.6f * u + 0.2f * v
                                               : 1.0f - (1.0f - 0.2f) * (1.0f - u) - (1.0f - 0.6f) * (1.0f - v);
        EXPECT_NEAR(AlphaAt(*hit, *mesh), expected, 1e-5f) << c.x << "," << c.z;
        EXPECT_NEAR(hit->point.y, 2.0f, 1e-5f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-6f);
    }
}

TEST_F(MeshColliderTest, RaysFromBelowPassThroughTheBackFace)
{
    MakeMeshObject("course", Vector3::Zero(), MakeQuadMesh(2.0f));
    EXPECT_FALSE(Physics::Raycast(Vector3(1.0f, -1.0f, 1.0f), Vector3::Up(), 10.0f).has_value());
    mWorld->SetQueriesHitBackfaces(true);
    const auto hit = Physics::Raycast(Vector3(1.0f, -1.0f, 1.0f), Vector3::Up(), 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->normal.y, -1.0f, 1e-6f);
}

TEST_F(MeshColliderTest, TextureAndLightmapCoordinatesAreInterpolatedFromUv0AndUv1)
{
    auto mesh = MakeQuadMesh(2.0f);
    ASSERT_TRUE(mesh->SetUVs(0, {Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), Vector2(1, 1)}).IsOk());
    ASSERT_TRUE(
        mesh->SetUVs(1, {Vector2(0.5f, 0.5f), Vector2(0.5f, 0.75f), Vector2(0.75f, 0.5f), Vector2(0.75f, 0.75f)})
            .IsOk());
    MakeMeshObject("course", Vector3::Zero(), mesh);
    const auto hit = Physics::Raycast(Vector3(0.5f, 1.0f, 1.0f), Vector3::Down(), 5.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->textureCoord.x, 0.25f, 1e-5f);
    EXPECT_NEAR(hit->textureCoord.y, 0.5f, 1e-5f);
    EXPECT_NEAR(hit->lightmapCoord.x, 0.5625f, 1e-5f);
    EXPECT_NEAR(hit->lightmapCoord.y, 0.625f, 1e-5f);
}

TEST_F(MeshColliderTest, TriangleIndicesCountAcrossSubMeshes)
{
    auto mesh = MakeQuadMesh(2.0f);
    mesh->SetSubMeshCount(2);
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}, 0).IsOk());
    ASSERT_TRUE(mesh->SetTriangles({2, 1, 3}, 1).IsOk());
    MakeMeshObject("course", Vector3::Zero(), mesh);
    const auto hit = Physics::Raycast(Vector3(1.8f, 1.0f, 1.8f), Vector3::Down(), 5.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->triangleIndex, 1);
}

// The course passes hand their collider no mesh and then the rebuilt mesh again; an edited mesh is also picked up.
TEST_F(MeshColliderTest, RebuiltWhenTheMeshIsAssignedAgainOrChanges)
{
    auto mesh = MakeQuadMesh(2.0f);
    MeshCollider* collider = MakeMeshObject("course", Vector3::Zero(), mesh);
    const Vector3 origin(1.0f, 10.0f, 1.0f);
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Down(), 20.0f).has_value());
    EXPECT_NEAR(Physics::Raycast(origin, Vector3::Down(), 20.0f)->point.y, 0.0f, 1e-6f);

    // Raise the vertices in place: the next query sees the new surface.
    mesh->SetVertices({Vector3(0, 3, 0), Vector3(0, 3, 2), Vector3(2, 3, 0), Vector3(2, 3, 2)});
    auto raised = Physics::Raycast(origin, Vector3::Down(), 20.0f);
    ASSERT_TRUE(raised.has_value());
    EXPECT_NEAR(raised->point.y, 3.0f, 1e-6f);

    // No mesh: nothing to hit; the same mesh again: hit again.
    collider->SetSharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast(origin, Vector3::Down(), 20.0f).has_value());
    const int builds = mWorld->MeshBuildCount();
    collider->SetSharedMesh(mesh);
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Down(), 20.0f).has_value());
    EXPECT_GT(mWorld->MeshBuildCount(), builds);
}

TEST_F(MeshColliderTest, ScaledAndRotatedObjectsAreHitWhereTheyAre)
{
    MeshCollider* collider = MakeMeshObject("course", Vector3(5.0f, 1.0f, 0.0f), MakeQuadMesh(1.0f));
    Transform* t = collider->GetTransform();
    t->SetLocalScale(Vector3(4.0f, 1.0f, 4.0f));
    t->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f)); // local +x turns to world -z
    Physics::SyncTransforms();
    // Local (0.5, 0, 0.5) * 4 rotated by 90 deg about y: (2, 0, 2) -> (2, 0, -2); plus the position.
    const auto hit = Physics::Raycast(Vector3(7.0f, 5.0f, -2.0f), Vector3::Down(), 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast(Vector3(7.0f, 5.0f, 2.0f), Vector3::Down(), 10.0f).has_value());
}

} // namespace
} // namespace korveld::engine::test
