/*
 * Checks finding slope segments by id or by point, choosing the active ones, and driving the
 * object groups tied to them by segment id. Most tests lay out rectangles through the shared
 * graph; those that need props or towers add groups and hand them over in Setup. A search started
 * from a segment then picks the active set, which level of detail, start and finish lookups and
 * bounds work from, so Setup and the search come first wherever active segments matter. The later
 * tests cover authoring: repairing links, comparing corners, and rewriting heights and names. They
 * replace the height function of the fake ground to get predictable numbers.
 */
#include "game/world/area/SegmentManager.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigData.h"
#include "game/world/CameraTower.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SplinePlacement.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using test_support::FakeGroundWorld;
using test_support::RecordingSlopeObject;
using test_support::SegmentGraph;

class SegmentManagerTest : public ::testing::Test
{
protected:
    engine::Scene& scene() { return host.GetScenes().CreateScene("objects"); }

    /// A group for `segmentId` with one recording object at `position`.
    RecordingSlopeObject* AddGroupWithObject(std::int32_t segmentId, const Vector3& position)
    {
        engine::GameObject* groupObject = mScene.CreateGameObject("Group " + std::to_string(segmentId));
        auto* group = groupObject->AddComponent<SegmentObjectGroup>();
        group->SegmentId = segmentId;
        engine::GameObject* object = groupObject->CreateChild("prop");
        object->GetTransform()->SetPosition(position);
        // The list holds the game object, not its component, so the recorder can still be attached
        // afterwards; the group has to look for it later, during setup.
        group->UsedWhenActive.push_back(object);
        return object->AddComponent<RecordingSlopeObject>();
    }

    // Builds a separate group for `segmentId` whose one object is a tower already in use, so tower
    // lookups can run straight after Setup, without a search for active segments.
    CameraTower* AddTower(std::int32_t segmentId, const Vector3& position)
    {
        auto* group =
            mScene.CreateGameObject("Towers " + std::to_string(segmentId))->AddComponent<SegmentObjectGroup>();
        group->SegmentId = segmentId;
        engine::GameObject* object = group->GetGameObject()->CreateChild("tower");
        object->GetTransform()->SetPosition(position);
        group->UsedWhenActive.push_back(object);
        auto* tower = object->AddComponent<CameraTower>();
        tower->SetInUse(true);
        return tower;
    }

    // Declaration order matters: members are built from top to bottom, so the host must exist
    // before the scene, and the scene before the graph and the group manager made in it.
    engine::HeadlessHost host;
    FakeGroundWorld ground;
    engine::Scene& mScene = host.GetScenes().CreateScene("world");
    SegmentGraph graph{mScene};
    SegmentGroupManager* groups = mScene.CreateGameObject("Groups")->AddComponent<SegmentGroupManager>();
    ConfigData config;
};

TEST_F(SegmentManagerTest, DuplicateIdsAreLoggedOncePerClashAndTheLaterSegmentWins)
{
    // Rectangles are given as x0, z0, x1, z1. Three of these four carry id 7, placed around id 3
    // so that the clashes are not next to each other in the list.
    graph.AddRect(7, 0, 0, 10, 10);
    graph.AddRect(3, 10, 0, 20, 10);
    graph.AddRect(7, 20, 0, 30, 10);
    SlopeSegment* last = graph.AddRect(7, 30, 0, 40, 10);
    engine::LogCapture log;
    graph.Manager->RecreateLookup();
    // The first 7 is no clash; the second and third each are, hence two errors for three segments.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Segment Id 7 is used multiple times"));
    EXPECT_EQ(graph.Manager->GetSegment(7), last);
    EXPECT_EQ(graph.Manager->GetSegment(3)->Id, 3);
    // Three ways to miss: 8 lies above the largest id, 5 falls in the gap between 3 and 7, and -1
    // is negative. Each must give null and not read outside the lookup.
    EXPECT_EQ(graph.Manager->GetSegment(8), nullptr);
    EXPECT_EQ(graph.Manager->GetSegment(5), nullptr);
    EXPECT_EQ(graph.Manager->GetSegment(-1), nullptr);
}

