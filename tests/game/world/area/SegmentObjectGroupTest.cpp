/*
 * Checks how an object group turns its authored lists into managed slope objects, camera towers,
 * start areas and nearby forests. The tests fill UsedWhenActive, for objects of the group's own
 * segment, and AttachedSegments, for objects on the border to a neighbour, and then call one
 * operation. Gaps in those lists are put in on purpose, because the group has to log them and
 * carry on. Two plain tests cover static helpers that need no scene: reading a segment id from a
 * name and testing a point against an outline.
 */
#include "game/world/area/SegmentObjectGroup.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "game/course/StartArea.h"
#include "game/world/CameraTower.h"
#include "game/world/SingleObject.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::GameObject;
using engine::LogLevel;
using engine::Vector2;
using test_support::RecordingSlopeObject;

class SegmentObjectGroupTest : public ::testing::Test
{
protected:
    // Only creates the object under the group. Each test must still enter it in UsedWhenActive or
    // AttachedSegments for the group to manage it.
    GameObject* Child(const std::string& name) { return group->GetGameObject()->CreateChild(name); }

    // The scene comes from the host and the group from the scene, so these members have to stay in
    // this order.
    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("race");
    SegmentObjectGroup* group = scene.CreateGameObject("Group 4")->AddComponent<SegmentObjectGroup>();
};

TEST_F(SegmentObjectGroupTest, SetupListsSlopeObjectsWithSingleObjectsLastAndFindsTheTowers)
{
    GameObject* tower = Child("tower");
    auto* towerComponent = tower->AddComponent<CameraTower>();
    GameObject* single = Child("rock");
    auto* rock = single->AddComponent<SingleObject>();
    GameObject* recorded = Child("crowd");
    auto* crowd = recorded->AddComponent<RecordingSlopeObject>();
    GameObject* plain = Child("no slope object");
    GameObject* fence = Child("fence_seg_5");
    auto* fenceObject = fence->AddComponent<RecordingSlopeObject>();
    // Mixes the cases Setup has to sort out: a null entry is logged, and an object without a slope
    // component is passed over silently.
    group->UsedWhenActive = {tower, nullptr, single, plain, recorded};
    group->AttachedSegments = {{5, {fence, nullptr}}};
    engine::LogCapture log;
    group->Setup();
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "SegmentObjectGroup Group 4 has unassigned entries in UsedWhenActive"));
    // The tower is listed first but ends up behind the fence, so it is sorted with the single
    // objects. Within both halves the list order holds: own objects before border objects, tower
    // before rock.
    const std::vector<ISlopeObject*> expected = {crowd, fenceObject, towerComponent, rock};
    EXPECT_EQ(group->ManagedSlopeObjects(), expected);
    ASSERT_EQ(group->CameraTowers().size(), 1u);
    EXPECT_EQ(group->CameraTowers()[0], towerComponent);
}

TEST_F(SegmentObjectGroupTest, StartAreasOnBorderListsCountOnlyInUseUnlessAskedForAny)
{
    GameObject* borderHut = Child("hut_seg_2");
    auto* border = borderHut->AddComponent<StartArea>();
    group->AttachedSegments = {{2, {borderHut}}};
    // The hut is not in use yet and stands on a border list, so it is found only when the caller
    // asks for any start area.
    EXPECT_EQ(group->GetStartArea(false), nullptr);
    EXPECT_EQ(group->GetStartArea(true), border);
    border->SetInUse(true);
    EXPECT_EQ(group->GetStartArea(false), border);

    GameObject* ownHut = Child("hut");
    auto* own = ownHut->AddComponent<StartArea>();
    group->UsedWhenActive = {ownHut};
    // The border hut is in use as well at this point, so this also shows that the group's own list
    // is searched first.
    EXPECT_EQ(group->GetStartArea(false), own) << "on UsedWhenActive, in use or not";
    EXPECT_TRUE(group->IsStartArea());
    EXPECT_FALSE(group->IsFinishArea());
    // Without towers the closest one is null.
    EXPECT_EQ(group->GetClosestCamTower({0, 0}), nullptr);
}

