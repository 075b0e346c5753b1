/*
 * Checks who advances a skier's physics and how collisions reach it. Initialised without a race,
 * the physics ticks itself on the engine's fixed step; given a race context, it ignores the host's
 * frames and waits for its driver. The trigger test builds a collision by hand and calls the
 * trigger directly: first with no physics set, then with one, then after that one is destroyed.
 */
#include "game/physics/SkierPhysicsBase.h"

#include "engine/null/HeadlessHost.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "game/physics/CollisionTrigger.h"
#include "tests/support/race/ScriptedSkier.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

/// Counts the collisions it receives.
class CountingSkier : public test::ScriptedSkierPhysics
{
public:
    void OnCollision(const engine::Collision& /*collision*/) override { ++Collisions; }
    int Collisions = 0;
};

/// Stands in for a race driver that binds the physics.
class StillRace : public ISkierRaceContext
{
public:
    const SkierWorld& World() const override { return SkierWorld::Unbound(); }
    std::uint32_t Frame() const override { return 0; }
    bool RaceStarted() const override { return false; }
    bool Paused() const override { return false; }
    bool PlayersLoaded() const override { return true; }
    SkierPhysicsBase* FocusedPhysics() const override { return nullptr; }
    bool HasPlayerWon(const SkierPhysicsBase*) const override { return false; }
};

TEST(SkierPhysicsBase, UnboundPhysicsTicksItselfOnTheFixedStepAndCountsItsFrame)
{
    engine::HeadlessHost host;
    engine::GameObject* object = host.GetScenes().CreateScene("bench").CreateGameObject("skier");
    test::ScriptedSkierPhysics* physics = test::MakeSkierTemplate(*object, 5);
    physics->Init(nullptr, nullptr, nullptr);
    physics->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Racing);
    host.StepFrames(4, 0.02); // one fixed step per frame
    EXPECT_EQ(physics->TestFrame(), 4u);
    EXPECT_EQ(physics->Ticks, 4);

    // The second Init leaves the counters alone, so 4 after three more frames means that none of
    // those frames ticked the physics; a self-ticking one would show 7.
    StillRace race;
    physics->Init(&race, nullptr, nullptr);
    host.StepFrames(3, 0.02);
    EXPECT_EQ(physics->TestFrame(), 4u) << "bound physics is ticked by its racer";
    EXPECT_EQ(physics->Ticks, 4);
}

TEST(CollisionTrigger, PassesBeginningCollisionsToItsPhysics)
{
    engine::HeadlessHost host;
    engine::Scene& scene = host.GetScenes().CreateScene("skier");
    engine::GameObject* body = scene.CreateGameObject("body");
    CountingSkier* physics = body->AddComponent<CountingSkier>();
    CollisionTrigger* trigger = body->CreateChild("collider")->AddComponent<CollisionTrigger>();

    const engine::Collision collision;
    trigger->OnCollisionEnter(collision);
    EXPECT_EQ(physics->Collisions, 0) << "no physics set: ignored";
    trigger->SkierPhysics = physics;
    trigger->OnCollisionEnter(collision);
    trigger->OnCollisionStay(collision);
    EXPECT_EQ(physics->Collisions, 1) << "only beginnings are passed on";

    engine::DestroyImmediate(physics);
    // The test leaves the trigger's SkierPhysics as it was, so the trigger itself has to notice
    // that the component is gone. Nothing is left to count; getting past this call is the check.
    trigger->OnCollisionEnter(collision);
    SUCCEED() << "a destroyed physics is not called";
}

} // namespace
} // namespace korveld
