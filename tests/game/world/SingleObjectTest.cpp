/*
 * Checks the state of a single slope object (in use, visible, recorded position) and how it is
 * hit, placed on the ground and switched by a group. The in-use state gates visibility unless the
 * caller forces it, and hiding works through the active flag of the game object. Hit tests read
 * the live transform, whereas Position2d gives the position recorded earlier. A fake ground
 * supplies height, normal and holes, and the group test shows how far a group's own state reaches
 * into its members.
 */
#include "game/world/SingleObject.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/world/SlopeObjectGroup.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

class SingleObjectTest : public ::testing::Test
{
protected:
    // Places the object before adding the component, so whatever SingleObject reads on being
    // attached already sees `at`.
    SingleObject* Make(const Vector3& at)
    {
        engine::GameObject* object = scene.CreateGameObject("prop");
        object->GetTransform()->SetPosition(at);
        return object->AddComponent<SingleObject>();
    }

    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    // Members are initialised in the order they are declared, so this must stay below `host`,
    // which it calls.
    engine::Scene& scene = host.GetScenes().CreateScene("slope");
};

TEST_F(SingleObjectTest, IntersectionNeedsTheFlagAndARadiusAndCountsTheRimAsTouching)
{
    struct Case
    {
        bool flag;
        float radius;
        Vector2 point;
        bool intersectable;
        bool hits;
    };
    // The object stands at (10, 5, 20), which is (10, 20) in the plane; its height plays no part.
    // The extra point (100, 100) is far off, so a hit has to come from the second point in the
    // list.
    const std::vector<Case> cases = {
        {true, 2.0f, {12, 20}, true, true},                                            // exactly Radius away
        {true, 2.0f, {12.01f, 20}, true, false}, {true, 0.0f, {10, 20}, false, false}, // flag without radius
        {false, 2.0f, {10, 20}, false, false},   {true, -1.0f, {10, 20}, false, false},
    };
    for (const Case& c : cases)
    {
        SingleObject* o = Make({10, 5, 20});
        o->Intersectable = c.flag;
        o->Radius = c.radius;
        EXPECT_EQ(o->IsIntersectable(), c.intersectable);
        EXPECT_EQ(o->IntersectsWithAnyPoint({{100, 100}, c.point}), c.hits) << c.point.x;
    }
}

TEST_F(SingleObjectTest, IntersectionUsesTheCurrentPositionAndPosition2dTheRecordedOne)
{
    SingleObject* o = Make({0, 0, 0});
    o->Intersectable = true;
    o->Radius = 1.0f;
    o->SetInUse(true);
    // Moved after the position was recorded: Position2d stays at (0, 0), while (50, 50.5) is only
    // 0.5 from the new place and hits.
    o->GetTransform()->SetPosition({50, 0, 50});
    EXPECT_EQ(o->Position2d(), Vector2(0, 0));
    EXPECT_TRUE(o->IntersectsWithAnyPoint({{50, 50.5f}}));
    EXPECT_FALSE(o->IntersectsWithAnyPoint({{0, 0}}));
}

TEST_F(SingleObjectTest, VisibilityFollowsUseUnlessForced)
{
    SingleObject* o = Make({0, 0, 0});
    engine::GameObject* object = o->GetGameObject();
    o->SetVisible(true, false);
    EXPECT_FALSE(o->IsVisible()) << "out of use: nothing changes";
    EXPECT_TRUE(object->IsActiveSelf());
    o->SetVisible(true, true);
    EXPECT_TRUE(o->IsVisible());

    o->SetInUse(false);
    EXPECT_FALSE(object->IsActiveSelf());
    // Activated by hand behind the component's back, so that the forced hide has something to
    // switch off.
    object->SetActive(true);
    o->SetVisible(false, true);
    EXPECT_FALSE(object->IsActiveSelf()) << "a forced hide deactivates again";

    o->SetInUse(true);
    o->UpdateLod({0, 0}, nullptr, nullptr);
    EXPECT_TRUE(o->IsVisible());
    EXPECT_TRUE(object->IsActiveSelf());
}

TEST_F(SingleObjectTest, ReprojectPlacesOnTheGroundAndAlignsOnlyWhenAsked)
{
    // The height at z = 100 is 10, and the offset of 1.5 makes 11.5; the starting height of 500 is
    // discarded. The normal fits this slope, which rises 0.1 per metre in z.
    ground.Height = [](float, float z) { return 0.1f * z; };
    const Vector3 tilted = Vector3(0, 1, -0.1f).Normalized();
    ground.Normal = [tilted](float, float) { return tilted; };
    SingleObject* o = Make({10, 500, 100});
    o->HeightOffset = 1.5f;
    o->Recreate();
    EXPECT_EQ(o->GetTransform()->GetPosition(), Vector3(10, 11.5f, 100));
    EXPECT_EQ(o->Position2d(), Vector2(10, 100));
    EXPECT_EQ(o->GetTransform()->Up(), Vector3::Up()) << "no turning without AlignToGround";

    o->AlignToGround = true;
    o->Reposition({10, 11, 100}, tilted);
    EXPECT_LT((o->GetTransform()->Up() - tilted).Magnitude(), 1e-5f);
    EXPECT_NEAR(Vector3::Dot(o->GetTransform()->Forward(), tilted), 0.0f, 1e-5f);

    // The hole covers (10, 100), so the lookup finds no ground and the height of 3 must survive.
    ground.Holes.push_back({0, 0, 20, 200});
    o->GetTransform()->SetPosition({10, 3, 100});
    o->Reproject();
    EXPECT_EQ(o->GetTransform()->GetPosition(), Vector3(10, 3, 100)) << "no ground: stays";
}

TEST_F(SingleObjectTest, AGroupSwitchesItsMembersThroughItsOwnState)
{
    auto* group = scene.CreateGameObject("group")->AddComponent<SlopeObjectGroup>();
    group->Points = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};
    group->CalculateBounds();
    SingleObject* inUse = Make({1, 0, 1});
    SingleObject* outOfUse = Make({2, 0, 2});
    // The null entry checks that the group skips empty slots in each of the calls below.
    group->ManagedObjects = {inUse, outOfUse, nullptr};
    inUse->SetInUse(true);
    EXPECT_TRUE(group->IsIntersectable());
    EXPECT_FALSE(group->IntersectsWithAnyPoint({{10, 5}}));
    EXPECT_EQ(group->Position2d(), Vector2(10, 5));

    group->SetVisible(true, false);
    EXPECT_FALSE(inUse->IsVisible()) << "the group itself is out of use";
    group->SetInUse(true);
    EXPECT_FALSE(outOfUse->IsInUse()) << "members keep their own state";
    group->SetVisible(true, false);
    EXPECT_TRUE(group->IsVisible());
    EXPECT_TRUE(inUse->IsVisible());
    EXPECT_FALSE(outOfUse->IsVisible());

    // Unlike taking the group into use, which left the unused member alone, taking it out of use
    // carries over to the members.
    group->SetInUse(false);
    EXPECT_FALSE(inUse->IsInUse());
    EXPECT_FALSE(inUse->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(group->IsVisible());
}

} // namespace
} // namespace korveld