TEST_F(SegmentObjectGroupTest, DeactivateAllHidesActiveObjectsForcedAndBorderObjectsUnforced)
{
    GameObject* prop = Child("prop");
    auto* single = prop->AddComponent<SingleObject>();
    GameObject* fence = Child("fence");
    auto* fenceObject = fence->AddComponent<RecordingSlopeObject>();
    group->UsedWhenActive = {prop};
    group->AttachedSegments = {{1, {fence}}};
    single->SetInUse(true);
    single->SetVisible(true, false);
    // The fence is set in use but never shown by the test, so the single SetVisible call counted
    // below comes from DeactivateAll.
    fenceObject->SetInUse(true);
    group->DeactivateAll();
    EXPECT_FALSE(single->IsInUse());
    // Hiding the group's own object goes as far as switching off its game object, not just
    // clearing the in-use flag.
    EXPECT_FALSE(prop->IsActiveSelf());
    EXPECT_FALSE(fenceObject->IsInUse());
    EXPECT_EQ(fenceObject->SetVisibleCalls, 1);
}

TEST_F(SegmentObjectGroupTest, ShowingEverythingRecreatesAndHidingReleasesWithMessagesForGaps)
{
    GameObject* a = Child("a");
    auto* recorded = a->AddComponent<RecordingSlopeObject>();
    // The null entry and the empty AttachedSegments are both deliberate; each leads to its own
    // error below, while the valid object is still handled.
    group->UsedWhenActive = {a, nullptr};
    engine::LogCapture log;
    group->SetAllSlopeObjectsVisible(true);
    EXPECT_EQ(recorded->RecreateCalls, 1);
    EXPECT_TRUE(recorded->IsVisible());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "SegmentObjectGroup Group 4 has missing Objects in UsedWhenActive list"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "SegmentObjectGroup Group 4 has no attached segments"));
    // Hiding is the counterpart of showing: what was recreated once is released once.
    group->SetAllSlopeObjectsVisible(false);
    EXPECT_EQ(recorded->ReleaseCalls, 1);
    EXPECT_FALSE(recorded->IsVisible());

    group->UsedWhenActive.clear();
    // Drops the earlier errors, so the next check looks at this call alone. An empty list is
    // merely a warning, unlike a gap in it.
    log.Clear();
    group->SetAllSlopeObjectsVisible(false);
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "SegmentObjectGroup Group 4 has no Active Objects"));
}

TEST(SegmentObjectGroupNames, SegmentIdsAreReadFromObjectNames)
{
    struct Case
    {
        const char* name;
        std::int32_t id;
    };
    // The last part must be a whole number, and the part before it must end in "seg" in any case,
    // with _ or - as separators. So "net_bigSEG_7" gives 7, but "fence_seg_1a" fails on the letter
    // and "pole-seg_4-" on the empty part after the final dash. -1 means no id.
    const std::vector<Case> cases = {
        {"fence_seg_12", 12}, {"Barrier-Seg-3", 3}, {"net_bigSEG_7", 7}, {"fence", -1},        {"fence_seg_x", -1},
        {"fence_seg_", -1},   {"fence_sag_4", -1},  {"a_b_seg-15", 15},  {"fence_seg_1a", -1}, {"pole-seg_4-", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SegmentObjectGroup::GetSegFromName(c.name), c.id) << c.name;
    }
}

TEST(SegmentObjectGroupPoly, CrossingTestCountsAVertexLevelWithThePointOnTheUpperSide)
{
    // The left and right corners sit at y = 0, level with several test points. A sideways ray from
    // those points runs exactly through a corner, where two edges meet; counting both would flip
    // the result.
    const std::vector<Vector2> diamond = {{0, -10}, {-10, 0}, {0, 10}, {10, 0}};
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    // The top corner (0, 10) itself is outside, while (0, 9.9) just below it is inside.
    const std::vector<Case> cases = {
        {{0, 0}, true}, {{-9, 0}, true}, {{-11, 0}, false}, {{9.9f, 0}, true}, {{0, 9.9f}, true}, {{0, 10}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SegmentObjectGroup::IsInPoly(c.point, diamond), c.inside) << c.point.x << "," << c.point.y;
    }
    // An outline without points contains nothing.
    EXPECT_FALSE(SegmentObjectGroup::IsInPoly({0, 0}, {}));
}

