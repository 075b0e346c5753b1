/*
 * Checks the rectangle's edge arithmetic, its half-open containment and overlap rules, and the
 * mapping between points and 0 to 1 coordinates. The chosen values are mostly exact in float, so
 * results are compared without tolerance.
 */
#include "engine/math/Rect.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

TEST(Rect, EdgesAndContainment)
{
    // Arguments are x, y, width and height, so the right edge is 10 + 30 = 40.
    Rect r(10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ(r.XMax(), 40.0f);
    EXPECT_EQ(r.YMax(), 60.0f);
    EXPECT_EQ(r.Center(), Vector2(25.0f, 40.0f));
    EXPECT_EQ(Rect::MinMaxRect(10.0f, 20.0f, 40.0f, 60.0f), r);
    // Half-open: the lower edges are inside, the upper ones are not.
    EXPECT_TRUE(r.Contains({10.0f, 20.0f}));
    EXPECT_TRUE(r.Contains({39.99f, 59.99f}));
    EXPECT_FALSE(r.Contains({40.0f, 30.0f}));
    EXPECT_FALSE(r.Contains({20.0f, 60.0f}));
    // A negative width contains nothing, even though -1 lies between the edges -5 and 0.
    EXPECT_FALSE(Rect(0.0f, 0.0f, -5.0f, 5.0f).Contains({-1.0f, 1.0f}));
}

TEST(Rect, OverlapsIgnoresTouchingEdges)
{
    Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_TRUE(r.Overlaps(Rect(5.0f, 5.0f, 10.0f, 10.0f)));
    EXPECT_TRUE(r.Overlaps(Rect(2.0f, 2.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(r.Overlaps(Rect(10.0f, 0.0f, 5.0f, 5.0f)));
    EXPECT_FALSE(r.Overlaps(Rect(0.0f, -5.0f, 5.0f, 5.0f)));
}

TEST(Rect, EdgeSettersAndNormalisedPoints)
{
    Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    // Moving one edge keeps the opposite one in place: XMax stays 10, so the width drops to 6.
    r.SetXMin(4.0f);
    EXPECT_EQ(r, Rect(4.0f, 0.0f, 6.0f, 10.0f));
    r.SetYMax(5.0f);
    EXPECT_EQ(r, Rect(4.0f, 0.0f, 6.0f, 5.0f));
    // Input is clamped to 0 to 1 first: x is 4 + 0.5 * 6 = 7, and y = 2 counts as 1, giving 5.
    EXPECT_EQ(r.NormalizedToPoint({0.5f, 2.0f}), Vector2(7.0f, 5.0f));
    EXPECT_EQ(r.PointToNormalized({7.0f, -3.0f}), Vector2(0.5f, 0.0f));
    // A zero size gives 0 on that axis instead of a division by zero.
    EXPECT_EQ(Rect(1.0f, 1.0f, 0.0f, 0.0f).PointToNormalized({5.0f, 5.0f}), Vector2(0.0f, 0.0f));
}

} // namespace
} // namespace korveld::engine
