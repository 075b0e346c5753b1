/*
 * Builds the world of area 0 from the content sources and checks which segments, objects, start
 * and finish areas and camera towers a course brings into use. The fixture puts the world into a
 * scene of a headless host and sets up the segment manager. A test then lays a sample course or
 * starts a free ride, runs the search to its end, and reads the result from the manager and the
 * scene objects. The last test works without the fixture: it writes the world to a scene file,
 * reads it into a second scene and checks that the references point into that one.
 */
#include "apps/contentbuilder/WorldContent.h"

#include "apps/contentbuilder/CourseContent.h"
#include "apps/contentbuilder/VegetationContent.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/ConfigData.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/world/CameraTower.h"
#include "game/world/SingleObject.h"
#include "game/world/TreePolyArea.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/SnowEdgePlacement.h"
#include "game/world/area/TerrainManager.h"
#include "game/world/area/WorldComponents.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/WorldFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using content::AreaTerrainSettings;
using engine::Vector2;

/// Area 0's world as the content build makes it, in a loaded scene over its terrain height function.
class AreaZeroWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Height is worked out from the settings at each call, through the same function that the
        // builder's terrain uses.
        ground.Height = [this](float x, float z) { return content::AreaHeight(settings, x, z); };
        // Starts with nothing but the id; the world description is added from the source folder.
        // The assert below catches a folder that had none for this id.
        const nlohmann::json area = content::WithWorld({{"id", 0}}, std::string(KORVELD_SOURCE_DIR) + "/content/world");
        ASSERT_TRUE(area.contains("world"));
        auto built = content::AddWorldContent(area, settings, scene);
        ASSERT_TRUE(built) << built.Error();
        manager = scene.FindFirst<SegmentManager>();
        groups = scene.FindFirst<SegmentGroupManager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(groups, nullptr);
        // The manager is set up once its groups exist and before a test starts a search.
        manager->Setup(groups, nullptr, &config);
        course = scene.CreateGameObject("course")->AddComponent<test_support::SampledCourse>();
    }

    // Ids in the order of the manager's segment list. The tests compare with ascending lists, so
    // they also rely on the segments being listed by id.
    std::vector<std::int32_t> ActiveIds() const
    {
        std::vector<std::int32_t> ids;
        for (const SlopeSegment* s : manager->Segments)
        {
            if (s->IsActive())
            {
                ids.push_back(s->Id);
            }
        }
        return ids;
    }

    // Gives the first component of type T whose object has this name, or null, in whatever loaded
    // scene it is.
    template <class T> T* Named(const std::string& name)
    {
        for (T* c : host.GetScenes().FindAll<T>(true))
        {
            if (c->GetName() == name)
            {
                return c;
            }
        }
        return nullptr;
    }

    /// Lays the sample course `name` (control points joined by straight 2 m samples) and runs the course search.
    void RunCourse(const std::string& name)
    {
        for (const content::SampleCourse& sample : content::GenerateSampleCourses(settings))
        {
            if (sample.name != name)
            {
                continue;
            }
            auto track = TrackDefinition::FromText(sample.text);
            ASSERT_TRUE(track);
            std::vector<Vector2> points;
            // The width of the last control point wins, since one width is used for the whole
            // course. The 10 applies just to a course without points.
            float width = 10.0f;
            for (const auto& cp : track.Value().ControlPoints())
            {
                points.push_back(cp->Position2d());
                width = cp->Width;
            }
            course->Build(points, 2.0f, width);
            auto run = test_support::RunTask(host, manager->FindActiveSegments(course));
            // Two conditions: the task has to finish with a value, and that value has to be true.
            ASSERT_TRUE(run.value.has_value() && *run.value);
            // Leaves after the matching course, so the failure below is reached for an unknown
            // name alone. Like the asserts here it ends this helper, not the calling test.
            return;
        }
        FAIL() << "no sample course " << name;
    }

    // Must stay above scene, which is a reference to a scene that this host creates.
    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    AreaTerrainSettings settings;
    engine::Scene& scene = host.GetScenes().CreateScene("Test_core");
    ConfigData config;
    SegmentManager* manager = nullptr;
    SegmentGroupManager* groups = nullptr;
    test_support::SampledCourse* course = nullptr;
    engine::LogCapture quiet;
};

