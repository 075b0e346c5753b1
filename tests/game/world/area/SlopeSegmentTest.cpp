/*
 * Checks a single slope segment: which points it contains, which edge it shares with a neighbour,
 * how links and their levels are kept on both sides, and how heights are taken from the ground.
 * Segments come from the shared graph and stand on a fake ground that rises with z. Neighbours
 * further along z are therefore higher and neighbours along x are level, which decides the
 * expected link levels. Outlines are lists of x and z points, and edge i runs from point i to the
 * next, the last edge closing the loop.
 */
#include "game/world/area/SlopeSegment.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;
using ELevel = SlopeSegment::ELevel;
using test_support::FakeGroundWorld;
using test_support::SegmentGraph;

class SlopeSegmentTest : public ::testing::Test
{
protected:
    // Runs before a test adds its segments, because a segment caches the ground heights of its
    // points. With height z / 2, a square from z = 0 to 10 has corners at 0 and 5 and a mean of
    // 2.5.
    void SetUp() override
    {
        ground.Height = [](float, float z) { return 0.5f * z; };
    }

    // The graph is built in a scene of the host, so the host has to come first.
    engine::HeadlessHost host;
    FakeGroundWorld ground;
    SegmentGraph graph{host.GetScenes().CreateScene("world")};
};

TEST_F(SlopeSegmentTest, PointsOnTheBoundingBoxCountAsOutsideForEveryContainmentTest)
{
    // A triangle whose left edge runs along the box: (0, 5) lies on the outline and on the box.
    SlopeSegment* s = graph.Add(1, {{0, 0}, {0, 10}, {10, 0}});
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    // (0.001, 5) is just off the left edge and already inside. (8, 8) passes the box but lies
    // beyond the slanted edge, where x + z = 10.
    const std::vector<Case> cases = {
        {{1, 1}, true},   {{0, 5}, false}, {{5, 0}, false},  {{0.001f, 5}, true},
        {{10, 0}, false}, {{8, 8}, false}, {{-1, 1}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s->IsInSegment(c.point), c.inside) << c.point.x << "," << c.point.y;

        // Clears what the previous case left behind, so the flag checked next can come only from
        // CheckIfActive.
        s->Deactivate();
        EXPECT_EQ(s->CheckIfActive(c.point, true), c.inside);
        EXPECT_EQ(s->IsActive(), c.inside);

        std::vector<TrackRenderer::SamplePoint> samples(1);
        // The outline is flat, so the point's second coordinate goes into z and the height stays
        // 0.
        samples[0].Position = engine::Vector3(c.point.x, 0, c.point.y);
        std::vector<int> in;
        std::vector<int> out;
        s->GetContainedPoints(samples, {0}, in, out);
        EXPECT_EQ(in.size(), c.inside ? 1u : 0u);
        EXPECT_EQ(out.size(), c.inside ? 0u : 1u);
        EXPECT_EQ(s->IsActive(), c.inside);
    }
}

TEST_F(SlopeSegmentTest, ContainedPointsKeepTheirOrderAndClearAStaleActiveFlag)
{
    SlopeSegment* s = graph.AddRect(1, 0, 0, 10, 10);
    std::vector<TrackRenderer::SamplePoint> samples(4);
    samples[0].Position = {5, 0, 5};
    samples[1].Position = {50, 0, 5};
    samples[2].Position = {2, 0, 2};
    samples[3].Position = {-3, 0, 5};
    std::vector<int> in;
    std::vector<int> out;
    s->SetActive(true);
    s->GetContainedPoints(samples, {2, 1, 0, 3}, in, out);
    // The results are indices into samples, in the order of the index list passed in: 2 comes
    // before 0 because the caller listed it first.
    EXPECT_EQ(in, (std::vector<int>{2, 0}));
    EXPECT_EQ(out, (std::vector<int>{1, 3}));
    EXPECT_TRUE(s->IsActive());
    // in still holds two entries from the previous call, so finding it empty afterwards shows that
    // the call clears it. With no point inside, the active flag goes too.
    s->GetContainedPoints(samples, {1, 3}, in, out);
    EXPECT_TRUE(in.empty());
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SlopeSegmentTest, SharedEdgeIndexFollowsTheOutlineOrder)
{
    struct Case
    {
        const char* what;
        std::vector<Vector2> other;
        int edge;
    };
    // Base square corners: 0 (0,0), 1 (0,10), 2 (10,10), 3 (10,0).
    const std::vector<Case> cases = {
        {"left neighbour", {{-10, 0}, {-10, 10}, {0, 10}, {0, 0}}, 0},
        {"top neighbour, within 1 m", {{0.5f, 10.5f}, {0, 20}, {10, 20}, {10.2f, 10}}, 1},
        {"closing edge from the last point back to the first", {{0, 0}, {10, 0}, {10, -10}, {0, -10}}, 3},
        {"touching at one corner only", {{10, 10}, {10, 20}, {20, 20}, {20, 10.5f}}, -1},
        {"points just over 1 m away", {{-10, 0}, {-10, 10}, {-1.01f, 10}, {-1.01f, 0}}, -1},
    };
    // Both ends of an edge need a point of the other outline within 1 m. (0.5, 10.5) is 0.71 m
    // from corner 1 and (10.2, 10) is 0.2 m from corner 2, which gives edge 1. A single matching
    // corner is not enough.
    SlopeSegment* base = graph.AddRect(1, 0, 0, 10, 10);
    int id = 2;
    for (const Case& c : cases)
    {
        SlopeSegment* other = graph.Add(id++, c.other);
        EXPECT_EQ(base->GetSharedEdgeIdx(*other), c.edge) << c.what;
        EXPECT_EQ(base->DoesShareEdgeWith(*other), c.edge >= 0) << c.what;
    }
    // A segment without points has no edges, so the answer is -1 whichever side asks.
    SlopeSegment* empty = graph.Add(99, {});
    EXPECT_EQ(empty->GetSharedEdgeIdx(*base), -1);
    EXPECT_EQ(base->GetSharedEdgeIdx(*empty), -1);
}

