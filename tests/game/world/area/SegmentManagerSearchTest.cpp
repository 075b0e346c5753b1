/*
 * Runs the segment searches on a small hand-made slope and checks which segments and props they
 * switch on. The fixture builds and links the squares, tests add props and a course, and
 * SetupGroups then hands the prop groups to the manager before a search runs. Results are read in
 * two ways, from the active flag on each segment and from the manager's active list, because a
 * failed search can leave the two different. Later tests cover the buildable search, uphill walks
 * over awkward graphs, and searches spread over several frames.
 */
#include "game/world/area/SegmentManager.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigData.h"
#include "game/course/StartArea.h"
#include "game/world/SingleObject.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using ELevel = SlopeSegment::ELevel;
using test_support::FakeGroundWorld;
using test_support::RunTask;
using test_support::SampledCourse;
using test_support::SegmentGraph;

/// Six 100 m squares on a slope rising towards +z (height z / 2):
///
///     z 200-300   4
///     z 100-200   2   3
///     z   0-100   0   1   5 (disabled gully)
///                 x 0-100, 100-200, 200-300
///
/// Every pair sharing an edge is linked by the derivation rules, so 0-1, 2-3 and 1-5 are level (both Lower).
class SegmentSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the squares are added and linked, so that the levels are derived from the
        // slope and not from some other ground.
        ground.Height = [](float, float z) { return 0.5f * z; };
        seg[0] = graph.AddRect(0, 0, 0, 100, 100);
        seg[1] = graph.AddRect(1, 100, 0, 200, 100);
        seg[2] = graph.AddRect(2, 0, 100, 100, 200);
        seg[3] = graph.AddRect(3, 100, 100, 200, 200);
        seg[4] = graph.AddRect(4, 0, 200, 100, 300);
        seg[5] = graph.AddRect(5, 200, 0, 300, 100);
        seg[5]->Disabled = true;
        for (int a = 0; a < 6; ++a)
        {
            // Starting at a + 1 visits each pair once. One call links both sides: segment 3 is
            // only ever the second of a pair that shares an edge, yet it ends up with two links,
            // to 1 and 2.
            for (int b = a + 1; b < 6; ++b)
            {
                if (seg[a]->DoesShareEdgeWith(*seg[b]))
                {
                    seg[a]->AddAttachedSegment(seg[b]);
                }
            }
        }
        course = mScene.CreateGameObject("course")->AddComponent<SampledCourse>();
    }

    // Creates the group for a segment on first use and returns the same one afterwards, so props
    // added by separate calls for one id share a group.
    SegmentObjectGroup* Group(std::int32_t id)
    {
        auto it = mGroups.find(id);
        if (it != mGroups.end())
        {
            return it->second;
        }
        auto* group = mScene.CreateGameObject("Group " + std::to_string(id))->AddComponent<SegmentObjectGroup>();
        group->SegmentId = id;
        mGroups[id] = group;
        return group;
    }

    /// A single object on segment `id` (or on its border list toward `neighbour`).
    SingleObject* AddProp(std::int32_t id, const std::string& name, const Vector2& at, float radius,
                          std::int32_t neighbour = -1)
    {
        SegmentObjectGroup* group = Group(id);
        engine::GameObject* object = group->GetGameObject()->CreateChild(name);
        // The 2D position is a ground-plane point, so its y becomes the world z and the height
        // stays 0.
        object->GetTransform()->SetPosition(Vector3(at.x, 0, at.y));
        auto* prop = object->AddComponent<SingleObject>();
        // A radius of 0 also makes the prop one that the course corridor ignores, so tests ask for
        // such a prop by passing 0.
        prop->Intersectable = radius > 0.0f;
        prop->Radius = radius;
        if (neighbour < 0)
        {
            group->UsedWhenActive.push_back(object);
        }
        else
        {
            // One entry is kept per neighbour, so several border props toward the same segment are
            // gathered in one list.
            SegmentObjectGroup::AttachedSegmentData* entry = nullptr;
            for (auto& e : group->AttachedSegments)
            {
                if (e.SegmentId == neighbour)
                {
                    entry = &e;
                }
            }
            if (entry == nullptr)
            {
                group->AttachedSegments.push_back({neighbour, {}});
                // Taken after the push_back, which may move the vector's elements. The pointer is
                // used before anything else is appended, so it stays valid.
                entry = &group->AttachedSegments.back();
            }
            entry->UsedWhenInactive.push_back(object);
        }
        return prop;
    }

    void SetupGroups() { graph.Manager->Setup(groups, nullptr, &config); }

    // Reads the flags in the manager's segment order, so expected ids are listed in that order and
    // not in the order a course crosses them.
    std::vector<std::int32_t> ActiveIds() const
    {
        std::vector<std::int32_t> ids;
        for (const SlopeSegment* s : graph.Manager->Segments)
        {
            if (s->IsActive())
            {
                ids.push_back(s->Id);
            }
        }
        return ids;
    }

    // Reads the list kept by the manager instead of the flags. A null list, as before the first
    // course search, gives an empty result here, so a test that must tell null from empty asks the
    // manager directly.
    std::vector<std::int32_t> ActiveListIds() const
    {
        std::vector<std::int32_t> ids;
        if (const auto* list = graph.Manager->ActiveSegments())
        {
            for (const SlopeSegment* s : *list)
            {
                ids.push_back(s->Id);
            }
        }
        return ids;
    }

    void Search(TrackRenderer* renderer)
    {
        auto run = RunTask(host, graph.Manager->FindActiveSegments(renderer));
        // Two things are checked: the task finished, and its result is a success. A failed ASSERT
        // leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(run.value.has_value() && *run.value);
    }

    // Passes true to ask for the blocking form, which finishes without waiting for a frame.
    void FreeSearch(std::int32_t segmentId)
    {
        auto run = RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(segmentId, true));
        ASSERT_TRUE(run.value.has_value() && *run.value);
    }

    /// Run-up in 4, start just below in 2, then across 3 down into 1.
    void BuildMainCourse() { course->Build({{50, 205}, {50, 195}, {50, 150}, {150, 150}, {150, 20}}, 2.0f, 10.0f); }

    // Members are built in this order and destroyed in reverse. The host must come first because
    // the scene belongs to it, and the graph and the group manager are created in that scene.
    engine::HeadlessHost host;
    FakeGroundWorld ground;
    engine::Scene& mScene = host.GetScenes().CreateScene("world");
    SegmentGraph graph{mScene};
    SegmentGroupManager* groups = mScene.CreateGameObject("Groups")->AddComponent<SegmentGroupManager>();
    ConfigData config;
    SlopeSegment* seg[6] = {};
    SampledCourse* course = nullptr;