TEST_F(AreaZeroWorldTest, SevenSegmentsWithTheirLinksGroupsAndTowers)
{
    ASSERT_EQ(manager->Segments.size(), 7u);
    EXPECT_TRUE(manager->GetSegment(4)->Disabled);
    EXPECT_TRUE(manager->GetSegment(6)->AttachedSegments.empty()) << "the bowl touches the others at a corner only";
    const SlopeSegment* left = manager->GetSegment(1);
    // Edge 2 of segment 1 is the border it shares with segment 2.
    const auto* toRight = left->GetAttachedSegmentForEdge(2);
    ASSERT_NE(toRight, nullptr);
    EXPECT_EQ(toRight->Segment->Id, 2);
    EXPECT_EQ(toRight->Level, SlopeSegment::ELevel::Equal);
    EXPECT_EQ(manager->GetSegment(0)->AttachedSegments.size(), 2u);
    for (const SegmentObjectGroup* group : groups->SegmentObjectGroups)
    {
        // Asserted for each group, because the next check takes the first tower without looking
        // again.
        ASSERT_EQ(group->CameraTowers().size(), 1u) << group->GetName();
        // Every tower's view zooms in on a racer far from it.
        EXPECT_GT(group->CameraTowers()[0]->ZoomMax, 1.0f) << group->GetName();
    }
    EXPECT_NE(groups->GetStartAreaByStartId(3), nullptr);
    EXPECT_EQ(manager->GetSegmentId({1000, 2450}, -1), 0);
    EXPECT_EQ(manager->GetSegmentId({1650, 500}, -1), 6);
}

TEST_F(AreaZeroWorldTest, EachSampleCourseActivatesExactlyTheSegmentsItCrosses)
{
    // The map runs by name: downhill, slalom, super-G. The slalom expects {6} right after the
    // downhill's {0, 1, 2, 3, 5}, so a new search must also switch off what the last one used. The
    // disabled segment 4 is in none of the lists.
    const std::map<std::string, std::vector<std::int32_t>> expected = {
        {"Sample Downhill", {0, 1, 2, 3, 5}},
        {"Sample Super-G", {1, 3, 5}},
        {"Sample Slalom", {6}},
    };
    for (const auto& [name, ids] : expected)
    {
        RunCourse(name);
        EXPECT_EQ(ActiveIds(), ids) << name;
    }
}

TEST_F(AreaZeroWorldTest, TheDownhillClearsTheRockOnItsLineAndKeepsTheTreeBeside)
{
    auto* rock = Named<SingleObject>("Rock on the downhill line");
    auto* tree = Named<SingleObject>("Tree beside the courses");
    // The fence belongs to the border between segments 1 and 2 and stands when 1 is used and 2 is
    // not. The downhill uses both, so it goes; the super-G uses 1, 3 and 5, so it comes back.
    auto* fence = Named<SingleObject>("fence_seg_2");
    ASSERT_TRUE(rock && tree && fence);
    RunCourse("Sample Downhill");
    EXPECT_FALSE(rock->IsInUse());
    EXPECT_TRUE(tree->IsInUse());
    EXPECT_FALSE(fence->IsInUse()) << "both upper segments are used";
    ASSERT_NE(manager->GetFinishArea(), nullptr);
    EXPECT_EQ(manager->GetFinishArea()->Id, 1);

    // Searched in the same world, so this also shows that objects cleared for one course return
    // for the next.
    RunCourse("Sample Super-G");
    EXPECT_TRUE(rock->IsInUse()) << "the super-G runs further left";
    EXPECT_TRUE(tree->IsInUse());
    EXPECT_TRUE(fence->IsInUse()) << "the fence closes the unused upper-right segment";
}

