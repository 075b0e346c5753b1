/*
 * Takes one CameraTower through its pivot lookup, then out of use and back in, calling UpdateLod
 * in both states.
 */
#include "game/world/CameraTower.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

TEST(CameraTowerTest, PivotAndSlopeObjectSwitching)
{
    engine::HeadlessHost host;
    engine::GameObject* object = host.GetScenes().CreateScene("towers").CreateGameObject("tower");
    object->GetTransform()->SetPosition({30, 0, 40});
    auto* tower = object->AddComponent<CameraTower>();
    EXPECT_EQ(tower->CamPivot(), Vector3(30, 0, 40)) << "own position without a pivot";
    engine::GameObject* pivot = object->CreateChild("pivot");
    // The offset is local to the tower, so the pivot's world position is (30, 0 + 12, 40).
    pivot->GetTransform()->SetLocalPosition({0, 12, 0});
    tower->CamPivotTransform = pivot->GetTransform();
    EXPECT_EQ(tower->CamPivot(), Vector3(30, 12, 40));

    tower->SetInUse(false);
    EXPECT_FALSE(object->IsActiveSelf());
    EXPECT_FALSE(tower->IsVisible());
    // The flat position is made of world x and z, so z = 40 ends up in the y of the Vector2.
    EXPECT_EQ(tower->Position2d(), Vector2(30, 40));
    tower->UpdateLod({0, 0}, nullptr, nullptr);
    EXPECT_FALSE(tower->IsVisible()) << "out of use stays hidden";

    tower->SetInUse(true);
    // The same call that left the tower hidden now shows it; only SetInUse has changed in between.
    tower->UpdateLod({0, 0}, nullptr, nullptr);
    EXPECT_TRUE(tower->IsVisible());
    EXPECT_TRUE(object->IsActiveSelf());
}

} // namespace
} // namespace korveld