TEST_F(SegmentObjectGroupTest, OrderObjectsMovesSingleObjectsToTheFront)
{
    GameObject* crowd = Child("crowd");
    crowd->AddComponent<RecordingSlopeObject>();
    GameObject* rock = Child("rock");
    rock->AddComponent<SingleObject>();
    GameObject* edge = Child("edge");
    edge->AddComponent<RecordingSlopeObject>();
    GameObject* tower = Child("tower");
    tower->AddComponent<CameraTower>();
    group->UsedWhenActive = {crowd, rock, edge, tower};
    group->OrderObjects();
    // The single objects, the tower among them, keep their order, while the others come out
    // reversed: edge before crowd. Setup does the opposite and puts single objects last.
    EXPECT_EQ(group->UsedWhenActive, (std::vector<GameObject*>{rock, tower, edge, crowd}));
}

TEST_F(SegmentObjectGroupTest, NearbyForestsComeCloseToTheSegmentsCornersOrStandOnIt)
{
    // Built in the same scene as the group, so that the plain form further down can find the
    // segment on its own.
    test_support::SegmentGraph graph(scene);
    graph.AddRect(4, 0, 0, 100, 200);
    group->SegmentId = 4;
    TreeManager* trees = scene.CreateGameObject("Trees")->AddComponent<TreeManager>();
    // Forests are made as children of the tree manager, and the order of these calls is the order
    // expected in the results.
    auto forest = [&](const std::string& name, std::vector<Vector2> outline)
    {
        auto* area = trees->GetGameObject()->CreateChild(name)->AddComponent<TreePolyArea>();
        area->Points = std::move(outline);
        return area;
    };
    // Beside the west edge, passing 20 m from the corners (0, 0) and (0, 200).
    TreePolyArea* west = forest("west", {{-60, -20}, {-60, 220}, {-20, 220}, {-20, -20}});
    // Circles overlap, but the outline keeps 35 m from every corner.
    TreePolyArea* apart = forest("apart", {{135, 60}, {135, 140}, {175, 140}, {175, 60}});
    // Too far away for even the enclosing circles to meet.
    forest("far", {{500, 500}, {500, 600}, {600, 600}, {600, 500}});
    // A glade on the segment, far from its corners.
    TreePolyArea* glade = forest("glade", {{40, 90}, {40, 110}, {60, 110}, {60, 90}});
    // Starts with a forest that does not qualify, to show that a refresh replaces the list and
    // does not add to it.
    group->NearbyTreeAreas = {apart};

    group->RefreshNearbyTreeAreas(graph.Manager, trees);
    // west qualifies through its 20 m to two corners, while 35 m is too much for apart. The glade
    // is about 98 m from the nearest corner and counts because it stands on the segment.
    EXPECT_EQ(group->NearbyTreeAreas, (std::vector<TreePolyArea*>{west, glade}));

    // Looked up in the loaded scenes by the plain form.
    group->NearbyTreeAreas.clear();
    group->RefreshNearbyTreeAreas();
    EXPECT_EQ(group->NearbyTreeAreas, (std::vector<TreePolyArea*>{west, glade}));

    engine::LogCapture log;
    // No segment has id 9. The old entries must go all the same, so the group does not keep
    // forests of another segment.
    group->SegmentId = 9;
    group->RefreshNearbyTreeAreas(graph.Manager, trees);
    EXPECT_TRUE(group->NearbyTreeAreas.empty());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find SlopeSegment"));
}

} // namespace
} // namespace korveld
