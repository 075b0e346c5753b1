/*
 * Tests the skier physics of code version 1, which moves the skier as an engine rigid body.
 * MakeSkier assembles body, collider, spring-damper mass and physics on one object, and Step
 * drives them in a fixed order that decides which frame an input or keyframe belongs to. The input
 * mapping and the spring mass are also tested on their own, without a skier. The last test records
 * a run and replays it from its encoded stream, expecting the same bits.
 */
#include "game/physics/SkierPhysicsV1.h"

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/physics/AttachedSDM.h"
#include "game/race/input/InputStream.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace korveld
{
namespace
{

using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;

constexpr int SKIER_LAYER = 10;
// Neither the terrain nor the skier layer, so touching it counts as a crash; the number also
// appears in the log text the crash test looks for.
constexpr int OBSTACLE_LAYER = 3;

/// A course whose start is at the origin facing +z and whose ground is the test world's terrain and track layers.
class StartCourse final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(StartCourse)
    StartCourse() = default;
    void UpdateVisibility(const Vector3&, const Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    void GetStartPosition(Vector3& position, Vector3& direction) const override
    {
        position = Start;
        direction = Vector3::Forward();
    }
    Vector3 Start;

private:
    // A copy keeps the base part only; Start goes back to its default and has to be set again.
    StartCourse(const StartCourse& other) : TrackRenderer(other) {}
};

/// A version-1 skier: a 70 kg ball on the skier layer with the spring-damper mass, at the course's start.
SkierPhysicsV1* MakeSkier(test::SkierTestWorld& world, InputStream* stream, float startHeight)
{
    auto* course = world.Scene->CreateGameObject("course")->AddComponent<StartCourse>();
    course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
    course->TrackLayer = test::SKIER_TRACK_LAYER;
    course->Start = Vector3(0.0f, startHeight, 0.0f);
    // The course has to be on the race before SetToStart below, which places the skier at the
    // course's start.
    world.Race.Course = course;
    engine::GameObject* object = world.Scene->CreateGameObject("skier v1");
    object->SetLayer(SKIER_LAYER);
    auto* body = object->AddComponent<engine::Rigidbody>();
    body->SetMass(70.0f);
    object->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
    object->AddComponent<AttachedSDM>()->Mass = 30.0f;
    auto* physics = object->AddComponent<SkierPhysicsV1>();
    physics->PhysicsVersion = 1;
    // Called once the body, collider and spring mass are on the object, and before SetToStart.
    physics->Init(&world.Race, nullptr, stream);
    physics->SetToStart();
    return physics;
}

/// One step as the racer logic drives it: the physics' forces, the driver's frame count, the engine's fixed step
/// (the spring-damper mass), then the physics world's step, which integrates the body and reports its contacts.
void Step(test::SkierTestWorld& world, SkierPhysicsV1& physics, int count = 1)
{
    for (int i = 0; i < count; ++i)
    {
        physics.PhysicsUpdate();
        // Counted after PhysicsUpdate, so the first step of a new world still reads the stream at
        // frame 0.
        ++world.Race.CurrentFrame;
        world.Host.Step(0.02);
        world.Physics().Step(0.02f);
    }
}

TEST(SkierPhysicsV1, DeviceInputMapsTheTiltAndTheArrowKeys)
{
    struct Case
    {
        SkierPhysicsV1::DeviceInput input;
        float x;
        float y;
    };
    using In = SkierPhysicsV1::DeviceInput;
    // The tilt is doubled and then limited: 0.2 gives 0.4, and 0.9 gives 1 where doubling alone
    // would give 1.8. The last two rows both end at -1.6 although their tilts are 0 and -0.3, so
    // that key replaces the tilt and does not add to it, and its value is not held to the limit of
    // 1.
    for (const Case& c :
         {Case{In{0.2f, false, false, false, false}, 0.4f, 0.0f},
          Case{In{0.9f, false, false, false, false}, 1.0f, 0.0f}, Case{In{0.0f, true, false, false, true}, 0.5f, 1.0f},
          Case{In{0.0f, false, true, true, false}, -1.6f, -1.0f},
          Case{In{-0.3f, false, false, true, false}, -1.6f, 0.0f}})
    {
        float x = 0.0f;
        float y = 0.0f;
        SkierPhysicsV1::DeviceAxes(c.input, x, y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

TEST(SkierPhysicsV1, AnswersRacingAlwaysAndTheMissingOperationsFailWithALogLine)
{
    test::SkierTestWorld world;
    world.AddGround(0.0f);
    SkierPhysicsV1* physics = MakeSkier(world, nullptr, 1.0f);
    EXPECT_EQ(physics->GetCodeVersion(), 1);
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Racing) << "even before the race starts";
    // Accepted without effect: the phase stays Racing whatever is set.
    physics->SetSimulationPhase(Phase::Prewarm);
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Racing);
    EXPECT_EQ(physics->GetSkierBalancer(), nullptr);

    // Opened here so that the count below covers just the calls from this point on. Ten
    // unsupported operations follow, each logging one error: six with a checked result, two whose
    // result is thrown away, and two that would move the skier. The GetPosition calls in between
    // add none.
    engine::LogCapture log;
    EXPECT_EQ(physics->GetSkierVisuals(), nullptr);
    EXPECT_EQ(physics->GetPlayerLogic(), nullptr);
    EXPECT_EQ(physics->GetCurrentBalance(), 0.0f);
    EXPECT_EQ(physics->GetCurrentForward(), 0.0f);
    EXPECT_FALSE(physics->IsFocused());
    EXPECT_EQ(physics->GetPositionDrift(), 0.0f);
    (void)physics->GhostVisible();
    (void)physics->GetEyePosition();
    const Vector3 before = physics->GetPosition();
    physics->LerpTowardsPosition(Vector3(10.0f, 0.0f, 10.0f), 1.0f);
    physics->ApplyForce(Vector3(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(physics->GetPosition(), before);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 10u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GetSkierVisuals is not implemented by skier physics code "
                                                      "version 1"));
}

TEST(SkierPhysicsV1, GroundForcesActOnlyOnceAContactIsLessThanFiftyStepsOldAndNotInTheFirstFiftySteps)
{
    test::SkierTestWorld world;
    world.AddGround(0.2f);
    // The start height equals the collider's radius of 0.5, so the ball begins at the ground and
    // does not have to fall first.
    SkierPhysicsV1* physics = MakeSkier(world, nullptr, 0.5f);
    // One step short of the limit. At step 49, 49 - 50 in unsigned arithmetic is a huge number, so
    // no contact counts as recent even though the ball is touching the slope. Thirty more steps
    // bring the counter to 79, where the difference is an ordinary 29 and contacts count.
    Step(world, *physics, 49);
    EXPECT_FALSE(physics->OnGround()) << "the step counter is below 50: the unsigned difference wraps";
    EXPECT_GT(physics->CurrentStep(), 0u);
    Step(world, *physics, 30);
    EXPECT_TRUE(physics->OnGround()) << "resting on the slope, touching it every step";
    EXPECT_GE(physics->GroundProperty(), -1.0f);
    EXPECT_GT(physics->GetSpeedMps(), 0.05f);
    EXPECT_GT(physics->GetPosition().z, 0.0f) << "the body moves down the 20 % slope";
}

TEST(SkierPhysicsV1, AnObstacleCrashesALiveSkierAndOnlyLogsForAReplay)
{
    for (bool replay : {false, true})
    {
        test::SkierTestWorld world;
        world.AddGround(0.0f);
        InputStream stream;
        if (replay)
        {
            // The ghost's stream holds a single keyframe at frame 0 and no input; that is enough
            // for the physics to run as a replay.
            stream.SetSimData(0, Vector3(0.0f, 0.7f, 0.0f), Vector3::Zero(), Vector3::Zero());
            stream.SetMode(InputStream::EMode::Replay);
        }
        SkierPhysicsV1* physics = MakeSkier(world, &stream, 0.5f);
        Step(world, *physics);
        EXPECT_EQ(physics->IsReplay(), replay);

        engine::GameObject* rock = world.Scene->CreateGameObject("rock");
        rock->SetLayer(OBSTACLE_LAYER);
        auto* collider = rock->AddComponent<engine::SphereCollider>();
        // Built by hand and passed straight to the handler. No step runs after the rock is added,
        // so this is the only collision with it that the physics gets.
        engine::Collision collision;
        collision.collider = collider;
        collision.gameObject = rock;
        collision.contacts.push_back(engine::ContactPoint{Vector3::Zero(), Vector3::Up(), 0.0f, nullptr, collider});
        engine::LogCapture log;
        physics->OnCollisionEnter(collision);
        // The log line is the same for both runs; only the crash state tells a live skier from a
        // replay.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "non-terrain collision -> crash, layer = 3"));
        EXPECT_EQ(physics->IsCrashing(), !replay);
        EXPECT_EQ(physics->GroundNormal(), Vector3::Up());
    }
}

TEST(SkierPhysicsV1, ReadsTheStreamAtTheRaceFrameAndTakesKeyframesOnlyOnceTheRaceRuns)
{
    test::SkierTestWorld world;
    world.AddGround(0.0f);
    InputStream stream;
    world.Race.Started = false;
    SkierPhysicsV1* physics = MakeSkier(world, &stream, 0.5f);
    // The two prewarm steps before the start, both at frame 0.
    physics->PhysicsUpdate();
    // Both calls leave the race frame at 0 while the physics' own step count goes to 2. That is
    // where the lead of two checked further down comes from.
    physics->PhysicsUpdate();
    EXPECT_TRUE(stream.Keyframes().empty()) << "no keyframe before the race runs";

    world.Race.Started = true;
    // Written for frame 0, which the next Step works on; the step after it, at frame 1, is the
    // first to steer with it.
    stream.SetInput(0, 1.0f, 1.0f, false);
    Step(world, *physics);
    EXPECT_EQ(physics->CurrentDirection(), 0.0f) << "the input recorded at frame 0 is first used at frame 1";
    ASSERT_EQ(stream.Keyframes().size(), 1u);
    EXPECT_EQ(stream.Keyframes()[0].Frame, 0u);
    Step(world, *physics);
    EXPECT_NEAR(physics->CurrentDirection(), 1.0f, 0.01f);
    EXPECT_NEAR(physics->CurrentForward(), 1.0f, 0.01f);

    // With the two steps above this makes 101 steps, covering frames 0 to 100, so the second
    // keyframe falls due on the last one. Adding the two prewarm steps gives a step count of 103.
    Step(world, *physics, 99);
    EXPECT_EQ(physics->CurrentStep(), 103u) << "the step count runs two prewarm steps ahead of the frames";
    ASSERT_EQ(stream.Keyframes().size(), 2u);
    EXPECT_EQ(stream.Keyframes()[1].Frame, 100u) << "keyframes are stored under the race frame";
    EXPECT_FALSE(physics->IsReplay());
}

TEST(AttachedSDM, TheVirtualMassSettlesAboveTheBodyLessItsSagUnderGravity)
{
    test::SkierTestWorld world;
    engine::GameObject* object = world.Scene->CreateGameObject("body");
    auto* body = object->AddComponent<engine::Rigidbody>();
    // Kinematic, so the body stays at 10 m and the spring mass is the only thing that moves.
    body->SetKinematic(true);
    object->GetTransform()->SetPosition(Vector3(0.0f, 10.0f, 0.0f));
    auto* spring = object->AddComponent<AttachedSDM>();
    spring->Mass = 20.0f;
    // Comes after the body is placed, because the reset puts the virtual mass 3 m above it: 10 + 3
    // = 13.
    spring->ResetSimulation();
    EXPECT_FLOAT_EQ(spring->Position(), 13.0f);
    // FixedUpdate is called directly, without host or physics world. The sag works out at 20 *
    // 9.82 / 500 = 0.3928 m, so the mass comes to rest near 12.607; the velocity check confirms
    // that the swinging has died away.
    for (int i = 0; i < 2000; ++i)
    {
        spring->FixedUpdate();
    }
    // Equilibrium: 500 N/m times the sag carries 20 kg at 9.82 m/s^2.
    EXPECT_NEAR(spring->Position(), 13.0f - 20.0f * 9.82f / 500.0f, 1e-3f);
    EXPECT_NEAR(spring->Velocity(), 0.0f, 1e-4f);
    EXPECT_LE(spring->forceMin, spring->forceMax);
}

/// One recorded run of 600 steps with steering and its re-simulation from the encoded stream.
struct V1Run
{
    std::string Replay;
    Vector3 Position;
    Vector3 Velocity;
    // Must be 0 for the ghost, since a correction would make the end states agree even if the
    // steps between had drifted.
    std::uint32_t Corrected = 0;
    bool IsReplay = false;
};

V1Run Simulate(const std::string* replay)
{
    test::SkierTestWorld world;
    world.AddGround(0.15f);
    std::unique_ptr<InputStream> stream =
        replay != nullptr ? std::make_unique<InputStream>(*replay) : std::make_unique<InputStream>();
    if (replay != nullptr)
    {
        stream->SetMode(InputStream::EMode::Replay);
    }
    SkierPhysicsV1* physics = MakeSkier(world, stream.get(), 0.5f);
    for (std::uint32_t step = 0; step < 600; ++step)
    {
        if (replay == nullptr)
        {
            // The loop index serves as the race frame. That holds because this run takes no
            // prewarm steps and Step moves the frame on by one per call. The steering swings once
            // in about 209 frames, and the second axis turns from 0.5 to -0.5 halfway through.
            stream->SetInput(step, std::sin(static_cast<float>(step) * 0.03f), step < 300 ? 0.5f : -0.5f, false);
        }
        Step(world, *physics);
    }
    V1Run run;
    run.Position = physics->GetPosition();
    run.Velocity = physics->GetVelocity();
    run.Corrected = physics->CorrectedKeyframes();
    run.IsReplay = physics->IsReplay();
    run.Replay = stream->GetEncodedData();
    return run;
}

bool SameBits(const Vector3& a, const Vector3& b)
{
    // No tolerance: values that differ only in the sign of a zero already count as different.
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

TEST(SkierPhysicsV1Determinism, ARecordedRunReSimulatesBitForBitOnTheRigidBody)
{
    const V1Run live = Simulate(nullptr);
    ASSERT_FALSE(live.Replay.empty());
    EXPECT_FALSE(live.IsReplay);
    // Guards against an empty success: two skiers that both stayed at the start would also match
    // bit for bit.
    EXPECT_GT(live.Position.z, 5.0f) << "the skier went down the slope";
    // The ghost gets a world of its own, so no contacts or velocities carry over from the live
    // run; the encoded string is all the two share.
    const V1Run ghost = Simulate(&live.Replay);
    EXPECT_TRUE(ghost.IsReplay);
    EXPECT_EQ(ghost.Corrected, 0u) << "every keyframe was reached bit for bit";
    EXPECT_TRUE(SameBits(ghost.Position, live.Position));
    EXPECT_TRUE(SameBits(ghost.Velocity, live.Velocity));
}

} // namespace
} // namespace korveld