private:
    std::map<std::int32_t, SegmentObjectGroup*> mGroups;
};

TEST_F(SegmentSearchTest, TheDerivedGraphHasTheExpectedLevels)
{
    EXPECT_EQ(seg[0]->AttachedSegments.size(), 2u);
    // Links follow the order of the pair loop in SetUp, so segment 1 comes before segment 2.
    EXPECT_EQ(seg[0]->AttachedSegments[0].Segment, seg[1]);
    EXPECT_EQ(seg[0]->AttachedSegments[0].Level, ELevel::Lower);
    EXPECT_EQ(seg[0]->AttachedSegments[1].Level, ELevel::Higher);
    EXPECT_EQ(seg[3]->AttachedSegments.size(), 2u);
}

TEST_F(SegmentSearchTest, CourseSearchActivatesTheCrossedSegmentsFromTheStartOn)
{
    BuildMainCourse();
    Search(course);
    // The run-up stretch in 4 is left out, so 4 stays inactive although the course begins there.
    EXPECT_EQ(ActiveListIds(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(graph.Manager->TrackRenderer, course);
}

TEST_F(SegmentSearchTest, ACourseOfOnePieceStartsAtSampleZeroAndSamplesOutsideActivateNothing)
{
    // Three points make a run-up and one more piece. The search begins at (50, 250), still in 4,
    // then leaves it at x = 100 and meets no other square on the way to x = 450.
    course->Build({{50, 290}, {50, 250}, {450, 250}}, 2.0f, 10.0f);
    Search(course);
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{4}));

    // With two points there is a single piece and no run-up to leave out. Sampling from z = 290 to
    // 150 therefore finds both 4 and 2.
    course->Build({{50, 290}, {50, 150}}, 2.0f, 10.0f);
    ASSERT_EQ(course->TrackSegments().size(), 1u);
    Search(course);
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{2, 4}));
}

