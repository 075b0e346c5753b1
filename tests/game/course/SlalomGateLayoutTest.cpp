#include "game/course/SlalomGateLayout.h"

#include "game/model/TrackDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;
using EGateType = TrackDefinition::EGateType;

/// A course from (x, z, gate) triples on level ground, 4 m wide gates.
TrackDefinition Course(const std::vector<std::tuple<float, float, EGateType>>& points, int endAnchor = -1,
                       float width = 4.0f)
{
    TrackDefinition course;
    for (const auto& [x, z, gate] : points)
    {
        course.AddControlPoint(Vector3(x, 0.0f, z), Vector3::Up(), gate, false, width, 0.0f);
    }
    course.EndAnchorId = endAnchor;
    return course;
}

std::vector<SlalomFlagData> Layout(const TrackDefinition& course)
{
    std::vector<SlalomFlagData> data;
    SlalomGateLayout::UpdateFlagData(course, data);
    return data;
}

void ExpectNear(const Vector3& a, const Vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(SlalomGateLayout, TwoControlPointsHaveOnlyStartAndFinish)
{
    for (int anchor : {-1, 7})
    {
        const TrackDefinition course = Course({{0, 0, EGateType::Both}, {0, 20, EGateType::Both}}, anchor);
        const auto data = Layout(course);
        ASSERT_EQ(data.size(), 2u);
        EXPECT_FALSE(data[0].Visible1 || data[0].Visible2);
        EXPECT_EQ(data[0].TurningFlag, -1);
        EXPECT_EQ(data[0].PassingSideSign, 0);
        EXPECT_EQ(data[1].TurningFlag, -1);
        EXPECT_EQ(data[1].PassingSideSign, 0);
        const bool twoPoles = anchor == -1;
        EXPECT_EQ(data[1].Visible1, twoPoles);
        EXPECT_EQ(data[1].Visible2, twoPoles);
        // Without a finish area the finish gate stands across the last direction: Pos1 on the right (+x).
        ExpectNear(data[1].Pos1, twoPoles ? Vector3(2, 0, 20) : Vector3(0, 0, 20), "finish right");
        ExpectNear(data[1].Pos2, twoPoles ? Vector3(-2, 0, 20) : Vector3(0, 0, 20), "finish left");
    }
}

TEST(SlalomGateLayout, FewerThanTwoControlPointsSizeTheArrayOnly)
{
    const TrackDefinition one = Course({{3, 4, EGateType::Both}});
    std::vector<SlalomFlagData> data(5);
    SlalomGateLayout::UpdateFlagData(one, data);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].Pos1, Vector3::Zero());
    EXPECT_EQ(data[0].TurningFlag, 0);
}

TEST(SlalomGateLayout, TurningPoleVisibilityAndPassingSide)
{
    // Gate 1 lies right of the line from the start to gate 2; the start record turns at its centre (0, 0, 0).
    struct Case
    {
        EGateType gate;
        float x;
        int turning;
        bool visible1, visible2;
        int side;
    };
    const Case cases[] = {
        // Pos1 at x + 2 is farther from the start than Pos2 at x - 2: the left pole turns.
        {EGateType::Both, 3.0f, 1, true, true, 1},
        {EGateType::Inner, 3.0f, 1, false, true, 1},
        {EGateType::Inner, -3.0f, 0, true, false, -1},
        {EGateType::Both, -3.0f, 0, true, true, -1},
        // Equally far (gate centred on the start's line): the left pole, Pos2.
        {EGateType::Both, 0.0f, 1, true, true, 1},
        // Hidden: no turning pole, no poles, passing side +1.
        {EGateType::Hidden, 3.0f, -1, false, false, 1},
    };
    for (const Case& c : cases)
    {
        const TrackDefinition course =
            Course({{0, 0, EGateType::Both}, {c.x, 10, c.gate}, {0, 20, EGateType::Both}, {0, 30, EGateType::Both}});
        const auto data = Layout(course);
        EXPECT_EQ(data[1].TurningFlag, c.turning) << "gate " << static_cast<int>(c.gate) << " x " << c.x;
        EXPECT_EQ(data[1].Visible1, c.visible1) << "gate " << static_cast<int>(c.gate) << " x " << c.x;
        EXPECT_EQ(data[1].Visible2, c.visible2) << "gate " << static_cast<int>(c.gate) << " x " << c.x;
        EXPECT_EQ(data[1].PassingSideSign, c.side) << "gate " << static_cast<int>(c.gate) << " x " << c.x;
        // Pos1 is the right pole seen along the course.
        EXPECT_GT(data[1].Pos1.x, data[1].Pos2.x);
    }
}

