/*
 * Checks axis-aligned boxes, built from a centre and a full size, and the rays cast against them.
 * Most cases use one shared box whose lower corner is the origin, so expected values can be worked
 * out by hand. Faces belong to the box throughout, which makes touching boxes overlap. Ray hits
 * are distances along a normalised direction, with an empty optional for a miss.
 */
#include "engine/math/Bounds.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

// A 2 x 4 x 6 box around (1, 2, 3): spans x 0..2, y 0..4, z 0..6.
class BoundsFixture : public ::testing::Test
{
protected:
    Bounds mBox{{1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}};
};

TEST_F(BoundsFixture, ShapeAndContainment)
{
    EXPECT_EQ(mBox.extents, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(mBox.Min(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mBox.Max(), Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(mBox.Size(), Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_TRUE(mBox.Contains({1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(mBox.Contains({2.0f, 4.0f, 6.0f})); // faces count as inside
    EXPECT_FALSE(mBox.Contains({2.001f, 1.0f, 1.0f}));
    EXPECT_EQ(Bounds::FromMinMax({0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 6.0f}), mBox);
}

TEST_F(BoundsFixture, DistanceAndClosestPoint)
{
    EXPECT_EQ(mBox.SqrDistance({1.0f, 1.0f, 1.0f}), 0.0f);
    EXPECT_FLOAT_EQ(mBox.SqrDistance({5.0f, 2.0f, 3.0f}), 9.0f);
    // The squared gaps per axis add up: x is 1 below the box and y is 2 above it, so 1 + 4 = 5.
    // Axes inside the range add nothing.
    EXPECT_FLOAT_EQ(mBox.SqrDistance({-1.0f, 6.0f, 3.0f}), 5.0f);
    EXPECT_EQ(mBox.ClosestPoint({5.0f, -1.0f, 3.0f}), Vector3(2.0f, 0.0f, 3.0f));
    EXPECT_EQ(mBox.ClosestPoint({0.5f, 0.5f, 0.5f}), Vector3(0.5f, 0.5f, 0.5f));
}

TEST_F(BoundsFixture, GrowingAndOverlap)
{
    // A box grown from a single point, as built around a segment's centre-line samples.
    Bounds grown({5.0f, 0.0f, 5.0f}, Vector3::Zero());
    grown.Encapsulate(Vector3(7.0f, 1.0f, 4.0f));
    grown.Encapsulate(Vector3(6.0f, -1.0f, 5.0f));
    EXPECT_EQ(grown.Min(), Vector3(5.0f, -1.0f, 4.0f));
    EXPECT_EQ(grown.Max(), Vector3(7.0f, 1.0f, 5.0f));

    Bounds merged = mBox;
    merged.Encapsulate(grown);
    EXPECT_EQ(merged.Min(), Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(merged.Max(), Vector3(7.0f, 4.0f, 6.0f));

    Bounds expanded = mBox;
    // The amount is added to the full size, half on each side: 2 + 2 = 4 along x. Passing a vector
    // grows the axes separately.
    expanded.Expand(2.0f);
    EXPECT_EQ(expanded.Size(), Vector3(4.0f, 6.0f, 8.0f));
    expanded.Expand({2.0f, 0.0f, 0.0f});
    EXPECT_EQ(expanded.Size(), Vector3(6.0f, 6.0f, 8.0f));

    // Centre 3 with size 2 spans x 2..4 and shares the face at 2; moved to 3.5 it starts at 2.5
    // and leaves a gap.
    EXPECT_TRUE(mBox.Intersects(Bounds({3.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 2.0f}))); // touching at x = 2
    EXPECT_FALSE(mBox.Intersects(Bounds({3.5f, 2.0f, 3.0f}, {2.0f, 2.0f, 2.0f})));
}

TEST_F(BoundsFixture, IntersectRay)
{
    // The direction has length 2 but is normalised by the ray, so the hit is the distance 3 and
    // not the parameter 1.5.
    std::optional<float> hit = mBox.IntersectRay(Ray({-3.0f, 1.0f, 1.0f}, {2.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_FLOAT_EQ(*hit, 3.0f);

    // From (-1, -1, -1) the ray enters at the corner (0, 0, 0), which is the square root of 3
    // away.
    hit = mBox.IntersectRay(Ray({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(*hit, 1.7320508f, 1e-5f);

    EXPECT_EQ(mBox.IntersectRay(Ray({1.0f, 1.0f, 1.0f}, Vector3::Up())), 0.0f);              // from inside
    EXPECT_FALSE(mBox.IntersectRay(Ray({-3.0f, 1.0f, 1.0f}, Vector3::Left())).has_value());  // behind
    EXPECT_FALSE(mBox.IntersectRay(Ray({-3.0f, 5.0f, 1.0f}, Vector3::Right())).has_value()); // parallel, above
    // This ray crosses the x and y ranges at different times: it leaves y = 4 after one step of
    // (1, 3, 0) and reaches x = 0 after three, so it passes above the box.
    EXPECT_FALSE(mBox.IntersectRay(Ray({-3.0f, 1.0f, 1.0f}, {1.0f, 3.0f, 0.0f})).has_value());
    // A ray straight down onto the top face.
    hit = mBox.IntersectRay(Ray({1.0f, 10.0f, 3.0f}, Vector3::Down()));
    ASSERT_TRUE(hit.has_value());
    // From y = 10 down to the top face at y = 4.
    EXPECT_FLOAT_EQ(*hit, 6.0f);
}

TEST(Ray, DirectionIsNormalised)
{
    Ray ray({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 4.0f});
    EXPECT_EQ(ray.direction, Vector3::Forward());
    // With the length of 4 left in, the point would be at z = 3 + 2 * 4 = 11 instead of 5.
    EXPECT_EQ(ray.GetPoint(2.0f), Vector3(1.0f, 2.0f, 5.0f));
}

} // namespace
} // namespace korveld::engine