TEST_F(SegmentSearchTest, ASegmentHoldingOnlySamplesTakenEarlierStaysInactive)
{
    // This square lies wholly inside 3 and comes after it in the segment order. Every course
    // sample within it is therefore already taken by 3, and none is left to activate it.
    SlopeSegment* overlap = graph.AddRect(6, 110, 110, 190, 190);
    BuildMainCourse();
    Search(course);
    EXPECT_FALSE(overlap->IsActive());
    EXPECT_EQ(ActiveListIds(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(SegmentSearchTest, WithoutARendererTheCourseSearchChangesNothing)
{
    seg[0]->SetActive(true);
    // The helper also asserts success, so a null renderer counts as a search with nothing to do
    // and not as a failure. The flag set by hand survives.
    Search(nullptr);
    EXPECT_EQ(graph.Manager->ActiveSegments(), nullptr);
    EXPECT_TRUE(seg[0]->IsActive());
}

TEST_F(SegmentSearchTest, TheCorridorTakesOutObjectsOnTheLineAndKeepsTheOnesBeside)
{
    // The course runs along z = 150 through 3 (x 100..150), then down x = 150; 10 m wide.
    SingleObject* onEdgePoint = AddProp(3, "rock at the course edge", {155.5f, 120}, 1.0f);
    // Half the width is 5 m, so this prop is 5 m from either side of the corridor, far more than
    // its 0.5 m radius. Comparing distances to the edge alone would miss it; it is taken out
    // because it lies inside the outline.
    SingleObject* insideOutline = AddProp(3, "flag inside the corridor", {150, 125}, 0.5f);
    SingleObject* beside = AddProp(3, "tree beside", {180, 180}, 2.0f);
    SingleObject* notIntersectable = AddProp(3, "sign on the line", {150, 130}, 0.0f);
    // The corridor edge is at x = 155, so the distance is 157 - 155 = 2, equal to the radius.
    // Contact at exactly the radius counts as a hit.
    SingleObject* touching = AddProp(3, "post exactly a radius from the edge", {157, 130}, 2.0f);
    SingleObject* onUnusedSegment = AddProp(0, "hut on 0", {50, 50}, 2.0f);
    SetupGroups();
    BuildMainCourse();
    Search(course);
    EXPECT_FALSE(onEdgePoint->IsInUse());
    EXPECT_FALSE(insideOutline->IsInUse());
    EXPECT_TRUE(beside->IsInUse());
    EXPECT_TRUE(notIntersectable->IsInUse());
    EXPECT_FALSE(touching->IsInUse());
    EXPECT_FALSE(onUnusedSegment->IsInUse()) << "segment 0 is not crossed";
    // Two of these props are in use and two are not, so being in use does not by itself show an
    // object.
    for (SingleObject* o : {onEdgePoint, insideOutline, beside, notIntersectable})
    {
        EXPECT_FALSE(o->IsVisible()) << "searches leave objects hidden";
        EXPECT_FALSE(o->GetGameObject()->IsActiveSelf());
    }
}

TEST_F(SegmentSearchTest, BorderObjectsServeExactlyWhileTheirSegmentIsActiveAndTheNeighbourIsNot)
{
    // The main course activates 1, 2 and 3. Of the neighbours of 2, that leaves 0 and 4 inactive,
    // so only the props toward those two should serve.
    SingleObject* towardZero = AddProp(2, "fence_seg_0", {5, 101}, 0.0f, 0);
    SingleObject* towardThree = AddProp(2, "fence_seg_3", {99, 150}, 0.0f, 3);
    SingleObject* towardFour = AddProp(2, "fence_seg_4", {50, 199}, 0.0f, 4);
    // Its neighbour 2 is active but its own segment 0 is not, so neither half of the condition
    // holds.
    SingleObject* ofInactive = AddProp(0, "fence_seg_2", {50, 99}, 0.0f, 2);
    SetupGroups();
    BuildMainCourse();
    Search(course);
    EXPECT_TRUE(towardZero->IsInUse());
    EXPECT_FALSE(towardThree->IsInUse());
    EXPECT_TRUE(towardFour->IsInUse());
    EXPECT_FALSE(ofInactive->IsInUse());

    // Starting from 2 also activates 0, so the fence toward 0 must be withdrawn again. Segment 4
    // is uphill and stays inactive, which keeps the fence toward it.
    FreeSearch(2);
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(towardZero->IsInUse());
    EXPECT_TRUE(towardFour->IsInUse());
    const std::vector<ISlopeObject*> inUse = Group(2)->GetSlopeObjectsInUse();
    ASSERT_EQ(inUse.size(), 1u);
    EXPECT_EQ(inUse[0], towardFour);
}

TEST_F(SegmentSearchTest, FreeSearchSpreadsDownhillAcrossLevelNeighboursButNotIntoDisabledOnes)
{
    SingleObject* onFive = AddProp(5, "gully rock", {250, 50}, 1.0f);
    SingleObject* onThree = AddProp(3, "rock on 3", {150, 150}, 5.0f);
    SetupGroups();
    // From 3 the search reaches 2 on the level and 1 downhill, and then 0. It stops short of 4,
    // which is uphill of 2, and of 5, which is disabled.
    FreeSearch(3);
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ActiveListIds(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(graph.Manager->TrackRenderer, nullptr);
    EXPECT_TRUE(onThree->IsInUse()) << "no corridor in a free search";
    EXPECT_FALSE(onFive->IsInUse());

    // From 5 it goes level to 1 and on to 0. Segments 2 and 3, active after the previous search,
    // are switched off, so each search replaces the earlier result.
    FreeSearch(5);
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{0, 1, 5})) << "a search may start in a disabled segment";
    EXPECT_TRUE(onFive->IsInUse());
}

TEST_F(SegmentSearchTest, UnknownStartsAreLoggedAndLeaveTheState)
{
    auto* start = mScene.CreateGameObject("start hut")->AddComponent<StartArea>();
    start->Id = 42;
    // Placing the start object in the group of segment 4 is what ties anchor id 42 to that
    // segment. The search then spreads downhill from 4 over all the squares that are not disabled.
    Group(4)->UsedWhenActive.push_back(start->GetGameObject());
    SetupGroups();
    auto run = RunTask(host, graph.Manager->FindActiveSegmentsFromStart(42, false));
    ASSERT_TRUE(run.value.has_value());
    EXPECT_EQ(ActiveListIds(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

    engine::LogCapture log;
    run = RunTask(host, graph.Manager->FindActiveSegmentsFromStart(7, false));
    ASSERT_TRUE(run.value.has_value());
    // has_value says that the task ran to its end, while the value itself says whether the search
    // succeeded. A failure is therefore a finished task holding an error.
    EXPECT_FALSE(*run.value) << "a start that is not there is a failed search";
    EXPECT_EQ(run.value->Error(), "could not find segment for start anchor id: 7");
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find segment for start anchor id: 7"));
    EXPECT_EQ(ActiveListIds(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

    run = RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(77, false));
    ASSERT_TRUE(run.value.has_value());
    EXPECT_FALSE(*run.value);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find start segment 77"));
    // Unlike the unknown anchor above, an unknown segment id empties the list, while the flags
    // still show the earlier search.
    EXPECT_TRUE(ActiveListIds().empty());
    EXPECT_TRUE(seg[4]->IsActive()) << "flags are left as they were";
}

TEST_F(SegmentSearchTest, BuildableSearchCoversDownhillOfTheLastPointAndTheUphillWalks)
{
    struct Case
    {
        const char* what;
        std::vector<Vector2> points;
        std::vector<std::int32_t> buildable;
    };
    // Each case depends on the buildable search clearing earlier flags, since all of them run on
    // one fixture. The last case expects nothing right after a case that left 0, 1 and 5 active.
    // In "down to 1", segments 0 and 1 come from the last point and its level neighbour, and 2 and
    // 4 from the successful walk.
    const std::vector<Case> cases = {
        {"no course: everything but the disabled gully", {}, {0, 1, 2, 3, 4}},
        {"run-up and start only: the start's segment and downhill", {{50, 290}, {50, 280}}, {0, 1, 2, 3, 4}},
        {"start in 2: level 3 is downhill too", {{50, 160}, {50, 150}}, {0, 1, 2, 3}},
        // Walks (1 -> 2) fails (2 and 3 are level, the uphill walk does not cross), (2 -> 4) marks 2 and 4.
        {"down to 1", {{50, 290}, {50, 280}, {50, 150}, {150, 50}}, {0, 1, 2, 4}},
        {"last point in the disabled gully", {{150, 150}, {150, 140}, {250, 50}}, {0, 1, 5}},
        {"last point outside every segment", {{50, 290}, {50, 280}, {500, 50}}, {}},
    };
    for (const Case& c : cases)
    {
        if (c.points.empty())
        {
            course->Build({}, 2.0f, 10.0f);
        }
        else
        {
            course->Build(c.points, 2.0f, 10.0f);
        }
        // The buildable search takes no argument and reads the course from the manager, so it is
        // set here without running a course search first.
        graph.Manager->TrackRenderer = course;
        graph.Manager->FindBuildableSegments();
        EXPECT_EQ(ActiveIds(), c.buildable) << c.what;
    }
}

TEST_F(SegmentSearchTest, BuildableSearchLogsControlPointsOutsideEverySegment)
{
    course->Build({{50, 290}, {50, 280}, {-40, 150}, {50, 150}}, 2.0f, 10.0f);
    graph.Manager->TrackRenderer = course;
    engine::LogCapture log;
    graph.Manager->FindBuildableSegments();
    // Control points are counted from 0 with the run-up point included, so (-40, 150) is number 2.
    // It is skipped and the points around it still form a pair: 2 brings in 0, 1 and 3 downhill,
    // and the walk adds 4.
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "segment for track controlpoint 2 not found, pos = (-40, 150)"));
    // Crossed list: 2, 4, 4 -> one walk (2 -> 4).
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(SegmentSearchTest, UphillWalksEndOnCyclicSceneData)
{
    // Hand-set Equal links in a ring that never reaches the target: the walk must end and answer false.
    SlopeSegment* a = graph.AddRect(10, 1000, 0, 1010, 10);
    SlopeSegment* b = graph.AddRect(11, 1010, 0, 1020, 10);
    SlopeSegment* c = graph.AddRect(12, 1020, 0, 1030, 10);
    SlopeSegment* target = graph.AddRect(13, 2000, 0, 2010, 10);
    // Equal is set by hand because level pairs derived by the fixture are Lower on both sides, and
    // an uphill walk does not cross those.
    a->AttachedSegments = {{b, ELevel::Equal, -1}};
    b->AttachedSegments = {{c, ELevel::Equal, -1}};
    c->AttachedSegments = {{a, ELevel::Equal, -1}};
    EXPECT_FALSE(graph.Manager->ActivateSegmentsFromTo(a, target, nullptr));
    // A walk that fails must leave no marks behind, not even on its first segment.
    EXPECT_FALSE(a->IsActive());

    // A dense ladder of 40 rungs with two Higher links per rung stays cheap: each pair is explored once.
    std::vector<SlopeSegment*> left;
    std::vector<SlopeSegment*> right;
    for (int i = 0; i < 40; ++i)
    {
        left.push_back(graph.AddRect(100 + i, 3000, 10.0f * i, 3010, 10.0f * i + 10));
        right.push_back(graph.AddRect(200 + i, 3010, 10.0f * i, 3020, 10.0f * i + 10));
    }
    // Each of the 39 steps up offers two choices, which makes 2^39 routes from left[0] to the last
    // rung, but only 156 links. Trying every route would never end in practical time.
    for (int i = 0; i + 1 < 40; ++i)
    {
        left[i]->AttachedSegments.push_back({left[i + 1], ELevel::Higher, -1});
        left[i]->AttachedSegments.push_back({right[i + 1], ELevel::Higher, -1});
        right[i]->AttachedSegments.push_back({left[i + 1], ELevel::Higher, -1});
        right[i]->AttachedSegments.push_back({right[i + 1], ELevel::Higher, -1});
    }
    SlopeSegment* top = graph.AddRect(300, 5000, 5000, 5010, 5010);
    // Nothing links to this target, so the walk has to exhaust the whole ladder before it can
    // answer false.
    EXPECT_FALSE(graph.Manager->ActivateSegmentsFromTo(left[0], top, nullptr));
    // The same start must succeed right after failing for another target, so dead ends found for
    // one target must not count for the next.
    EXPECT_TRUE(graph.Manager->ActivateSegmentsFromTo(left[0], right[39], nullptr));
    EXPECT_TRUE(left[0]->IsActive());
    // Both segments of rung 38 lead to right[39]. A walk that stopped at the first route in link
    // order would pass through left[38] and leave this one inactive.
    EXPECT_TRUE(right[38]->IsActive());
}

TEST_F(SegmentSearchTest, ASlicedSearchWaitsBetweenFramesAndEndsWithTheSameState)
{
    // The rock lies on the course line and is taken out, while the tree stands clear and is kept,
    // so the comparison below covers both outcomes.
    SingleObject* rock = AddProp(3, "rock", {150, 120}, 2.0f);
    SingleObject* tree = AddProp(3, "tree", {180, 180}, 2.0f);
    SetupGroups();
    BuildMainCourse();
    Search(course);
    const std::vector<std::int32_t> steady = ActiveListIds();
    const bool rockSteady = rock->IsInUse();
    const bool treeSteady = tree->IsInUse();

    // The manager is given the clock's address, so the clock must outlive the searches that use
    // it.
    test_support::JumpingClock jumping(30);
    graph.Manager->SetBudgetClock(&jumping);
    auto run = RunTask(host, graph.Manager->FindActiveSegments(course));
    ASSERT_TRUE(run.value.has_value());
    EXPECT_GT(graph.Manager->BudgetWaits(), 0);
    EXPECT_GT(run.frames, 1);
    EXPECT_EQ(ActiveListIds(), steady);
    EXPECT_EQ(rock->IsInUse(), rockSteady);
    EXPECT_EQ(tree->IsInUse(), treeSteady);

    // A blocking free search never waits for a frame.
    const int waits = graph.Manager->BudgetWaits();
    auto blocked = RunTask(host, graph.Manager->FindActiveSegmentsFromSegment(3, true));
    ASSERT_TRUE(blocked.value.has_value());
    EXPECT_EQ(graph.Manager->BudgetWaits(), waits);
    // Zero frames means the search finished inside the call that started it, even with the same
    // jumping clock in place.
    EXPECT_EQ(blocked.frames, 0);
}

TEST_F(SegmentSearchTest, ACourseSearchWhoseRendererGoesWhileItWaitsEndsAsAFailure)
{
    SetupGroups();
    BuildMainCourse();
    test_support::JumpingClock jumping(30);
    graph.Manager->SetBudgetClock(&jumping);
    // Declared before the task starts because the task writes its result through this address when
    // it ends. The value stays empty while the search is waiting.
    std::optional<engine::Result<void>> outcome;
    // Started directly and not through RunTask, which would run the search to its end and leave no
    // moment to destroy the renderer while it waits.
    engine::TaskHandle handle = host.GetScheduler().Start(
        test_support::detail::Capture<engine::Result<void>>(graph.Manager->FindActiveSegments(course), &outcome));
    ASSERT_TRUE(handle.IsRunning()) << "the sliced search waits for the next frame";
    engine::DestroyImmediate(course->GetGameObject());
    // The fixture's pointer would otherwise refer to a destroyed component.
    course = nullptr;
    // The frame limit turns a search that never ends into a failed assertion below instead of a
    // test that hangs.
    for (int frame = 0; frame < 100 && handle.IsRunning(); ++frame)
    {
        host.Step(1.0 / 60.0);
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(outcome->Error(), "course renderer destroyed during the course search");
}

} // namespace
} // namespace korveld