TEST(SlalomGateLayout, StraightThroughPassShowsBothPolesOfAnInnerGate)
{
    // Gate 2 is an inner gate whose poles straddle the line from gate 1 to gate 3: the skier goes straight through.
    const TrackDefinition course = Course({{0, 0, EGateType::Both},
                                           {4, 10, EGateType::Both},
                                           {5, 20, EGateType::Inner},
                                           {6, 30, EGateType::Both},
                                           {0, 40, EGateType::Both},
                                           {0, 50, EGateType::Both}});
    const auto data = Layout(course);
    EXPECT_EQ(data[2].TurningFlag, -1);
    EXPECT_TRUE(data[2].Visible1);
    EXPECT_TRUE(data[2].Visible2);
    std::vector<SlalomSupportPoint> points;
    SlalomGateLayout::UpdateSupportPoints(course, data, points);
    ASSERT_EQ(points.size(), 6u);
    ExpectNear(points[2].Position, (data[2].Pos1 + data[2].Pos2) * 0.5f, "support point on the gate centre");

    // A hidden gate stays hidden, its support point on its control point.
    const TrackDefinition hidden = Course({{0, 0, EGateType::Both},
                                           {4, 10, EGateType::Both},
                                           {5, 20, EGateType::Hidden},
                                           {6, 30, EGateType::Both},
                                           {0, 40, EGateType::Both},
                                           {0, 50, EGateType::Both}});
    const auto hiddenData = Layout(hidden);
    EXPECT_FALSE(hiddenData[2].Visible1 || hiddenData[2].Visible2);
    SlalomGateLayout::UpdateSupportPoints(hidden, hiddenData, points);
    ExpectNear(points[2].Position, Vector3(5, 0, 20), "hidden gate's support point");
}

TEST(SlalomGateLayout, VerticalGatesPassingSides)
{
    struct Case
    {
        float firstX;  // x of the normal gate before the vertical gates
        float gap;     // z distance from it to the first vertical gate
        int expected1; // passing side of the first vertical gate
        int expected2; // of the second one (always flipped)
    };
    // The normal gate at x = 3 turns on its left pole (side +1). The first vertical gate keeps that side when its
    // first pole is at least 4 m from that turning pole and flips it when nearer.
    const Case cases[] = {{3.0f, 12.0f, 1, -1}, {3.0f, 5.0f, -1, 1}};
    for (const Case& c : cases)
    {
        const float z1 = 10.0f;
        const TrackDefinition course = Course({{0, 0, EGateType::Both},
                                               {c.firstX, z1, EGateType::Both},
                                               {0, z1 + c.gap, EGateType::Vertical},
                                               {0, z1 + c.gap + 6, EGateType::Vertical},
                                               {0, z1 + c.gap + 20, EGateType::Both},
                                               {0, z1 + c.gap + 30, EGateType::Both}});
        const auto data = Layout(course);
        ASSERT_EQ(data[1].PassingSideSign, 1);
        const float dist = (data[2].Pos1 - data[1].TurnPos()).Magnitude();
        EXPECT_FLOAT_EQ(data[2].PrevFlagTurnPostDist, dist);
        EXPECT_EQ(dist >= 4.0f, c.expected1 == 1) << "gap " << c.gap;
        EXPECT_EQ(data[2].PassingSideSign, c.expected1) << "gap " << c.gap;
        EXPECT_EQ(data[3].PassingSideSign, c.expected2) << "gap " << c.gap;
        EXPECT_EQ(data[2].TurningFlag, 1);
        EXPECT_TRUE(data[2].Visible1 && data[2].Visible2);

        // Two support points 1.5 m to opposite sides of the two poles, both of the vertical gate's control point.
        std::vector<SlalomSupportPoint> points;
        SlalomGateLayout::UpdateSupportPoints(course, data, points);
        ASSERT_EQ(points.size(), 8u);
        EXPECT_EQ(points[2].ControlPointIndex, 2);
        EXPECT_EQ(points[3].ControlPointIndex, 2);
        EXPECT_NEAR((points[2].Position - data[2].Pos1).Magnitude(), 1.5f, 1e-4f);
        EXPECT_NEAR((points[3].Position - data[2].Pos2).Magnitude(), 1.5f, 1e-4f);
        const float side1 = points[2].Position.x - data[2].Pos1.x;
        const float side2 = points[3].Position.x - data[2].Pos2.x;
        EXPECT_LT(side1 * side2, 0.0f) << "opposite sides";
    }
}