TEST_F(AreaZeroWorldTest, TheFinishTowerSeesTheDownhillsFinishOverTheForest)
{
    // A finished racer is shown from the finish area's tower: no tree may stand on its line of sight to the
    // finish line, and the tower zooms in on a racer that far away.
    const nlohmann::json area = content::WithWorld({{"id", 0}}, std::string(KORVELD_SOURCE_DIR) + "/content/world");
    // Trees are not part of the fixture's world, so the vegetation is added here from a second
    // reading of the area.
    ASSERT_TRUE(content::AddVegetation(area["world"], scene));
    RunCourse("Sample Downhill");
    Vector2 finish;
    for (const content::SampleCourse& sample : content::GenerateSampleCourses(settings))
    {
        if (sample.name == "Sample Downhill")
        {
            auto track = TrackDefinition::FromText(sample.text);
            ASSERT_TRUE(track);
            // The course ends at its last control point, which serves as the finish line.
            finish = track.Value().ControlPoints().back()->Position2d();
        }
    }
    CameraTower* tower = manager->GetCameraTower(finish, -1);
    ASSERT_NE(tower, nullptr);
    const engine::Vector3 pivot = tower->CamPivot();
    // Heights are left out: the check is made in plan, with x and z as the two coordinates.
    const Vector2 from(pivot.x, pivot.z);
    const Vector2 line = finish - from;
    EXPECT_GT(tower->ZoomMax, 1.0f);

    // Plan distance within which a tree's crown hides the racer.
    constexpr float CROWN_RADIUS = 4.0f;
    std::size_t trees = 0;
    for (const TreePolyArea* forest : host.GetScenes().FindAll<TreePolyArea>(true))
    {
        // The trees of a forest are spread over a centre part and a list of others, so both have
        // to be gathered.
        std::vector<const TreePolyArea::PolySegment*> parts = {&forest->CenterSegment};
        for (const TreePolyArea::PolySegment& part : forest->PolySegments)
            parts.push_back(&part);
        for (const TreePolyArea::PolySegment* part : parts)
        {
            for (const TreePolyArea::TreeInstanceData& tree : part->TreeInstances)
            {
                ++trees;
                const Vector2 at(tree.Position.x, tree.Position.z);
                // Finds the nearest point on the line from tower (0) to finish (1). With the tower
                // at (0, 0) and the finish at (100, 0), a tree at (50, 3) gives t = 0.5 and a
                // distance of 3, too close. One at (130, 0) is held at t = 1 and is 30 away.
                // Without the clamp that tree behind the finish would count as standing on the
                // line.
                const float t = std::clamp(Vector2::Dot(at - from, line) / line.SqrMagnitude(), 0.0f, 1.0f);
                EXPECT_GT((from + line * t - at).Magnitude(), CROWN_RADIUS)
                    << forest->GetName() << " has a tree at " << at.x << ", " << at.y;
            }
        }
    }
    // Without trees the loops above would pass having checked nothing.
    EXPECT_GT(trees, 1000u);
}

