#include "engine/terrain/TerrainCollider.h"

#include "engine/physics/Physics.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace korveld::engine::test
{
namespace
{

class TerrainColliderTest : public PhysicsTestScene
{
protected:
    /// A tile of 200 x 100 m at (-50, 10, 20), heights rising 0.1 m per metre along x, lightmap quarter
    /// (scale 0.5, offset (0.25, 0.5)).
    Terrain* MakeTile()
    {
        mData = HeightfieldBuilder::FromFunction(21, Vector3(200, 50, 100), [](float x, float) { return 0.1f * x; });
        GameObject* go = Make("tile", Vector3(-50, 10, 20));
        Terrain* terrain = go->AddComponent<Terrain>();
        terrain->SetTerrainData(mData);
        terrain->SetLightmapIndex(0);
        terrain->SetLightmapScaleOffset(Vector4(0.5f, 0.5f, 0.25f, 0.5f));
        go->AddComponent<TerrainCollider>()->SetTerrainData(mData);
        return terrain;
    }

    std::shared_ptr<TerrainData> mData;
};

TEST_F(TerrainColliderTest, HitsCarryTilePositionAndLightmapCoordinates)
{
    const Terrain* terrain = MakeTile();
    struct Case
    {
        float x, z; // world
        float u, v; // normalised tile position
    };
    const Case cases[] = {
        {-50 + 100, 20 + 50, 0.5f, 0.5f}, {-50 + 20, 20 + 90, 0.1f, 0.9f}, {-50 + 199, 21, 0.995f, 0.01f}};
    for (const Case& c : cases)
    {
        const auto hit = Physics::Raycast(Vector3(c.x, 500, c.z), Vector3::Down());
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->colliderKind, ColliderKind::Terrain);
        EXPECT_NEAR(hit->point.y, 10.0f + 0.1f * (c.x + 50.0f), 1e-3f);
        EXPECT_NEAR(hit->textureCoord.x, c.u, 1e-5f);
        EXPECT_NEAR(hit->textureCoord.y, c.v, 1e-5f);
        EXPECT_NEAR(hit->lightmapCoord.x, c.u * 0.5f + 0.25f, 1e-5f);
        EXPECT_NEAR(hit->lightmapCoord.y, c.v * 0.5f + 0.5f, 1e-5f);
        EXPECT_GE(hit->triangleIndex, 0);
        // The face normal of the slope.
        EXPECT_NEAR(hit->normal.x, -0.0995037f, 1e-5f);
        EXPECT_NEAR(hit->normal.y, 0.9950372f, 1e-5f);
    }
    // The collider's world box: the tile at its position, heights 0..20 m above it.
    const Bounds box = terrain->GetComponent<TerrainCollider>()->GetBounds();
    EXPECT_EQ(box.Min(), Vector3(-50, 10, 20));
    EXPECT_EQ(box.Max(), Vector3(150, 30, 120));
    // Outside the tile: no hit.
    EXPECT_FALSE(Physics::Raycast(Vector3(-60, 500, 50), Vector3::Down()).has_value());
}

TEST_F(TerrainColliderTest, TriangleIndexAndBarycentricFollowTheGridLayout)
{
    MakeTile();
    // Cell size 10 x 5 m; local point (23, 7) lies in cell (2, 1) at fractions (0.3, 0.4): first triangle.
    const auto hit = Physics::Raycast(Vector3(-50 + 23, 500, 20 + 7), Vector3::Down());
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->triangleIndex, 2 * (1 * 20 + 2));
    // Corners (x, z), (x, z + 1), (x + 1, z): weights (1 - fx - fz, fz, fx).
    EXPECT_NEAR(hit->barycentricCoordinate.x, 0.3f, 1e-5f);
    EXPECT_NEAR(hit->barycentricCoordinate.y, 0.4f, 1e-5f);
    EXPECT_NEAR(hit->barycentricCoordinate.z, 0.3f, 1e-5f);
    Vector3 a, b, c;
    ASSERT_TRUE(mData->View().GetTriangle(hit->triangleIndex, a, b, c));
    const Vector3 rebuilt = a * hit->barycentricCoordinate.x + b * hit->barycentricCoordinate.y +
                            c * hit->barycentricCoordinate.z + Vector3(-50, 10, 20);
    EXPECT_NEAR(Vector3::Distance(rebuilt, hit->point), 0.0f, 1e-3f);
}

TEST_F(TerrainColliderTest, SampleHeightAndChangedDataAreSeen)
{
    Terrain* terrain = MakeTile();
    EXPECT_NEAR(terrain->SampleHeight(Vector3(0, 999, 50)), 5.0f, 1e-4f); // relative to the tile's position
    const Vector2 uv = terrain->WorldToNormalized(Vector3(50, 0, 70));
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-6f);

    std::vector<float> flat(21 * 21, 0.5f);
    ASSERT_TRUE(mData->SetHeights(flat).IsOk());
    // The next query sees the edited grid.
    const auto hit = Physics::Raycast(Vector3(0, 500, 50), Vector3::Down());
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 10.0f + 25.0f, 1e-4f);
}

} // namespace
} // namespace korveld::engine::test
