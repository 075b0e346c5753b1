/*
 * Checks 2D geometry helpers: projection from 3D, a normal vector, the distance from a point to a
 * line, and segment intersection. Intersect answers (0, 0) when nothing crosses, which could also
 * be a real crossing point. The table therefore runs DoIntersect on the same segments to pin the
 * yes-or-no answer.
 */
#include "game/model/util/Math2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

TEST(Math2dTest, MapsToTheGroundPlaneAndTurnsRight)
{
    const Vector2 ground = Math2d::AsVector2(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ground.x, 1.0f);
    EXPECT_EQ(ground.y, 3.0f);
    // The normal is (y, -x), a quarter turn clockwise. EXPECT_EQ treats 0.0f and -0.0f as equal,
    // so the sign of the zero is not checked.
    const Vector2 normal = Math2d::NormalVectorOf(Vector2(0.0f, 1.0f));
    EXPECT_EQ(normal.x, 1.0f);
    EXPECT_EQ(normal.y, -0.0f);
}

TEST(Math2dTest, PointLineDistance)
{
    struct Case
    {
        Vector2 l1, l2, p;
        float distance;
    };
    // For the line y = x and the point (0, 2) the distance is |0 - 2| / sqrt(2) = sqrt(2). Line
    // points that coincide, or nearly so, give 0 instead of a division by a vanishing length.
    const Case cases[] = {
        {{0, 0}, {10, 0}, {3, 4}, 4.0f},           {{0, 0}, {10, 0}, {30, -4}, 4.0f}, // the line is infinite
        {{1, 1}, {2, 2}, {0, 2}, std::sqrt(2.0f)}, {{5, 5}, {5, 5}, {100, -3}, 0.0f}, // coincident line points
        {{0, 0}, {0.000001f, 0}, {0, 50}, 0.0f}, // direction below the 1e-5 tolerance
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(Math2d::PointLineDistance(c.l1, c.l2, c.p), c.distance);
    }
}

TEST(Math2dTest, IntersectFindsCrossingsAndAnswersZeroOtherwise)
{
    struct Case
    {
        Vector2 a1, a2, b1, b2;
        Vector2 expected;
        bool crosses;
    };
    const Case cases[] = {
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, {2, 2}, true},
        {{1, 1}, {3, 1}, {3, 1}, {3, 5}, {3, 1}, true},   // shared end point only
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, {0, 0}, false}, // would cross beyond a2
        {{0, 0}, {4, 0}, {2, 1}, {2, 3}, {0, 0}, false},  // would cross before b1
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, {0, 0}, false},  // parallel
        {{0, 0}, {4, 0}, {2, 0}, {6, 0}, {0, 0}, false},  // collinear, overlapping
        {{0, 0}, {4, 0}, {6, 0}, {2, 0}, {0, 0}, false},  // collinear, opposite directions
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, false},  // degenerate
    };
    for (const Case& c : cases)
    {
        const Vector2 hit = Math2d::Intersect(c.a1, c.a2, c.b1, c.b2);
        // Parallel and degenerate segments have a zero determinant; dividing by it would surface
        // here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(hit.x) && std::isfinite(hit.y));
        EXPECT_FLOAT_EQ(hit.x, c.expected.x);
        EXPECT_FLOAT_EQ(hit.y, c.expected.y);
        EXPECT_EQ(Math2d::DoIntersect(c.a1, c.a2, c.b1, c.b2), c.crosses)
            << c.a1.x << "," << c.a1.y << " " << c.b1.x << "," << c.b1.y;
    }
}

TEST(Math2dTest, DoIntersectIsFalseForEqualDirectionsEvenWhenOverlapping)
{
    EXPECT_FALSE(Math2d::DoIntersect({0, 0}, {2, 0}, {1, 0}, {3, 0}));
    // The directions differ by about 1e-6 in x and still count as equal, so the answer is false
    // although both segments start at (0, 0).
    EXPECT_FALSE(Math2d::DoIntersect({0, 0}, {2, 2}, {0, 0}, {2.000001f, 2.0f}));
}

} // namespace
} // namespace korveld
