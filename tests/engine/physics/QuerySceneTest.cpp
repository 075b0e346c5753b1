/*
 * Checks that a PhysicsWorld bound only to scenes answers ray queries bit for bit like the
 * fixture's own world, and pins when a moved static collider becomes visible to them. Objects are
 * made through the fixture first, then BindScenes hands the same mScenes to the second world, so
 * both look at the same colliders. A later move reaches the queries only through SyncTransforms.
 */
#include "engine/physics/QueryScene.h"

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <bit>

namespace korveld::engine::test
{
namespace
{

// Floats are compared by bit pattern, not by value: 0.0f and -0.0f count as different, and no
// rounding difference passes.
bool SameHit(const RaycastHit& a, const RaycastHit& b)
{
    auto same = [](const Vector3& x, const Vector3& y)
    {
        return std::bit_cast<std::uint32_t>(x.x) == std::bit_cast<std::uint32_t>(y.x) &&
               std::bit_cast<std::uint32_t>(x.y) == std::bit_cast<std::uint32_t>(y.y) &&
               std::bit_cast<std::uint32_t>(x.z) == std::bit_cast<std::uint32_t>(y.z);
    };
    return a.colliderId == b.colliderId && same(a.point, b.point) && same(a.normal, b.normal) &&
           std::bit_cast<std::uint32_t>(a.distance) == std::bit_cast<std::uint32_t>(b.distance) &&
           a.triangleIndex == b.triangleIndex && same(a.barycentricCoordinate, b.barycentricCoordinate);
}

class QuerySceneTest : public PhysicsTestScene
{
};

TEST_F(QuerySceneTest, AWorldWithoutABackendAnswersRaysExactlyAsTheBulletWorld)
{
    MakeBox("box", Vector3(0, 1, 10), Vector3(2, 2, 2));
    Make("ball", Vector3(4, 1, 10))->AddComponent<SphereCollider>()->SetRadius(0.75f);
    Make("post", Vector3(-4, 1, 10))->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    MakeMeshObject("ground", Vector3(-20, 0, -20), MakeQuadMesh(40.0f), 3);

    // Queries alone: no contacts, no simulation, no Bullet.
    PhysicsWorld queries;
    queries.BindScenes(mScenes);
    int hits = 0;
    for (int i = 0; i < 40; ++i)
    {
        // x runs from -6 to 5.7 in steps of 0.3, sweeping across the post at -4, the box at 0 and
        // the ball at 4.
        const float x = -6.0f + 0.3f * static_cast<float>(i);
        const Vector3 origin(x, 3.0f, 0.0f);
        // The ray drops 0.2 per unit of z: from height 3 it is at height 1, the shapes' centre, at
        // z = 10, and at ground level at z = 15.
        const Vector3 direction(0.0f, -0.2f, 1.0f);
        const std::vector<RaycastHit> withBullet = mWorld->RaycastAll(origin, direction, 50.0f, ~0u);
        const std::vector<RaycastHit> alone = queries.RaycastAll(origin, direction, 50.0f, ~0u);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same h.
        ASSERT_EQ(withBullet.size(), alone.size()) << "ray at x = " << x;
        for (std::size_t h = 0; h < alone.size(); ++h)
        {
            EXPECT_TRUE(SameHit(withBullet[h], alone[h])) << "ray at x = " << x << ", hit " << h;
        }
        hits += static_cast<int>(alone.size());
    }
    // With 40 rays, more than 40 hits means that at least one ray returned several, so the order
    // within a list is compared too.
    EXPECT_GT(hits, 40) << "the rays meet the shapes and the ground";
}

TEST_F(QuerySceneTest, MovedStaticCollidersAreSeenAfterASyncOnly)
{
    BoxCollider* box = MakeBox("box", Vector3(0, 0, 10), Vector3(2, 2, 2));
    PhysicsWorld queries;
    queries.BindScenes(mScenes);
    ASSERT_TRUE(queries.Raycast(Vector3::Zero(), Vector3::Forward(), 50.0f, ~0u).has_value());
    box->GetTransform()->SetPosition(Vector3(10, 0, 10));
    EXPECT_TRUE(queries.Raycast(Vector3::Zero(), Vector3::Forward(), 50.0f, ~0u).has_value())
        << "as of the last step or structural change";
    queries.SyncTransforms();
    EXPECT_FALSE(queries.Raycast(Vector3::Zero(), Vector3::Forward(), 50.0f, ~0u).has_value());
}

} // namespace
} // namespace korveld::engine::test
