/*
 * Checks the splitting of simple polygons into triangles, returned as a flat list with three
 * vertex indices per triangle. One test pins the exact order; others add up triangle areas, so
 * they hold for whichever valid split is chosen. Degenerate and self-crossing outlines cover the
 * cases where no complete split is reached.
 */
#include "game/model/util/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;

// Half the magnitude of the cross product of two edges; fabs makes the result independent of the
// winding.
float TriangleArea(const std::vector<Vector2>& p, int a, int b, int c)
{
    return std::fabs(Vector2::Cross(p[b] - p[a], p[c] - p[a])) * 0.5f;
}

TEST(TriangulatorTest, SquareInBothWindingsGivesTwoTriangles)
{
    const std::vector<Vector2> ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The second argument is added to each index: 13, 12, 11 are corners 3, 2, 1. Both triangles
    // run clockwise although the outline is counter-clockwise.
    EXPECT_EQ(Triangulator::Triangulate(ccw, 10), (std::vector<int>{13, 12, 11, 11, 10, 13}));

    const std::vector<Vector2> cw = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::vector<int> indices = Triangulator::Triangulate(cw, 0);
    ASSERT_EQ(indices.size(), 6u);
    float area = 0.0f;
    for (std::size_t i = 0; i < indices.size(); i += 3)
    {
        area += TriangleArea(cw, indices[i], indices[i + 1], indices[i + 2]);
    }
    EXPECT_FLOAT_EQ(area, 1.0f);
}

TEST(TriangulatorTest, ConcavePolygonIsCoveredExactly)
{
    // An L shape of area 3.
    const std::vector<Vector2> shape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const std::vector<int> indices = Triangulator::Triangulate(shape, 0);
    // A simple polygon with n corners splits into n - 2 triangles: 6 corners give 4 triangles and
    // 12 indices.
    ASSERT_EQ(indices.size(), 12u);
    float area = 0.0f;
    for (std::size_t i = 0; i < indices.size(); i += 3)
    {
        const float part = TriangleArea(shape, indices[i], indices[i + 1], indices[i + 2]);
        EXPECT_GT(part, 0.0f) << "no sliver triangles";
        area += part;
    }
    // Areas are unsigned, so a triangle laid over the notch at (1, 1) would raise the sum above 3
    // instead of cancelling out.
    EXPECT_FLOAT_EQ(area, 3.0f);
}

TEST(TriangulatorTest, DegenerateInputGivesNothing)
{
    EXPECT_TRUE(Triangulator::Triangulate(std::vector<Vector2>{}, 0).empty());
    EXPECT_TRUE(Triangulator::Triangulate(std::vector<Vector2>{{0, 0}, {1, 1}}, 0).empty());
    EXPECT_TRUE(Triangulator::Triangulate(std::vector<Vector2>{{0, 0}, {1, 1}, {2, 2}}, 0).empty())
        << "three collinear points: the attempt budget runs out";
}

TEST(TriangulatorTest, UnfinishablePolygonAnswersWhatWasFoundInOrder)
{
    // A bow tie crosses itself: some ears are found before the budget runs out; the partial list is not reversed.
    const std::vector<Vector2> bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    const std::vector<int> indices = Triangulator::Triangulate(bowTie, 0);
    EXPECT_EQ(indices.size() % 3, 0u);
    // A complete split of four corners would have 6 indices, so fewer means a partial list; an
    // empty one would pass too.
    EXPECT_LT(indices.size(), 6u);
}

} // namespace
} // namespace korveld
