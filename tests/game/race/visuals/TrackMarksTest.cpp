// The two tracks of a skier: made only with the setting on and a terrain, started, prolonged and stopped by the
// feet's ground contact, their opacity by ground and edge, and removed again.

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/race/visuals/TrackMarks.h"
#include "game/race/visuals/TrailRibbon.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/race/PresentationFakes.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Quaternion;
using engine::Vector3;

class TrackMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.GetScenes().CreateGameObject("terrain")->AddComponent<TerrainManager>();
        engine::GameObject* skier = host.GetScenes().CreateGameObject("skier");
        physics = skier->AddComponent<test::PresentationPhysics>();
        balancer = skier->AddComponent<test::PresentationBalancer>();
        physics->Balancer = balancer;
        marks = skier->AddComponent<TrackMarks>();
        marks->SetEnabled(false); // the test runs the late update itself
        marks->EnabledOverride = &enabled;
        physics->MoveVelocity = Vector3(0.0f, 0.0f, 20.0f);
    }

    /// Both feet at `z` along the slope, on the ground or not.
    void Feet(float z, bool onGround, float groundProperty = 0.0f)
    {
        balancer->Left.Set(Vector3(-0.15f, 0.0f, z), Quaternion::Identity(), Vector3(-0.15f, 0.0f, z));
        balancer->Right.Set(Vector3(0.15f, 0.0f, z), Quaternion::Identity(), Vector3(0.15f, 0.0f, z));
        balancer->Left.SetGround(onGround, groundProperty, Vector3::Up());
        balancer->Right.SetGround(onGround, groundProperty, Vector3::Up());
    }

    engine::HeadlessHost host;
    bool enabled = true;
    test::PresentationPhysics* physics = nullptr;
    test::PresentationBalancer* balancer = nullptr;
    TrackMarks* marks = nullptr;
};

TEST_F(TrackMarksTest, RibbonsExistOnlyWithTheSettingAndATerrain)
{
    marks->Init();
    ASSERT_NE(marks->LeftRibbon(), nullptr);
    ASSERT_NE(marks->RightRibbon(), nullptr);
    EXPECT_EQ(marks->LeftRibbon()->GetGameObject()->GetName(), "Ribbon");
    marks->Release();
    EXPECT_EQ(marks->LeftRibbon(), nullptr);

    enabled = false;
    marks->Init();
    EXPECT_EQ(marks->LeftRibbon(), nullptr);
    EXPECT_EQ(marks->RightRibbon(), nullptr);
    marks->UpdateMarks(); // nothing to extend, nothing breaks
}

TEST_F(TrackMarksTest, TheFeetStartProlongAndStopTheTracks)
{
    marks->Init();
    Feet(0.0f, true, 0.5f);
    marks->UpdateMarks();
    TrailRibbon& right = *marks->RightRibbon();
    EXPECT_TRUE(right.IsStarted());
    for (float z = 1.5f; z < 8.0f; z += 1.5f)
    {
        Feet(-z, true, 0.5f);
        marks->UpdateMarks();
    }
    // Running straight along the ski: the edge it stands on (flat: tilt 0) at Lerp(0.4, 0.9, 0) = 0.4, with the
    // full snow factor at ground property 0.5.
    const int newest = right.CurrentPoint();
    EXPECT_NEAR(right.Colors()[static_cast<std::size_t>(2 * newest)].a, 0.4f, 1e-4f);
    // Lifting off ends the track where the ski left the snow.
    Feet(-9.0f, false);
    marks->UpdateMarks();
    EXPECT_FALSE(right.IsStarted());
    EXPECT_EQ(right.Colors()[static_cast<std::size_t>(2 * right.CurrentPoint())].a, 0.0f);

    // On the hardest ground the strip is drawn at opacity 0.
    marks->Init();
    TrailRibbon& fresh = *marks->RightRibbon();
    for (float z : {0.0f, -1.5f, -3.0f})
    {
        Feet(z, true, 1.0f);
        marks->UpdateMarks();
    }
    EXPECT_EQ(fresh.Colors()[static_cast<std::size_t>(2 * fresh.CurrentPoint())].a, 0.0f);
}

TEST_F(TrackMarksTest, SlidingSidewaysMovesTheTrailingEdgeToTheFront)
{
    marks->Init();
    // Moving to the right (+x) with skis pointing down the slope (-z after the turn below): drift = v·R.
    physics->MoveVelocity = Vector3(20.0f, 0.0f, 0.0f);
    const Quaternion skis = Quaternion::Identity();
    for (float x : {0.0f, 1.5f, 3.0f})
    {
        balancer->Right.Set(Vector3(x, 0.0f, 0.0f), skis, Vector3(x, 0.0f, 0.0f));
        balancer->Left.Set(Vector3(x - 0.3f, 0.0f, 0.0f), skis, Vector3(x - 0.3f, 0.0f, 0.0f));
        balancer->Right.SetGround(true, 0.0f, Vector3::Up());
        balancer->Left.SetGround(true, 0.0f, Vector3::Up());
        marks->UpdateMarks();
    }
    // Drift 1: the left point moves fully to the left-front corner (forward length ahead of the foot).
    const TrailRibbon& right = *marks->RightRibbon();
    const Vector3 leftPoint = right.Vertices()[static_cast<std::size_t>(2 * right.CurrentPoint())];
    EXPECT_NEAR(leftPoint.z, marks->SkiForwardLength, 1e-4f);
    const Vector3 rightPoint = right.Vertices()[static_cast<std::size_t>(2 * right.CurrentPoint() + 1)];
    EXPECT_NEAR(rightPoint.z, -marks->SkiBackLength, 1e-4f);
}

} // namespace
} // namespace korveld