TEST_F(SegmentManagerTest, AnIdFromDataAsLargeAsItGetsIsFoundWithoutATableOfThatSize)
{
    // A table indexed by id would need 2^31 slots here, and working out its size as largest id + 1
    // would overflow a 32-bit int.
    constexpr std::int32_t LARGEST = std::numeric_limits<std::int32_t>::max();
    SlopeSegment* huge = graph.AddRect(LARGEST, 0, 0, 10, 10);
    graph.Manager->RecreateLookup();
    EXPECT_EQ(graph.Manager->GetSegment(LARGEST), huge);
    EXPECT_EQ(graph.Manager->GetSegment(0), nullptr);
}

TEST_F(SegmentManagerTest, GetSegmentIdTriesTheHintThenItsNeighboursThenTheList)
{
    // The wide segment overlaps both small ones and comes first in the list: a scan answers it.
    SlopeSegment* wide = graph.AddRect(12, 5, -5, 30, 15);
    SlopeSegment* left = graph.AddRect(10, 0, 0, 10, 10);
    SlopeSegment* right = graph.AddRect(11, 10, 0, 20, 10);
    // One call links both ways. The case with hint 11 and point (7, 5) depends on the way back
    // from right to left.
    left->AddAttachedSegment(right);
    struct Case
    {
        Vector2 point;
        std::int32_t hint;
        std::int32_t expected;
    };
    // Point (15, 5) lies in both 12 and 11, so the hint alone decides between them. Point (7, 5)
    // likewise lies in 12 and 10, while (25, 5) is covered by 12 alone.
    const std::vector<Case> cases = {
        {{15, 5}, -1, 12},  // no hint: list order
        {{15, 5}, 10, 11},  // the hint misses, its neighbour holds the point
        {{15, 5}, 11, 11},  // the hint holds it
        {{7, 5}, 11, 10},   // back into the other neighbour
        {{25, 5}, 10, 12},  // neither hint nor neighbours: list scan
        {{15, 5}, 99, 12},  // an unknown hint is ignored
        {{50, 50}, 10, -1}, // outside every segment
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(graph.Manager->GetSegmentId(c.point, c.hint), c.expected) << c.point.x << " hint " << c.hint;
    }
    (void)wide;
}

TEST_F(SegmentManagerTest, InitTakesTheChildSegmentsAndGivesNewIdsToZeroAndBelow)
{
    SlopeSegment* a = graph.AddRect(0, 0, 0, 10, 10);
    SlopeSegment* b = graph.AddRect(5, 10, 0, 20, 10);
    SlopeSegment* c = graph.AddRect(-1, 20, 0, 30, 10);
    SlopeSegment* inactive = graph.AddRect(9, 30, 0, 40, 10);
    // A segment on an inactive object is left out by Init, and its id 9 does not count when the
    // next free id is chosen.
    inactive->GetGameObject()->SetActive(false);
    // Set beforehand so that the later check proves Init clears the active flag.
    a->SetActive(true);
    // With the list emptied, whatever it holds after Init must have been collected from the child
    // objects.
    graph.Manager->Segments.clear();
    graph.Manager->Init();
    ASSERT_EQ(graph.Manager->Segments.size(), 3u);
    // New ids start one above the largest id in use: 5 + 1 = 6 for a, then 7 for c in child order.
    // A 0 and a -1 are both treated as having no id.
    EXPECT_EQ(a->Id, 6);
    EXPECT_EQ(b->Id, 5);
    EXPECT_EQ(c->Id, 7);
    EXPECT_FALSE(a->IsActive());
    // The lookup already knows the new ids, so no separate RecreateLookup is needed after Init.
    EXPECT_EQ(graph.Manager->GetSegment(7), c);
}

