/*
 * Checks which components a physics registry lists, and when. The first test gives two frame loops
 * a box at the same position and shows that a world bound to one loop's scenes lists and hits that
 * loop's box alone. The second follows one object through a single registry: it joins as its
 * components are added, drops out while inactive and returns on reactivation, while objects in a
 * separately built scene stay out.
 */
#include "engine/physics/PhysicsRegistry.h"

#include "engine/core/Clock.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

BoxCollider* Box(Scene& scene, const std::string& name, const Vector3& position)
{
    GameObject* object = scene.CreateGameObject(name);
    object->GetTransform()->SetPosition(position);
    return object->AddComponent<BoxCollider>();
}

TEST(PhysicsRegistry, TwoFrameLoopsNeverSeeEachOthersColliders)
{
    ManualClock clock;
    FrameLoop first(clock);
    FrameLoop second(clock);
    // The same place in both: only the world of each loop's own scenes may answer.
    BoxCollider* mine = Box(first.GetScenes().CreateScene("first"), "mine", Vector3(0, 0, 5));
    BoxCollider* theirs = Box(second.GetScenes().CreateScene("second"), "theirs", Vector3(0, 0, 5));

    // The worlds are bound after both boxes exist, so each registry must also list components that
    // were there before the binding.
    PhysicsWorld firstWorld;
    firstWorld.BindScenes(first.GetScenes());
    PhysicsWorld secondWorld;
    secondWorld.BindScenes(second.GetScenes());
    EXPECT_EQ(firstWorld.Registry().Colliders(), std::vector<Collider*>{mine});
    EXPECT_EQ(secondWorld.Registry().Colliders(), std::vector<Collider*>{theirs});

    // Either ray would meet a box at z = 5 and the mask ~0u admits every layer, so only the
    // binding decides which box answers.
    const auto hitFirst = firstWorld.Raycast(Vector3::Zero(), Vector3::Forward(), 100.0f, ~0u);
    const auto hitSecond = secondWorld.Raycast(Vector3::Zero(), Vector3::Forward(), 100.0f, ~0u);
    ASSERT_TRUE(hitFirst && hitSecond);
    EXPECT_EQ(hitFirst->GetCollider(), mine);
    EXPECT_EQ(hitSecond->GetCollider(), theirs);
}

TEST(PhysicsRegistry, ComponentsJoinWhileRunningAndCopiesStartUnlisted)
{
    ManualClock clock;
    FrameLoop loop(clock);
    Scene& scene = loop.GetScenes().CreateScene("scene");
    // The reference is taken before any component exists and kept to the end, so each later count
    // shows that the same registry follows the changes.
    const PhysicsRegistry& registry = PhysicsRegistry::Of(&loop.GetScenes());
    BoxCollider* box = Box(scene, "box", Vector3::Zero());
    Rigidbody* body = box->GetGameObject()->AddComponent<Rigidbody>();
    EXPECT_EQ(registry.Colliders().size(), 1u);
    EXPECT_EQ(registry.Rigidbodies().size(), 1u);
    EXPECT_EQ(registry.RegisteredBodyOf(*box), body);

    // Only growth is checked, not the size of the step, so one change may raise the version by
    // more than one.
    const std::uint64_t version = registry.Version();
    body->SetMass(3.0f);
    EXPECT_GT(registry.Version(), version) << "a structural change of a member re-syncs the world";

    // A template in a scene that is not loaded takes no part, and neither does a copy made from it there.
    Scene templates("templates");
    BoxCollider* loose = Box(templates, "template", Vector3::Zero());
    GameObject* copy = SceneManager::InstantiateComponent(*loose, nullptr, &templates)->GetGameObject();
    EXPECT_EQ(registry.Colliders().size(), 1u);
    EXPECT_EQ(PhysicsRegistry::For(*loose), nullptr);
    EXPECT_EQ(PhysicsRegistry::For(*copy->GetComponent<BoxCollider>()), nullptr);

    // The box and the body sit on the same object, so switching it off must empty both lists.
    box->GetGameObject()->SetActive(false);
    EXPECT_TRUE(registry.Colliders().empty());
    EXPECT_TRUE(registry.Rigidbodies().empty());
    box->GetGameObject()->SetActive(true);
    EXPECT_EQ(registry.Colliders().size(), 1u);
}

} // namespace
} // namespace korveld::engine