TEST_F(SlopeSegmentTest, LinksAreSymmetricWithLevelsByMeanHeight)
{
    // The mean heights are 2.5 for low and beside, and 7.5 for high and corner.
    SlopeSegment* low = graph.AddRect(1, 0, 0, 10, 10);
    SlopeSegment* high = graph.AddRect(2, 0, 10, 10, 20);
    SlopeSegment* beside = graph.AddRect(3, 10, 0, 20, 10);
    SlopeSegment* corner = graph.AddRect(4, 10, 10, 20, 20);

    EXPECT_TRUE(low->AddAttachedSegment(high));
    // A link is made once for both sides, so repeating it, adding it from the other side or
    // linking a segment to itself is refused.
    EXPECT_FALSE(low->AddAttachedSegment(high));
    EXPECT_FALSE(high->AddAttachedSegment(low));
    EXPECT_FALSE(low->AddAttachedSegment(low));
    EXPECT_TRUE(low->AddAttachedSegment(beside));
    EXPECT_TRUE(low->AddAttachedSegment(corner));

    ASSERT_EQ(low->AttachedSegments.size(), 3u);
    EXPECT_EQ(low->AttachedSegments[0].Segment, high);
    EXPECT_EQ(low->AttachedSegments[0].Level, ELevel::Higher);
    EXPECT_EQ(low->AttachedSegments[0].EdgeIdx, 1);
    ASSERT_EQ(high->AttachedSegments.size(), 1u);
    EXPECT_EQ(high->AttachedSegments[0].Level, ELevel::Lower);
    // The same border has a different number on each side: edge 1 of low is the closing edge 3 of
    // high.
    EXPECT_EQ(high->AttachedSegments[0].EdgeIdx, 3);
    // Same mean height side by side: both links are Lower.
    EXPECT_EQ(low->AttachedSegments[1].Level, ELevel::Lower);
    EXPECT_EQ(beside->AttachedSegments[0].Level, ELevel::Lower);
    // A link without a shared edge (corner contact) keeps -1, and edge -1 finds it.
    EXPECT_EQ(low->AttachedSegments[2].EdgeIdx, -1);
    EXPECT_EQ(low->GetAttachedSegmentForEdge(-1)->Segment, corner);
    EXPECT_EQ(low->GetAttachedSegmentForEdge(1)->Segment, high);
    EXPECT_EQ(low->GetAttachedSegmentForEdge(0), nullptr);

    // Levels edited by hand on one side are written to the neighbours as their opposites: Equal
    // stays Equal, and the Lower kept for beside becomes Higher on its side, replacing the Lower
    // it had.
    low->AttachedSegments[0].Level = ELevel::Equal;
    low->PropagateLevelsToAttachedSegments();
    EXPECT_EQ(high->AttachedSegments[0].Level, ELevel::Equal);
    EXPECT_EQ(beside->AttachedSegments[0].Level, ELevel::Higher);
}