TEST_F(SegmentManagerTest, LevelOfDetailFindsTheCameraSegmentOrTheNearestActiveOneWithinReach)
{
    SlopeSegment* s = graph.AddRect(1, 0, 0, 100, 100);
    RecordingSlopeObject* prop = AddGroupWithObject(1, {50, 0, 50});
    graph.Manager->Setup(groups, nullptr, &config);

    graph.Manager->LodUpdate({50, 0, 50});
    EXPECT_EQ(prop->LodCalls, 0) << "no search has run yet";

    // RunTask drives the search on the host until it returns a value. From here on there are
    // active segments for LodUpdate to choose from.
    auto run = test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(1, true));
    ASSERT_TRUE(run.value.has_value());
    graph.Manager->LodUpdate({50, 0, 50});
    EXPECT_EQ(prop->LodCalls, 1);
    EXPECT_EQ(graph.Manager->CameraSegmentId(), 1);

    // Outside, but closer than radius (70.7 m) + 100 m to the centre: that segment is the camera's.
    graph.Manager->LodUpdate({50, 0, 200});
    // The camera is 150 m from the centre (50, 50), under the limit of 170.7 m, so the prop gets
    // its second call.
    EXPECT_EQ(prop->LodCalls, 2);
    EXPECT_EQ(graph.Manager->CameraSegmentId(), 1);

    // Beyond every reach: nothing happens and -1 is the next hint.
    graph.Manager->LodUpdate({50, 0, 230});
    // At z = 230 the distance is 180 m, over 170.7 m, so the count stays at 2.
    EXPECT_EQ(prop->LodCalls, 2);
    EXPECT_EQ(graph.Manager->CameraSegmentId(), -1);
    (void)s;
}

TEST_F(SegmentManagerTest, AFarGroupHidesOnlyObjectsThatAreStillVisible)
{
    graph.AddRect(1, 0, 0, 100, 100);
    RecordingSlopeObject* prop = AddGroupWithObject(1, {50, 0, 50});
    graph.Manager->Setup(groups, nullptr, &config);
    (void)test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(1, true));
    SegmentObjectGroup* group = graph.Manager->GetSegmentObjectGroup(1);
    ASSERT_NE(group, nullptr);
    SlopeSegment& own = *graph.Manager->GetSegment(1);
    // The prop has to be visible first, or there would be nothing to hide. The counter is read
    // afterwards, so that this call is not counted.
    prop->SetVisible(true, true);
    const int before = prop->SetVisibleCalls;
    // High quality: 500 m beyond the radius.
    const Vector2 far(50, 50 + 70.8f + 500.0f);
    // The point is 570.8 m from the centre and the limit is 70.71 + 500 = 570.71 m, so it is just
    // beyond. The same update runs three times to show that only the first one hides the prop; the
    // next two find it hidden already.
    group->UpdateLod(far, nullptr, own, &config);
    group->UpdateLod(far, nullptr, own, &config);
    group->UpdateLod(far, nullptr, own, &config);
    EXPECT_EQ(prop->SetVisibleCalls, before + 1);
    EXPECT_FALSE(prop->IsVisible());
    EXPECT_EQ(prop->LodCalls, 0);
    // At 570.0 m the point is back inside the limit, and the prop gets a level of detail call even
    // though it was hidden before.
    group->UpdateLod(Vector2(50, 50 + 70.0f + 500.0f), nullptr, own, &config);
    EXPECT_EQ(prop->LodCalls, 1);
}

TEST_F(SegmentManagerTest, CameraTowersComeFromTheSegmentOrFromTheWholeArea)
{
    graph.AddRect(1, 0, 0, 100, 100);
    graph.AddRect(2, 100, 0, 200, 100);
    graph.AddRect(3, 200, 0, 300, 100);
    CameraTower* t1 = AddTower(1, {20, 0, 20});
    CameraTower* t2 = AddTower(2, {190, 0, 50});
    graph.Manager->Setup(groups, nullptr, &config);
    EXPECT_EQ(graph.Manager->GetCameraTower({90, 50}, -1), t1);
    // The hint names segment 1, which does not hold x = 110 and has no links, so segment 2 is
    // found through the list and its own group supplies the tower.
    EXPECT_EQ(graph.Manager->GetCameraTower({110, 50}, 1), t2);
    EXPECT_EQ(graph.Manager->GetCameraTower({250, 50}, -1), nullptr) << "segment 3 has no group";
    EXPECT_EQ(graph.Manager->GetCameraTower({500, 50}, -1), nullptr) << "outside every segment";
    // The global form needs no segment under the point and takes the nearest tower: t2 is 310 m
    // away and t1 about 481 m. From (-50, 0) below, t1 is about 73 m away and t2 about 245 m.
    EXPECT_EQ(graph.Manager->GetCameraTowerGlobal({500, 50}), t2);
    EXPECT_EQ(graph.Manager->GetCameraTowerGlobal({-50, 0}), t1);
}