TEST(SlalomGateLayout, VerticalGateAfterTheStartInheritsSideZero)
{
    const TrackDefinition course = Course(
        {{0, 0, EGateType::Both}, {0, 10, EGateType::Vertical}, {0, 25, EGateType::Both}, {0, 35, EGateType::Both}});
    const auto data = Layout(course);
    EXPECT_EQ(data[1].PassingSideSign, 0);
    std::vector<SlalomSupportPoint> points;
    SlalomGateLayout::UpdateSupportPoints(course, data, points);
    ASSERT_GE(points.size(), 3u);
    ExpectNear(points[1].Position, data[1].Pos1, "on the first pole");
    ExpectNear(points[2].Position, data[1].Pos2, "on the second pole");
    // The poles lie along the course direction (from the start's turning position).
    ExpectNear(data[1].Pos1, Vector3(0, 0, 8), "first pole");
    ExpectNear(data[1].Pos2, Vector3(0, 0, 12), "second pole");
}

TEST(SlalomGateLayout, TurningPoleSupportPointMovesTowardTheOtherPole)
{
    const TrackDefinition course =
        Course({{0, 0, EGateType::Both}, {3, 10, EGateType::Both}, {0, 20, EGateType::Both}, {0, 30, EGateType::Both}});
    const auto data = Layout(course);
    std::vector<SlalomSupportPoint> points;
    SlalomGateLayout::UpdateSupportPoints(course, data, points);
    ASSERT_EQ(points.size(), 4u);
    const Vector3 turn = data[1].Pos2;
    const Vector3 expected = turn + (data[1].Pos1 - turn).Normalized() * 1.5f;
    ExpectNear(points[1].Position, expected, "1.5 m from the turning pole");
    ExpectNear(points[0].Position, Vector3(0, 0, 0), "start centre");
}

TEST(SlalomGateLayout, ReusedRecordsKeepFieldsNoStepWrites)
{
    const TrackDefinition course = Course({{0, 0, EGateType::Both}, {0, 20, EGateType::Both}});
    std::vector<SlalomFlagData> data(2);
    data[0].PassingSideSign = 5;
    data[1].PrevFlagTurnPostDist = 9.0f;
    SlalomGateLayout::UpdateFlagData(course, data);
    EXPECT_EQ(data[0].PassingSideSign, 5);
    EXPECT_EQ(data[1].PrevFlagTurnPostDist, 9.0f);
}

TEST(SlalomGateLayout, SmoothingOverFourTapsDividedByThree)
{
    std::vector<float> d(40, 1.0f);
    SlalomGateLayout::SmoothRaceLine(d);
    EXPECT_NEAR(d[0], 2.6f / 3.0f, 1e-6f); // 0.8667
    EXPECT_NEAR(d[1], 0.82222f, 1e-5f);
    EXPECT_NEAR(d[2], 0.81333f, 1e-5f);
    EXPECT_NEAR(d[39], 0.8f, 1e-4f);
    // In place and causal: a single spike spreads forward through the smoothed values.
    std::vector<float> spike(6, 0.0f);
    spike[3] = 3.0f;
    SlalomGateLayout::SmoothRaceLine(spike);
    EXPECT_FLOAT_EQ(spike[1], 0.0f);
    EXPECT_FLOAT_EQ(spike[2], 0.6f);
    EXPECT_FLOAT_EQ(spike[3], (0.4f * 0.0f + 0.6f * 0.6f + 3.0f) / 3.0f);
}

TEST(SlalomGateLayout, SegmentIntersection)
{
    struct Case
    {
        Vector2 a1, a2, b1, b2, expected;
    };
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, {1, 0}}, {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, {0, 0}}, // would cross beyond a2
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 0}},  // parallel
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, {0, 0}},  // collinear
        {{0, 0}, {2, 0}, {2, 0}, {2, 5}, {2, 0}},  // touching at an end counts
    };
    for (const Case& c : cases)
    {
        const Vector2 p = SlalomGateLayout::Intersect(c.a1, c.a2, c.b1, c.b2);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6f);
    }
}

} // namespace
} // namespace korveld