TEST_F(AreaZeroWorldTest, FreeRideSpreadsDownhillWithItsSnowEdge)
{
    auto run =
        test_support::RunTask(host, manager->FindActiveSegmentsFromStart(content::AreaAnchors::START_FREERIDE, true));
    ASSERT_TRUE(run.value.has_value());
    // From the upper right: across the Equal link to the upper left and down; never up to the plateau, into the
    // disabled gully or the bowl.
    EXPECT_EQ(ActiveIds(), (std::vector<std::int32_t>{1, 2, 3, 5}));
    auto* edge = Named<SnowEdgePlacement>("Free-ride snow edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->IsInUse());
    ASSERT_NE(edge->GeneratedMesh(), nullptr);
    // The edge must also be listed by the group of segment 2, the upper right one, and not merely
    // be flagged as in use.
    const std::vector<ISlopeObject*> inUse = manager->GetSegmentObjectGroup(2)->GetSlopeObjectsInUse();
    EXPECT_NE(std::find(inUse.begin(), inUse.end(), edge), inUse.end());
    // The start area reported need not be the one from which the search began.
    EXPECT_EQ(manager->GetStartArea()->Id, content::AreaAnchors::START_SUPERG)
        << "the first in-use start area of the active segments";
}

TEST(AreaZeroWorldFile, SegmentsGroupsAndTheirReferencesSurviveTheSceneFile)
{
    // This test has no fixture, so it registers the component types itself; reading the file has
    // to create them by type.
    engine::RegisterEngineComponents();
    RegisterWorldComponents();
    AreaTerrainSettings settings;
    engine::Scene built("Test_core");
    const nlohmann::json area = content::WithWorld({{"id", 0}}, std::string(KORVELD_SOURCE_DIR) + "/content/world");
    ASSERT_TRUE(content::AddWorldContent(area, settings, built));
    const std::vector<engine::GameObject*> roots = built.GetRootGameObjects();
    // The roots come as pointers to mutable objects and are copied into a vector of const
    // pointers, since one vector type does not convert to the other.
    const nlohmann::json file = engine::SceneFile::Write(
        "Test_core", std::vector<const engine::GameObject*>(roots.begin(), roots.end()), nullptr);
    // A second scene while the first still exists, so a link that wrongly led back to the built
    // world can be told apart below.
    engine::Scene read("Test_core");
    auto loaded = engine::SceneFile::Read(file, read, nullptr);
    ASSERT_TRUE(loaded) << loaded.Error();

    const SegmentManager* manager = read.FindFirst<SegmentManager>(true);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->Segments.size(), 7u);
    const SlopeSegment* upperLeft = manager->Segments[1];
    ASSERT_NE(upperLeft, nullptr);
    EXPECT_EQ(upperLeft->Description, "Upper left");
    ASSERT_EQ(upperLeft->AttachedSegments.size(), 4u);
    for (const auto& link : upperLeft->AttachedSegments)
    {
        ASSERT_NE(link.Segment, nullptr);
        EXPECT_EQ(link.Segment->GetGameObject()->GetScene(), &read) << "links point into the read scene";
        // The stored edge number has to agree with the one worked out afresh from the two
        // segments.
        EXPECT_EQ(link.EdgeIdx, upperLeft->GetSharedEdgeIdx(*link.Segment));
    }
    EXPECT_TRUE(manager->Segments[4]->Disabled);

    std::vector<SegmentObjectGroup*> groups;
    read.FindAll(groups, true);
    ASSERT_EQ(groups.size(), 7u);
    // The groups are taken by their place in the found list, so the id is confirmed before the
    // rest is read.
    const SegmentObjectGroup* left = groups[1];
    EXPECT_EQ(left->SegmentId, 1);
    ASSERT_EQ(left->AttachedSegments.size(), 2u);
    EXPECT_EQ(left->AttachedSegments[0].SegmentId, 2);
    // The link from segment 1 to segment 2 carries the fence that stands when segment 2 is not in
    // use.
    ASSERT_EQ(left->AttachedSegments[0].UsedWhenInactive.size(), 1u);
    ASSERT_NE(left->AttachedSegments[0].UsedWhenInactive[0], nullptr);
    EXPECT_EQ(left->AttachedSegments[0].UsedWhenInactive[0]->GetName(), "fence_seg_2");
    for (const engine::GameObject* object : left->UsedWhenActive)
    {
        ASSERT_NE(object, nullptr);
    }
    // The first object of the fourth group is the rock. Its radius and flag show that plain values
    // survive as well as references.
    const auto* rock = groups[3]->UsedWhenActive[0]->GetComponent<SingleObject>();
    ASSERT_NE(rock, nullptr);
    EXPECT_FLOAT_EQ(rock->Radius, 3.0f);
    EXPECT_TRUE(rock->Intersectable);
    EXPECT_NE(read.FindFirst<TerrainManager>(true), nullptr);
}

} // namespace
} // namespace korveld