TEST_F(SegmentManagerTest, NearbyForestsAreUnknownBeforeASearchAndAfterShowingEverything)
{
    graph.AddRect(1, 0, 0, 100, 100);
    // Just a non-null address to ask about. It really points at a ConfigData, so nothing may read
    // through it.
    const TreePolyArea* someForest = reinterpret_cast<const TreePolyArea*>(&config);
    // Unknown is answered with true, so before a search a forest is treated as nearby instead of
    // being ruled out.
    EXPECT_TRUE(graph.Manager->IsNearbyTreeArea(someForest));
    graph.Manager->Setup(groups, nullptr, &config);
    (void)test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(1, true));
    EXPECT_TRUE(graph.Manager->IsNearbyTreeArea(someForest)) << "an empty set counts as unknown";
    graph.Manager->SetAllObjectsVisible(false);
    EXPECT_TRUE(graph.Manager->IsNearbyTreeArea(someForest));
}

TEST_F(SegmentManagerTest, StartAndFinishLookupsLogWhenNothingIsFound)
{
    graph.AddRect(1, 0, 0, 100, 100);
    engine::LogCapture log;
    // Nothing is active yet, and the two lookups word that differently: the start lookup reports a
    // failed search, the finish lookup reports that there are no active segments.
    EXPECT_EQ(graph.Manager->GetStartArea(), nullptr);
    EXPECT_EQ(graph.Manager->GetFinishArea(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "startarea not found in active segments"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "can not find finish area, no active segments"));
    graph.Manager->Setup(groups, nullptr, &config);
    (void)test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(1, true));
    // Segment 1 is active now, so the finish lookup gets past the empty list and fails for the
    // other reason, with its own message.
    EXPECT_EQ(graph.Manager->GetFinishArea(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "finishArea not found in active segments"));
}

TEST_F(SegmentManagerTest, ActiveBoundsSpanTheActiveSegmentsAtHeightZero)
{
    graph.AddRect(1, 0, 0, 100, 100);
    // Reaches down to z = -50, further than the other two, so counting this disabled segment would
    // show in the bounds.
    graph.AddRect(2, 100, -50, 150, 100)->Disabled = true;
    graph.AddRect(3, 100, 100, 250, 300);
    EXPECT_EQ(graph.Manager->GetActiveSegmentBounds().extents, Vector3::Zero());
    graph.Manager->ActivateAllSegments();
    (void)test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(3, true));
    // Segments 1 and 3 touch at the single corner (100, 100). The link makes them neighbours for
    // the second search, which again starts at 3.
    graph.Manager->GetSegment(1)->AddAttachedSegment(graph.Manager->GetSegment(3));
    (void)test_support::RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(3, true));
    const engine::Bounds box = graph.Manager->GetActiveSegmentBounds();
    // Min comes from segment 1 and Max from segment 3. With the disabled segment included, Min
    // would have z = -50.
    EXPECT_EQ(box.Min(), Vector3(0, 0, 0));
    EXPECT_EQ(box.Max(), Vector3(250, 0, 300));
}

