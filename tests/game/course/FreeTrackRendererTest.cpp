/*
 * Builds a free-course renderer in a headless host on fake terrain and reads back its start pose,
 * samples, flag pairs and segment visibility calls. The fixture places one start anchor and hands
 * the renderer a pointer to a definition that the tests keep editing. A build has to run to its
 * end before a test reads the renderer, since the samples and the segment manager reach it that
 * way.
 */
#include "game/course/FreeTrackRenderer.h"

#include "engine/math/Quaternion.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/StartPosition.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

class FreeTrackRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = &host.GetScenes().CreateScene("free");
        renderer = scene->CreateGameObject("renderer")->AddComponent<FreeTrackRenderer>();
        renderer->TerrainLayer = ground.LayerMask();
        engine::GameObject* anchorObject = scene->CreateGameObject("start");
        anchorObject->GetTransform()->SetPosition({100, 50, 200});
        // A 90° turn about y carries the forward axis from +z to +x, so a direction taken from the
        // anchor can be told from the default forward.
        anchorObject->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));
        anchor = anchorObject->AddComponent<StartPosition>();
        anchor->Id = 7;
        terrain.Starts = {anchor};
        terrain.StartIds = {7};
    }

    engine::Result<void> Build(ISegmentManager* segments)
    {
        auto run = test_support::RunTask(host, renderer->Initialize(&definition, nullptr, &terrain, segments));
        // A pass that does not end leaves no value; turning that into a failed result makes the
        // caller's ASSERT stop the test there.
        return run.value.value_or(engine::Result<void>::Fail("pass did not end"));
    }

    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    test_support::FakeTerrainManager terrain;
    engine::Scene* scene = nullptr;
    FreeTrackRenderer* renderer = nullptr;
    StartPosition* anchor = nullptr;
    TrackDefinition definition;
};

TEST_F(FreeTrackRendererTest, StartsAtTheStartAnchor)
{
    definition.StartAnchorId = 7;
    ASSERT_TRUE(Build(nullptr));
    Vector3 position;
    Vector3 direction;
    renderer->GetStartPosition(position, direction);
    EXPECT_EQ(position, Vector3(100, 50, 200));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f) << "the anchor's forward (turned to +x)";

    // No rebuild follows this change, so the id is looked up during the call; 8 matches no anchor
    // and gives the origin and the default forward.
    definition.StartAnchorId = 8;
    renderer->GetStartPosition(position, direction);
    EXPECT_EQ(position, Vector3::Zero());
    EXPECT_EQ(direction, Vector3::Forward());
}

TEST_F(FreeTrackRendererTest, HasNoGatesAndNoRaceLine)
{
    definition.AddControlPoint({0, 0, 0}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 10, 0);
    definition.AddControlPoint({0, 0, 30}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 10, 0);
    ASSERT_TRUE(Build(nullptr));
    ASSERT_NE(renderer->GetFlagPairs(), nullptr);
    EXPECT_TRUE(renderer->GetFlagPairs()->empty());
    EXPECT_EQ(renderer->GetFlagPair(0), nullptr);
    EXPECT_TRUE(renderer->IsValid());
    EXPECT_TRUE(renderer->SelfIntersections().empty());
    ASSERT_EQ(renderer->SamplePoints().size(), 16u) << "the base samples the control points";
    for (const auto& s : renderer->SamplePoints())
    {
        EXPECT_EQ(s.Normal, Vector3::Zero());
        EXPECT_EQ(s.RaceLineDist, 0.0f);
    }
    EXPECT_TRUE(renderer->TrackSegments().empty());
}

TEST_F(FreeTrackRendererTest, VisibilityDrivesOnlyTheSlopeSegments)
{
    ASSERT_TRUE(Build(nullptr));
    renderer->UpdateVisibility({1, 2, 3}, {0, 0, 1}); // nothing to drive, nothing fails

    test_support::FakeSegmentManager segments;
    // The same renderer is built a second time, now with a manager. Finding one call in the list
    // shows that the build itself asks for no level of detail.
    ASSERT_TRUE(Build(&segments));
    renderer->UpdateVisibility({1, 2, 3}, {0, 0, 1});
    ASSERT_EQ(segments.LodCalls.size(), 1u);
    EXPECT_EQ(segments.LodCalls[0], Vector3(1, 2, 3));
}

} // namespace
} // namespace korveld
