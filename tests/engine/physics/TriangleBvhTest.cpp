#include "engine/physics/TriangleBvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Random.h"

namespace korveld::engine
{
namespace
{

struct Soup
{
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

/// A folded, bumpy sheet of 30 x 30 quads plus a second sheet above it: rays meet several layers.
Soup MakeSoup()
{
    Soup s;
    for (int layer = 0; layer < 2; ++layer)
    {
        const int base = static_cast<int>(s.vertices.size());
        for (int z = 0; z <= 30; ++z)
        {
            for (int x = 0; x <= 30; ++x)
            {
                const float px = static_cast<float>(x);
                const float pz = static_cast<float>(z);
                s.vertices.emplace_back(
                    px, 3.0f * static_cast<float>(layer) + std::sin(px * 0.7f) * std::cos(pz * 0.4f), pz);
            }
        }
        for (int z = 0; z < 30; ++z)
        {
            for (int x = 0; x < 30; ++x)
            {
                const int q = base + z * 31 + x;
                s.indices.insert(s.indices.end(), {q, q + 31, q + 1, q + 1, q + 31, q + 32});
            }
        }
    }
    return s;
}

std::optional<TriangleBvh::Hit> BruteForce(const Soup& s, const Vector3& o, const Vector3& d, float maxT)
{
    std::optional<TriangleBvh::Hit> best;
    for (int t = 0; t < static_cast<int>(s.indices.size() / 3); ++t)
    {
        const auto hit = IntersectRayTriangle(o, d, s.vertices[static_cast<std::size_t>(s.indices[3 * t])],
                                              s.vertices[static_cast<std::size_t>(s.indices[3 * t + 1])],
                                              s.vertices[static_cast<std::size_t>(s.indices[3 * t + 2])], maxT, false);
        if (hit && (!best || hit->t < best->t || (hit->t == best->t && t < best->triangle)))
        {
            best = TriangleBvh::Hit{hit->t, t, hit->barycentric, true, {}};
        }
    }
    return best;
}

// The tree only prunes: it must answer exactly what testing every triangle answers.
TEST(TriangleBvhTest, AnswersExactlyLikeTestingEveryTriangle)
{
    const Soup soup = MakeSoup();
    TriangleBvh bvh;
    bvh.Build(soup.vertices, soup.indices);
    ASSERT_EQ(bvh.TriangleCount(), 3600);
    Random random(77);
    int hits = 0;
    for (int i = 0; i < 500; ++i)
    {
        const float ox = random.Range(-5.0f, 35.0f);
        const float oy = random.Range(-3.0f, 10.0f);
        const float oz = random.Range(-5.0f, 35.0f);
        const float dx = random.Range(-1.0f, 1.0f);
        const float dy = random.Range(-1.0f, 0.2f);
        const float dz = random.Range(-1.0f, 1.0f);
        const Vector3 origin(ox, oy, oz);
        const Vector3 dir = Vector3(dx, dy, dz).Normalized();
        const float maxT = random.Range(1.0f, 60.0f);
        const auto fast = bvh.Raycast(origin, dir, maxT, false, false);
        const auto slow = BruteForce(soup, origin, dir, maxT);
        ASSERT_EQ(fast.has_value(), slow.has_value()) << i;
        if (fast)
        {
            ++hits;
            EXPECT_EQ(fast->t, slow->t) << i;
            EXPECT_EQ(fast->triangle, slow->triangle) << i;
            EXPECT_EQ(fast->barycentric, slow->barycentric) << i;
        }
    }
    EXPECT_GT(hits, 100);
}

/// `count` copies of one triangle (every centroid equal: the tree still splits them into small leaves), then a
/// strip of quads far from the origin, shifted by `offset`.
Soup MakeStackedAndFarSoup(int count, const Vector3& offset)
{
    Soup s;
    s.vertices = {Vector3(0, 0, 0) + offset, Vector3(0, 0, 2) + offset, Vector3(2, 0, 0) + offset};
    for (int i = 0; i < count; ++i)
    {
        s.indices.insert(s.indices.end(), {0, 1, 2});
    }
    for (int x = 0; x <= 60; ++x)
    {
        const float px = static_cast<float>(x) * 0.5f;
        s.vertices.push_back(Vector3(px, 0.1f * std::sin(px), 3) + offset);
        s.vertices.push_back(Vector3(px, 0.1f * std::cos(px), 5) + offset);
    }
    for (int x = 0; x < 60; ++x)
    {
        const int q = 3 + 2 * x;
        s.indices.insert(s.indices.end(), {q, q + 1, q + 2, q + 2, q + 1, q + 3});
    }
    return s;
}

// Shapes that stress the build: one leaf at the root, hundreds of coincident triangles, coordinates far from the
// origin (box padding against float rounding). Rays aimed at the mesh from above must answer like brute force.
TEST(TriangleBvhTest, DegenerateAndFarMeshesAnswerLikeBruteForce)
{
    struct Case
    {
        const char* name;
        int stacked;
        Vector3 offset;
    };
    const Case cases[] = {
        {"single triangle", 1, Vector3::Zero()},
        {"300 coincident triangles", 300, Vector3::Zero()},
        {"far from the origin", 40, Vector3(12000.0f, -3000.0f, 9000.0f)},
    };
    for (const Case& c : cases)
    {
        Soup soup = MakeStackedAndFarSoup(c.stacked, c.offset);
        if (c.stacked == 1)
        {
            soup.vertices.resize(3);
            soup.indices.resize(3);
        }
        TriangleBvh bvh;
        bvh.Build(soup.vertices, soup.indices);
        Random random(11);
        int hits = 0;
        for (int i = 0; i < 300; ++i)
        {
            // Every third ray at the stacked triangle, the others at the strip.
            const bool atStack = i % 3 == 0;
            const float x = atStack ? random.Range(-0.5f, 2.5f) : random.Range(-1.0f, 31.0f);
            const float z = atStack ? random.Range(-0.5f, 2.5f) : random.Range(2.5f, 5.5f);
            const float dx = random.Range(-0.3f, 0.3f);
            const float dz = random.Range(-0.3f, 0.3f);
            const Vector3 origin = Vector3(x, 4.0f, z) + c.offset;
            const Vector3 dir = Vector3(dx, -1.0f, dz).Normalized();
            const auto fast = bvh.Raycast(origin, dir, 20.0f, false, false);
            const auto slow = BruteForce(soup, origin, dir, 20.0f);
            ASSERT_EQ(fast.has_value(), slow.has_value()) << c.name << " ray " << i;
            if (fast)
            {
                ++hits;
                EXPECT_EQ(fast->t, slow->t) << c.name << " ray " << i;
                EXPECT_EQ(fast->triangle, slow->triangle) << c.name << " ray " << i;
                EXPECT_EQ(fast->barycentric, slow->barycentric) << c.name << " ray " << i;
            }
        }
        EXPECT_GT(hits, c.stacked == 1 ? 10 : 100) << c.name;
    }
}

TEST(TriangleBvhTest, EqualDistancesGoToTheLowerTriangleAndBadIndicesAreSkipped)
{
    // Triangles 1 and 2 coincide; triangle 0 points at a vertex that does not exist.
    const std::vector<Vector3> vertices = {Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3(4, 0, 0)};
    const std::vector<int> indices = {0, 1, 7, 0, 1, 2, 0, 1, 2};
    TriangleBvh bvh;
    bvh.Build(vertices, indices);
    const auto hit = bvh.Raycast(Vector3(1, 5, 1), Vector3::Down(), 10.0f, false, false);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->triangle, 1);
    EXPECT_EQ(hit->normal, Vector3::Up());
    // A mirrored transform flips which side is the front.
    EXPECT_FALSE(bvh.Raycast(Vector3(1, 5, 1), Vector3::Down(), 10.0f, true, false).has_value());
    EXPECT_TRUE(bvh.Raycast(Vector3(1, -5, 1), Vector3::Up(), 10.0f, true, false).has_value());

    // A corner that is not finite: that triangle is left out, the others still answer.
    const std::vector<Vector3> withNan = {Vector3(0, 0, 0), Vector3(0, 0, 4), Vector3(4, 0, 0),
                                          Vector3(std::nanf(""), 1, 1)};
    TriangleBvh partial;
    partial.Build(withNan, {0, 1, 3, 0, 1, 2});
    EXPECT_EQ(partial.TriangleCount(), 2);
    const auto kept = partial.Raycast(Vector3(1, 5, 1), Vector3::Down(), 10.0f, false, false);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->triangle, 1);

    TriangleBvh empty;
    empty.Build({}, {});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Raycast(Vector3(1, 5, 1), Vector3::Down(), 10.0f, false, false).has_value());
}

} // namespace
} // namespace korveld::engine