TEST_F(SegmentManagerTest, GroupLookupsCatchClashesStaleTablesAndIdsOutsideTheTable)
{
    graph.AddRect(1, 0, 0, 100, 100);
    AddGroupWithObject(1, {10, 0, 10});
    // The helper names both groups "Group 1", which is why the expected message shows that name
    // twice.
    RecordingSlopeObject* second = AddGroupWithObject(1, {20, 0, 20});
    engine::LogCapture log;
    groups->Init();
    EXPECT_TRUE(
        log.HasLine(LogLevel::Error, "SegmentObjectGroups Group 1 and Group 1 are assigned to the same segment: 1"));
    SegmentObjectGroup* found = groups->GetBySegmentId(1);
    ASSERT_NE(found, nullptr);
    // As with segments, the group registered later takes the id.
    EXPECT_EQ(found->UsedWhenActive[0], second->GetGameObject());

    log.Clear();
    // An id past the end, a negative one and one without a group are ordinary misses: null, and
    // nothing in the log.
    EXPECT_EQ(groups->GetBySegmentId(40), nullptr);
    EXPECT_EQ(groups->GetBySegmentId(-2), nullptr);
    EXPECT_EQ(groups->GetBySegmentId(0), nullptr);
    EXPECT_EQ(log.Lines().size(), 0u);

    // Changing the id after Init leaves the table stale: slot 1 now holds a group that says 0. The
    // lookup compares the two, logs them as (1/0) and returns null, not a group for another
    // segment.
    found->SegmentId = 0;
    EXPECT_EQ(groups->GetBySegmentId(1), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "SegmentGroup lookup table corrupted, ids do not match (1/0), idx: 1"));

    // A null entry in the list must be reported, not dereferenced.
    groups->SegmentObjectGroups.push_back(nullptr);
    groups->DeactivateAllObjcts();
    EXPECT_TRUE(log.HasLine(LogLevel::Error,
                            "SegmentManager: SegmentObjectGroups list has an unassigned entry, please refresh list."));
}

// ---- Authoring -----------------------------------------------------------------------------------------------

TEST_F(SegmentManagerTest, FixSegmentConnectionsDropsStaleLinksAddsMissingOnesAndKeepsLevels)
{
    // Three squares in a row on a ground rising to +x, and a fourth one apart.
    ground.Height = [](float x, float) { return x; };
    // With height equal to x, the mean heights of a, b and c are 50, 150 and 250, so a level
    // computed from heights is never Equal between them.
    SlopeSegment* a = graph.AddRect(1, 0, 0, 100, 100);
    SlopeSegment* b = graph.AddRect(2, 100, 0, 200, 100);
    SlopeSegment* c = graph.AddRect(3, 200, 0, 300, 100);
    SlopeSegment* apart = graph.AddRect(4, 500, 0, 600, 100);
    // As authored before the outlines settled: a is linked with the far square (no shared edge), b and c know
    // each other with hand-set Equal levels and stale edges, and a and b are not linked at all.
    a->AttachedSegments.push_back({apart, SlopeSegment::ELevel::Higher, 0});
    apart->AttachedSegments.push_back({a, SlopeSegment::ELevel::Lower, 0});
    // A four-point outline has edges 0 to 3, so a stored 7 that survived the repair would be
    // noticed. The hand-set Equal likewise differs from what the heights would give.
    b->AttachedSegments.push_back({c, SlopeSegment::ELevel::Equal, 7});
    c->AttachedSegments.push_back({b, SlopeSegment::ELevel::Equal, 7});

    graph.Manager->FixSegmentConnections();

    // Flattens the links to id, level and edge in list order, so the comparisons below also pin
    // the order of the links.
    auto links = [](const SlopeSegment* s)
    {
        std::vector<std::tuple<std::int32_t, SlopeSegment::ELevel, std::int32_t>> out;
        for (const auto& link : s->AttachedSegments)
            out.emplace_back(link.Segment->Id, link.Level, link.EdgeIdx);
        return out;
    };
    using L = SlopeSegment::ELevel;
    using Links = std::vector<std::tuple<std::int32_t, L, std::int32_t>>;
    // a's right edge (points 2 -> 3) meets b; b stands higher, so from a it is Higher and from b a is Lower.
    EXPECT_EQ(links(a), (Links{{2, L::Higher, 2}}));
    // Edge 2 of b is its right side towards c, and edge 0 its left side towards a. The level
    // towards c stays as set by hand, while the new link to a gets its level from the heights.
    EXPECT_EQ(links(b), (Links{{3, L::Equal, 2}, {1, L::Lower, 0}})) << "kept levels, fresh edges, new link last";
    EXPECT_EQ(links(c), (Links{{2, L::Equal, 0}}));
    EXPECT_TRUE(apart->AttachedSegments.empty()) << "its own stale link goes when its turn comes";

    // A second pass changes nothing.
    graph.Manager->FixSegmentConnections();
    EXPECT_EQ(links(a), (Links{{2, L::Higher, 2}}));
    EXPECT_EQ(links(b), (Links{{3, L::Equal, 2}, {1, L::Lower, 0}}));
}