TEST_F(SlopeSegmentTest, HeightsComeFromTheGroundUnderThePointsAndFollowPointCountChanges)
{
    SlopeSegment* s = graph.AddRect(1, 0, 0, 10, 20);
    EXPECT_FLOAT_EQ(s->Height(), 5.0f);
    EXPECT_FLOAT_EQ(s->MinHeight(), 0.0f);
    EXPECT_FLOAT_EQ(s->MaxHeight(), 10.0f);
    EXPECT_EQ(s->GetPosition(2), engine::Vector3(10, 10, 20));
    // Index 4 is one past the last corner. Indices outside the outline give the zero vector and
    // read nothing.
    EXPECT_EQ(s->GetPosition(4), engine::Vector3::Zero());
    EXPECT_EQ(s->GetPosition(-1), engine::Vector3::Zero());

    // The changed number of points is enough for the heights to be taken again: z = 40 gives the
    // new maximum of 20.
    s->Points.push_back({5, 40});
    EXPECT_FLOAT_EQ(s->MaxHeight(), 20.0f);

    // The hole takes away the ground under the corner at (0, 0), whose height is then 0. The point
    // count is unchanged, so InitPositions has to be called by hand.
    ground.Holes.push_back({-1, -1, 1, 1});
    s->InitPositions();
    EXPECT_EQ(s->GetPosition(0), engine::Vector3(0, 0, 0));
}

TEST_F(SlopeSegmentTest, RefreshEdgeIndicesKeepsLevelsAsStored)
{
    SlopeSegment* a = graph.AddRect(1, 0, 0, 10, 10);
    SlopeSegment* b = graph.AddRect(2, 0, 10, 10, 20);
    // Both values are wrong for this pair on purpose: 7 is no edge of a square, and the heights
    // would give Higher. Only the edge may change.
    a->AttachedSegments.push_back({b, ELevel::Equal, 7});
    a->RefreshEdgeIndices();
    EXPECT_EQ(a->AttachedSegments[0].EdgeIdx, 1);
    EXPECT_EQ(a->AttachedSegments[0].Level, ELevel::Equal);
}

TEST_F(SlopeSegmentTest, EdgeHeightsOfASharedEdgeAndTheMessageWithoutOne)
{
    SlopeSegment* a = graph.AddRect(1, 0, 0, 10, 10);
    SlopeSegment* b = graph.AddRect(2, 0, 10, 10, 20);
    SlopeSegment* far = graph.AddRect(3, 50, 50, 60, 60);
    float lo = -1;
    float hi = -1;
    ASSERT_TRUE(a->GetEdgeMinMaxHeight(*b, lo, hi));
    // The shared edge lies at z = 10 along its whole length, so lowest and highest are both 5. The
    // -1 they started with could not pass.
    EXPECT_FLOAT_EQ(lo, 5.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f);
    engine::LogCapture log;
    EXPECT_FALSE(a->GetEdgeMinMaxHeight(*far, lo, hi));
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "segments Segment 1 and Segment 3 do not share an edge"));
}

TEST_F(SlopeSegmentTest, AuthoredPointsSnapToANeighbourAndLinkOnceAnEdgeIsShared)
{
    SlopeSegment* existing = graph.AddRect(1, 0, 0, 10, 10);
    SlopeSegment* fresh = graph.Add(2, {});
    engine::LogCapture log;
    // About 0.71 m from the corner (0, 10) of the existing square, so the point is moved onto it.
    fresh->AddPoint({0.5f, 0, 10.5f});
    fresh->AddPoint({0, 0, 20});
    // After two points just one corner is shared, which makes no common edge and so no link yet.
    EXPECT_TRUE(fresh->AttachedSegments.empty());
    // This point is 1.13 m from (10, 10), more than the 1 m allowed for a shared edge. It links
    // only because it is snapped to the corner first, which makes the closing edge a shared one.
    fresh->AddPoint({9.2f, 0, 10.8f});
    EXPECT_EQ(fresh->Points[0], Vector2(0, 10));
    EXPECT_EQ(fresh->Points[2], Vector2(10, 10));
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "point snapped to segment 0"));
    ASSERT_EQ(fresh->AttachedSegments.size(), 1u);
    EXPECT_EQ(fresh->AttachedSegments[0].Segment, existing);
    // The mean height of fresh is about 6.7 against 2.5 for the existing square, and the link is
    // entered on both sides with opposite levels.
    EXPECT_EQ(fresh->AttachedSegments[0].Level, ELevel::Lower);
    EXPECT_EQ(existing->AttachedSegments[0].Level, ELevel::Higher);
}

} // namespace
} // namespace korveld
