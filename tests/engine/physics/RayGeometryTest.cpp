/*
 * Tests the ray geometry functions from a single triangle up to a whole heightfield. Hand-computed
 * cases fix the barycentric weights, the facing rule and the misses of IntersectRayTriangle.
 * BruteForce then builds on that function to give a reference answer, against which the
 * heightfield cell walk is compared for random rays. The last test ties surface heights and
 * triangle numbers to the layout of one cell.
 */
#include "engine/physics/RayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Random.h"

namespace korveld::engine
{
namespace
{

TEST(RayGeometryTest, TriangleHitsGiveBarycentricWeightsOfTheCorners)
{
    const Vector3 a(0, 0, 0);
    const Vector3 b(0, 0, 2); // clockwise from above: normal up
    const Vector3 c(2, 0, 0);
    struct Case
    {
        Vector3 origin;
        Vector3 weights; // expected for a, b, c
    };
    // The weights rebuild the hit point from the corners: for (0.5, 0, 0.5) they are 0.25 of b,
    // which gives z = 0.5, 0.25 of c, which gives x = 0.5, and the remaining 0.5 of a.
    const Case cases[] = {
        {{0, 1, 0}, {1, 0, 0}},       {{0, 1, 2}, {0, 1, 0}},
        {{2, 1, 0}, {0, 0, 1}},       {{0.5f, 1, 0.5f}, {0.5f, 0.25f, 0.25f}},
        {{1, 1, 1}, {0, 0.5f, 0.5f}}, // on the long edge
    };
    for (const Case& k : cases)
    {
        const auto hit = IntersectRayTriangle(k.origin, Vector3::Down(), a, b, c, 10.0f, false);
        ASSERT_TRUE(hit.has_value());
        EXPECT_TRUE(hit->frontFace);
        // Each origin is one unit above the triangle's plane and the direction has length 1, so t
        // is 1.
        EXPECT_NEAR(hit->t, 1.0f, 1e-6f);
        EXPECT_NEAR(hit->barycentric.x, k.weights.x, 1e-6f);
        EXPECT_NEAR(hit->barycentric.y, k.weights.y, 1e-6f);
        EXPECT_NEAR(hit->barycentric.z, k.weights.z, 1e-6f);
    }
    // The long edge is the line x + z = 2; here the sum is 3.
    EXPECT_FALSE(IntersectRayTriangle({1.5f, 1, 1.5f}, Vector3::Down(), a, b, c, 10.0f, false)); // outside
    EXPECT_FALSE(IntersectRayTriangle({0.5f, 1, 0.5f}, Vector3::Down(), a, b, c, 0.5f, false));  // too short
    EXPECT_FALSE(IntersectRayTriangle({0.5f, -1, 0.5f}, Vector3::Up(), a, b, c, 10.0f, false));  // back face
    // Same ray as the one before; only the last argument differs, which lets back faces count as
    // hits.
    const auto back = IntersectRayTriangle({0.5f, -1, 0.5f}, Vector3::Up(), a, b, c, 10.0f, true);
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->frontFace);
    // Back faces are allowed here and in the next case, so the facing rule cannot be what causes
    // the miss.
    EXPECT_FALSE(IntersectRayTriangle({0.5f, 1, 0.5f}, Vector3::Right(), a, b, c, 10.0f, true)); // parallel
    EXPECT_FALSE(IntersectRayTriangle({0, 1, 0}, Vector3::Down(), a, a, c, 10.0f, true));        // degenerate
    // (b - a) x (c - a) = (0, 0, 2) x (2, 0, 0) = (0, 4, 0), which points up. Swapping two corners
    // would flip the normal and the front face.
    EXPECT_EQ(TriangleNormal(a, b, c), Vector3::Up());
}

/// Brute force over every triangle of the grid: the reference for the cell walk.
std::optional<HeightfieldRayHit> BruteForce(const HeightfieldView& f, const Vector3& o, const Vector3& d, float maxT)
{
    std::optional<HeightfieldRayHit> best;
    for (int t = 0; t < f.TriangleCount(); ++t)
    {
        Vector3 a, b, c;
        f.GetTriangle(t, a, b, c);
        const auto hit = IntersectRayTriangle(o, d, a, b, c, maxT, false);
        // The strict comparison keeps the lower triangle index when two triangles are hit at the
        // same t.
        if (hit && (!best || hit->t < best->t))
        {
            best = HeightfieldRayHit{hit->t, TriangleNormal(a, b, c), t, hit->barycentric};
        }
    }
    return best;
}

TEST(RayGeometryTest, HeightfieldCellWalkFindsTheSameFirstHitAsBruteForce)
{
    const int res = 9;
    // 9 x 9 samples make 8 x 8 cells of two triangles each, 128 in all; over a field of 80 x 64 a
    // cell is 10 wide and 8 deep.
    std::vector<float> heights(static_cast<std::size_t>(res * res));
    for (int z = 0; z < res; ++z)
    {
        for (int x = 0; x < res; ++x)
        {
            // Samples are stored row by row along z. They stay between 0.1 and 0.9, so with a
            // vertical size of 30 the surface lies between 3 and 27.
            heights[static_cast<std::size_t>(z * res + x)] =
                0.5f + 0.4f * std::sin(0.9f * static_cast<float>(x)) * std::cos(0.7f * static_cast<float>(z));
        }
    }
    const HeightfieldView field{res, Vector3(80, 30, 64), heights.data()};
    // The fixed seed repeats the same rays on each run, so the index printed on a failure
    // identifies the ray.
    Random random(1234);
    int hits = 0;
    for (int i = 0; i < 400; ++i)
    {
        // One draw per statement: argument order differs between compilers.
        const float ox = random.Range(-20.0f, 100.0f);
        // Together these ranges start rays up to 20 units outside the footprint as well as above
        // and below the surface, so the walk must also find where a ray enters the grid.
        const float oy = random.Range(-5.0f, 60.0f);
        const float oz = random.Range(-20.0f, 84.0f);
        const float dx = random.Range(-1.0f, 1.0f);
        const float dy = random.Range(-1.0f, 0.3f);
        const float dz = random.Range(-1.0f, 1.0f);
        const Vector3 origin(ox, oy, oz);
        const Vector3 dir = Vector3(dx, dy, dz).Normalized();
        if (dir == Vector3::Zero())
        {
            continue;
        }
        const auto walk = RaycastHeightfield(field, origin, dir, 300.0f, false);
        const auto reference = BruteForce(field, origin, dir, 300.0f);
        // Once this holds, a hit in walk means that reference has a value too and can be
        // dereferenced.
        ASSERT_EQ(walk.has_value(), reference.has_value()) << i;
        if (walk)
        {
            ++hits;
            EXPECT_NEAR(walk->t, reference->t, 1e-4f) << i;
            // Different triangles are excused only when the distances practically agree; with a
            // larger gap the index must match.
            if (std::fabs(walk->t - reference->t) < 1e-6f && walk->triangleIndex != reference->triangleIndex)
            {
                continue; // a hit exactly on a shared edge may name either triangle
            }
            EXPECT_EQ(walk->triangleIndex, reference->triangleIndex) << i;
        }
    }
    // Two functions that miss every ray would agree as well, so a minimum number of real hits is
    // required.
    EXPECT_GT(hits, 50);
}

TEST(RayGeometryTest, SurfaceHeightFollowsTheTriangleLayout)
{
    // One cell with corners 0 (0,0), 1 (1,0), 1 (0,1), 0 (1,1): the diagonal from (1,0) to (0,1) is a ridge.
    const std::vector<float> heights = {0.0f, 1.0f, 1.0f, 0.0f};
    const HeightfieldView field{2, Vector3(10, 10, 10), heights.data()};
    EXPECT_NEAR(HeightfieldSurfaceHeight(field, 5, 5), 10.0f, 1e-5f); // on the ridge
    // In cell units the point is (0.2, 0.2); the height rises by 1 along each axis, giving 0.2 +
    // 0.2 = 0.4, times the vertical size 10.
    EXPECT_NEAR(HeightfieldSurfaceHeight(field, 2, 2), 4.0f, 1e-5f);
    // Mirror image across the ridge: (1 - 0.8) + (1 - 0.8) = 0.4, again 4.
    EXPECT_NEAR(HeightfieldSurfaceHeight(field, 8, 8), 4.0f, 1e-5f);
    EXPECT_NEAR(HeightfieldSurfaceHeight(field, -3, 0), 0.0f, 1e-5f); // clamped onto the grid
    const auto hit = RaycastHeightfield(field, Vector3(2, 20, 2), Vector3::Down(), 50.0f, false);
    ASSERT_TRUE(hit.has_value());
    // The ray falls straight down from height 20, so 20 - t is the surface height; t is 16 here.
    EXPECT_NEAR(20.0f - hit->t, 4.0f, 1e-5f);
    EXPECT_EQ(hit->triangleIndex, 0);
    // x + z = 16 lies beyond the ridge line x + z = 10, so this is the cell's second triangle.
    EXPECT_EQ(RaycastHeightfield(field, Vector3(8, 20, 8), Vector3::Down(), 50.0f, false)->triangleIndex, 1);
}

} // namespace
} // namespace korveld::engine