TEST_F(SegmentManagerTest, MatchingPointsNeedNearCentresAndOnePairOfNearPoints)
{
    SlopeSegment* a = graph.AddRect(1, 0, 0, 100, 100);
    // Two conditions are tried. The centres may be at most 70.7 + 70.7 + 5 = 146.4 m apart, which
    // 140 passes and 250 fails, and then some pair of points must lie within maxDist.
    const struct
    {
        float x0, x1;
        float maxDist;
        bool match;
    } cases[] = {
        {100, 200, 0.5f, true},   // shared corners
        {101, 200, 0.5f, false},  // 1 m gap, closer than the 0.5 m asked
        {101, 200, 1.5f, true},   // the same gap within 1.5 m
        {140, 240, 60.0f, true},  // centres 140 m apart, within the radii (70.7 m each) + 5 m; corners 40 m apart
        {250, 350, 200.0f, false} // centres 250 m apart: too far whatever the point distance
    };
    std::int32_t id = 2;
    for (const auto& c : cases)
    {
        // Earlier squares stay in the graph, but the check sees just the two segments passed to
        // it, so the cases do not influence one another.
        SlopeSegment* b = graph.AddRect(id++, c.x0, 0, c.x1, 100);
        EXPECT_EQ(SegmentManager::HasMatchingPoints(*a, *b, c.maxDist), c.match) << c.x0 << " within " << c.maxDist;
    }
}

TEST_F(SegmentManagerTest, ProjectToGroundAndUpdateNamesRewriteTheAuthoredData)
{
    ground.Height = [](float, float z) { return 0.5f * z; };
    SlopeSegment* a = graph.AddRect(7, 0, 0, 100, 100);
    a->Description = "Lower bowl";
    // Two corners at z = 0 give 0 and two at z = 100 give 50, so the mean is 25.
    EXPECT_FLOAT_EQ(a->Height(), 25.0f);
    auto* placement = mScene.CreateGameObject("Fence")->AddComponent<SplinePlacement>();
    // The points start 500 m up, far from any ground height used here, so a point left unprojected
    // would stand out.
    placement->Points = {Vector3(0, 500, 10), Vector3(0, 500, 30)};

    ground.Height = [](float, float z) { return z; };
    EXPECT_FLOAT_EQ(a->Height(), 25.0f) << "the cached ground stays until projected again";
    // Projecting covers the spline placement as well, although the test never registers it with
    // the manager.
    graph.Manager->ProjectToGround();
    EXPECT_FLOAT_EQ(a->Height(), 50.0f);
    ASSERT_EQ(placement->Points.size(), 2u);
    // The ground equals z at this moment, so the points at z = 10 and z = 30 land at those
    // heights.
    EXPECT_FLOAT_EQ(placement->Points[0].y, 10.0f);
    EXPECT_FLOAT_EQ(placement->Points[1].y, 30.0f);

    graph.Manager->UpdateNames();
    // The name is put together from the id and the description, replacing whatever the object was
    // called.
    EXPECT_EQ(a->GetGameObject()->GetName(), "Segment 7 Lower bowl");
}

} // namespace
} // namespace korveld
