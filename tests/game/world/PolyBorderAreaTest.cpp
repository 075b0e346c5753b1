/*
 * Checks the geometry of a polygon with a border strip along its edges: the inner polygon, the
 * quad between an outer edge and its inner counterpart, the centre with its radius, and the
 * squared distance to an edge. The fixture builds one component in a headless scene with a border
 * of 1, and each test gives it its own points. The points are assigned directly, without any
 * notification, so the results have to follow the list as it stands at the call.
 */
#include "game/world/PolyBorderArea.h"

#include "engine/core/Log.h"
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

class PolyBorderAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area = host.GetScenes().CreateScene("area").CreateGameObject("forest")->AddComponent<PolyBorderArea>();
        area->Border = 1.0f;
    }

    engine::HeadlessHost host;
    PolyBorderArea* area = nullptr;
};

void ExpectNear(const Vector2& actual, const Vector2& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST_F(PolyBorderAreaTest, InnerPolygonOfASquare)
{
    // Inside to the right of every edge: the normal (d.y, -d.x) points inward.
    area->Points = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const auto& inner = area->GetInnerPoly();
    ASSERT_EQ(inner.size(), 4u);
    ExpectNear(inner[0], {1, 1}, "corner 0");
    ExpectNear(inner[1], {1, 9}, "corner 1");
    ExpectNear(inner[2], {9, 9}, "corner 2");
    ExpectNear(inner[3], {9, 1}, "corner 3");
    EXPECT_EQ(area->InnerPoly().size(), 4u);

    // The quad runs round as a ring: outer start, outer end, inner end, inner start. For edge 3
    // that is point 3, point 0, inner 0, inner 3.
    const auto quad = area->GetBorderPoly(3);
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0], Vector2(10, 0));
    EXPECT_EQ(quad[1], Vector2(0, 0)) << "the last edge wraps to point 0";
    ExpectNear(quad[2], {1, 1}, "inner point 0");
    ExpectNear(quad[3], {9, 1}, "inner point 3");
}

TEST_F(PolyBorderAreaTest, CornersWhoseMovedEdgesDoNotCrossStepAlongTheBisector)
{
    // Corner 1 lies on the line from corner 0 to corner 2: both moved edges are parallel.
    area->Points = {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}};
    const auto& inner = area->GetInnerPoly();
    ASSERT_EQ(inner.size(), 5u);
    // Both edges at corner 1 move onto the line x = 1, so they have no single crossing; the corner
    // steps by the border along their shared normal, from (0, 5) to (1, 5).
    ExpectNear(inner[1], {1, 5}, "collinear corner moved inward by the border");
    ExpectNear(inner[2], {1, 9}, "an ordinary corner still crosses");
    for (const Vector2& p : inner)
    {
        EXPECT_FALSE(p == Vector2::Zero()) << "never the origin";
    }

    area->Points.clear();
    EXPECT_TRUE(area->GetInnerPoly().empty());
}

TEST_F(PolyBorderAreaTest, CentreRadiusAndBorderDistance)
{
    Vector2 center;
    float radius = -1.0f;
    PolyBorderArea::GetPolyCenterRadius({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, center, radius);
    EXPECT_EQ(center, Vector2(2, 1));
    EXPECT_FLOAT_EQ(radius, std::sqrt(5.0f));
    PolyBorderArea::GetPolyCenterRadius({{3, 7}}, center, radius);
    EXPECT_EQ(center, Vector2(3, 7));
    EXPECT_EQ(radius, 0.0f);

    area->Points = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case
    {
        int edge;
        Vector2 point;
        float expected;
    };
    // The expected values are squares: (3, -4) lies 9 + 16 = 25 from corner 0, and (-1, 13) lies 1
    // + 9 = 10 from corner 1.
    const std::vector<Case> cases = {
        {0, {2, 5}, 4.0f},    // beside the edge
        {0, {3, -4}, 25.0f},  // before the start: distance to corner 0
        {0, {-1, 13}, 10.0f}, // beyond the end: distance to corner 1
        {3, {5, -2}, 4.0f},   // the wrapping edge from corner 3 to corner 0
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(area->GetSqareDistanceFromBorder(c.edge, c.point), c.expected) << c.edge;
    }

    // Each index outside 0..3 logs one error and gives an empty quad or 0.
    engine::LogCapture log;
    EXPECT_TRUE(area->GetBorderPoly(4).empty());
    EXPECT_EQ(area->GetSqareDistanceFromBorder(-1, {0, 0}), 0.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

} // namespace
} // namespace korveld
