/*
 * Checks 2D polygon geometry: inside tests, winding, segment crossings, closest points and the
 * cached bounding box of an area. The static functions take their corners as arguments and are
 * tested on plain lists, while the fixture creates a component whose Points and box are kept
 * separately. Assigning Points does not update the box by itself, so the instance tests depend on
 * when CalculateBounds runs or when a query computes the box.
 */
#include "game/world/PolyArea.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;

// With y pointing up, this order climbs the left edge first, so the inside lies to the right of
// each edge. The reversed list has it on the left.
const std::vector<Vector2> SQUARE = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
const std::vector<Vector2> SQUARE_REVERSED = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};

TEST(PolyAreaStatics, PointInPolygonRules)
{
    struct Case
    {
        Vector2 point;
        bool crossing;
        bool convex;
    };
    const std::vector<Case> cases = {
        {{5, 5}, true, true},    {{5, 10.5f}, false, false},
        {{0, 5}, false, true}, // left edge: outside by the crossing rule, inside for the convex test
        {{10, 5}, true, true}, // right edge: inside for both
        {{-1, 5}, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PolyArea::IsPointInPolyConcave(SQUARE, c.point), c.crossing) << c.point.x << "," << c.point.y;
        EXPECT_EQ(PolyArea::IsPointInPolyConvex(SQUARE, c.point), c.convex) << c.point.x << "," << c.point.y;
    }
    // The convex test depends on the winding: the same centre point that passes for SQUARE fails
    // here.
    EXPECT_FALSE(PolyArea::IsPointInPolyConvex(SQUARE_REVERSED, {5, 5})) << "the inside must lie to the right";

    // The crossing rule handles concave shapes: an L with its notch at the top right.
    const std::vector<Vector2> ell = {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}};
    // The points lie in the upper arm, in the notch (x and y both above 5) and in the lower arm.
    EXPECT_TRUE(PolyArea::IsPointInPolyConcave(ell, {2, 8}));
    EXPECT_FALSE(PolyArea::IsPointInPolyConcave(ell, {8, 8}));
    EXPECT_TRUE(PolyArea::IsPointInPolyConcave(ell, {8, 2}));
}

TEST(PolyAreaStatics, ClockwiseIsAPositiveShoelaceSum)
{
    // Summing x1·y2 - x2·y1 over the edges gives -200 for SQUARE and +200 for the reversed list,
    // and only the positive sum counts as clockwise.
    EXPECT_FALSE(PolyArea::IsClockwise(SQUARE));
    EXPECT_TRUE(PolyArea::IsClockwise(SQUARE_REVERSED));
}

TEST(PolyAreaStatics, SegmentIntersection)
{
    struct Case
    {
        Vector2 a1, a2, b1, b2;
        // (0, 0) stands for no crossing.
        Vector2 expected;
    };
    // In the fourth case the lines y = x and y = 3 - x meet at (1.5, 1.5), past the ends of both
    // segments, which stop at y = 1.
    const std::vector<Case> cases = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}},  {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 0}}, // parallel
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, {0, 0}},                                            // collinear, overlapping
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, {0, 0}},  // lines cross outside the segments
        {{1, 1}, {1, 1}, {0, 0}, {2, 2}, {0, 0}},  // a point segment
        {{0, 0}, {4, 0}, {4, 1}, {4, -1}, {4, 0}}, // crossing at an end, ends included
    };
    for (const Case& c : cases)
    {
        const Vector2 result = PolyArea::Intersect(c.a1, c.a2, c.b1, c.b2);
        // Parallel and zero-length segments have a zero determinant, and dividing by it would give
        // infinity or NaN.
        EXPECT_TRUE(std::isfinite(result.x) && std::isfinite(result.y));
        EXPECT_EQ(result, c.expected) << c.a1.x << "," << c.a1.y << " " << c.b1.x << "," << c.b1.y;
    }
    EXPECT_FALSE(PolyArea::TryIntersect({0, 0}, {2, 0}, {0, 1}, {2, 1}).has_value());
    // A true crossing at the origin is told apart by TryIntersect.
    const auto origin = PolyArea::TryIntersect({-1, -1}, {1, 1}, {-1, 1}, {1, -1});
    // Has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(origin.has_value());
    EXPECT_EQ(*origin, Vector2(0, 0));
}

