/*
 * Checks that start and finish anchors drop, or rise, onto the surface at their own x and z. A
 * fake ground supplies the height, and SetToGround reports whether it found a surface.
 */
#include "game/course/AnchorGround.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

TEST(AnchorGroundTest, AnchorsMoveOntoTheSurfaceBelow)
{
    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    // The height varies with x, so the anchors need different answers: 40 + 2 = 42 for the start
    // and 40 + 5 = 45 for the finish.
    ground.Height = [](float x, float) { return 40.0f + x; };
    engine::Scene& scene = host.GetScenes().CreateScene("anchors");
    auto* start = scene.CreateGameObject("start")->AddComponent<StartPosition>();
    auto* finish = scene.CreateGameObject("finish")->AddComponent<FinishPosition>();
    start->GetTransform()->SetPosition({2, 500, 3});
    finish->GetTransform()->SetPosition({5, -20, 7}); // below the ground: the ray from 10 km above still finds it

    EXPECT_TRUE(start->SetToGround());
    EXPECT_TRUE(finish->SetToGround());
    EXPECT_EQ(start->GetTransform()->GetPosition(), Vector3(2, 42, 3));
    EXPECT_EQ(finish->GetTransform()->GetPosition(), Vector3(5, 45, 7));

    ground.Holes.push_back({0, 0, 10, 10});
    // Lifted back to 500 because the first call left it at 42; the hole covers x = 2, z = 3.
    start->GetTransform()->SetPosition({2, 500, 3});
    EXPECT_FALSE(start->SetToGround());
    EXPECT_EQ(start->GetTransform()->GetPosition(), Vector3(2, 500, 3)) << "no surface: the anchor stays";
    EXPECT_TRUE(start->Downhill && start->SuperG && start->Slalom) << "every discipline by default";
}

} // namespace
} // namespace korveld