TEST(PolyAreaStatics, ClosestPoints)
{
    // The line is treated as a segment: a foot at x = -4 is held at the start and one at 14 at the
    // end. A zero-length segment gives its own point.
    EXPECT_EQ(PolyArea::ClosestPointOnLine({0, 0}, {10, 0}, {4, 3}), Vector2(4, 0));
    EXPECT_EQ(PolyArea::ClosestPointOnLine({0, 0}, {10, 0}, {-4, 3}), Vector2(0, 0));
    EXPECT_EQ(PolyArea::ClosestPointOnLine({0, 0}, {10, 0}, {14, 3}), Vector2(10, 0));
    EXPECT_EQ(PolyArea::ClosestPointOnLine({2, 2}, {2, 2}, {14, 3}), Vector2(2, 2));

    EXPECT_EQ(PolyArea::ClosestPointInPoly(SQUARE, {5, 5}, 1.0f), Vector2(5, 5)) << "inside stays";
    // The last argument is how far the result is moved inward from the border: the nearest border
    // point (5, 10) becomes (5, 9).
    EXPECT_EQ(PolyArea::ClosestPointInPoly(SQUARE, {5, 12}, 1.0f), Vector2(5, 9));
    const Vector2 corner = PolyArea::ClosestPointInPoly(SQUARE, {12, 12}, 1.0f);
    // At a corner the shift of 1 runs along the diagonal, so each axis moves by 0.707, from 10 to
    // about 9.293.
    const float inward = 10.0f - 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(corner.x, inward, 1e-5f);
    EXPECT_NEAR(corner.y, inward, 1e-5f);
    // The same geometry with the other winding moves inward too.
    const Vector2 reversed = PolyArea::ClosestPointInPoly(SQUARE_REVERSED, {5, 12}, 1.0f);
    EXPECT_EQ(reversed, Vector2(5, 9));
}

class PolyAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area = host.GetScenes().CreateScene("area").CreateGameObject("area")->AddComponent<PolyArea>();
    }

    engine::HeadlessHost host;
    PolyArea* area = nullptr;
};

TEST_F(PolyAreaTest, BoundsCentreAndRadius)
{
    area->Points = {{2, 1}, {8, 1}, {8, 5}, {2, 5}};
    area->CalculateBounds();
    EXPECT_EQ(area->BoundMin(), Vector2(2, 1));
    EXPECT_EQ(area->BoundMax(), Vector2(8, 5));
    EXPECT_EQ(area->Center(), Vector2(5, 3));
    // The radius is half the box's diagonal: half sides of 3 and 2 give √(9 + 4).
    EXPECT_FLOAT_EQ(area->Radius(), std::sqrt(13.0f));

    // Grown by 1, the box runs from (1, 0) to (9, 6), so this point is exactly its corner.
    EXPECT_TRUE(area->IsInBounds({1, 0}, 1.0f)) << "grown box, edges included";
    EXPECT_FALSE(area->IsInBounds({0.5f, 3}, 1.0f));
    EXPECT_TRUE(area->IsPointInBounds({3, 3}));
    EXPECT_FALSE(area->IsPointInBounds({2, 3})) << "strictly inside";
    // One point inside is enough, here (4, 4). In the next check (2, 3) lies on the left edge,
    // which counts as outside.
    EXPECT_TRUE(area->IsAnyPointInPoly({{0, 0}, {20, 3}, {4, 4}}));
    EXPECT_FALSE(area->IsAnyPointInPoly({{0, 0}, {2, 3}}));
}

TEST_F(PolyAreaTest, InstanceTestsComputeMissingBounds)
{
    area->Points = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_TRUE(area->IsPointInPoly({5, 5})) << "bounds computed on first use";
    EXPECT_EQ(area->BoundMax(), Vector2(10, 10));

    // All corners on one x: the box stays degenerate and is recomputed by every test.
    area->Points = {{3, 0}, {3, 10}};
    // Both corners have x = 3, so the box has no width and counts as not yet computed.
    area->CalculateBounds();
    // CalculateBounds is deliberately not called after this change, so the query below has to
    // refresh the box itself.
    area->Points = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    EXPECT_TRUE(area->IsPointInBounds({2, 2})) << "degenerate box recomputed from the new corners";
    EXPECT_EQ(area->BoundMax(), Vector2(4, 4));
}

} // namespace
} // namespace korveld
