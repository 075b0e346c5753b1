/*
 * Exercises the version-2 skier physics on its own: the operations it refuses, the test bench,
 * pose following, the factor tables, crashing and replay. MakeSkier assembles the object from its
 * components, and each test then binds it with Init, places it, sets a phase and ticks it. Ticks
 * come either from the host's fixed steps or from direct PhysicsUpdate calls. The last test
 * records a run through an InputStream and simulates it again in a new world, where only the
 * encoded string is carried over.
 */
#include "game/physics/SkierPhysics2.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer.h"
#include "game/physics/SkierConstants.h"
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

/// A course whose start is at the origin facing +z, down the test world's slope.
class SlopeStart final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(SlopeStart)
    SlopeStart() = default;
    void UpdateVisibility(const Vector3&, const Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    // The start that SetToStart needs when a run is simulated with this course.
    void GetStartPosition(Vector3& position, Vector3& direction) const override
    {
        position = Vector3(0.0f, 0.0f, 0.0f);
        direction = Vector3::Forward();
    }

private:
    SlopeStart(const SlopeStart& other) : TrackRenderer(other) {}
};

/// A version-2 skier as the test bench builds one: a 70 kg kinematic body, the skier constants its legs read, the
/// version-1 tables, the balancer and the physics with plausible template values.
SkierPhysics2* MakeSkier(test::SkierTestWorld& world, engine::GameObject** objectOut = nullptr,
                         float poseInterpolationSpeed = 0.1f)
{
    // The object belongs to the world's scene, so the returned pointer is good only as long as
    // that world.
    engine::GameObject* object = world.Scene->CreateGameObject("skier v2");
    object->AddComponent<engine::Rigidbody>()->SetMass(70.0f);
    auto* constants = object->AddComponent<SkierConstants>();
    constants->GroundLayer = (1u << test::SKIER_TERRAIN_LAYER) | (1u << test::SKIER_TRACK_LAYER);
    // The four leg lengths are entered here and again on the balancer below. Change both together,
    // or the two components work with different limits.
    constants->LegsMinLength = 0.4f;
    constants->LegsMaxLengthBreak = 1.2f;
    constants->LegsMaxLengthNeutral = 1.1f;
    constants->LegsMaxLengthHocke = 1.0f;
    auto* ground = object->AddComponent<GroundConstants>();
    // The three values of each table belong to the parameters 0, 0.5 and 1.
    ground->TurnFactors = Vector3(1.0f, 0.8f, 0.5f);
    ground->MaxEdgeForces = Vector3(1.0f, 0.8f, 0.3f);
    ground->GlideCoefficients = Vector3(0.035f, 0.028f, 0.018f);
    ground->SnowRemovalResistances = Vector3(20.0f, 12.0f, 5.0f);
    auto* ski = object->AddComponent<SkiParameters>();
    // Each pair holds the factor for a racer's share of 0 and of 1. Glide falls from 0.012 to 0
    // because it is added to the ground's glide coefficient, where less means faster.
    ski->TurnFactors = engine::Vector2(0.8f, 1.2f);
    ski->EdgeFactors = engine::Vector2(0.6f, 1.2f);
    ski->GlideFactors = engine::Vector2(0.012f, 0.0f);
    auto* balancer = object->AddComponent<SkierBalancer>();
    balancer->LegsMinLength = 0.4f;
    balancer->LegsMaxLengthBreak = 1.2f;
    balancer->LegsMaxLengthNeutral = 1.1f;
    balancer->LegsMaxLengthHocke = 1.0f;
    balancer->LegLength = 1.0f;
    auto* physics = object->AddComponent<SkierPhysics2>();
    physics->PhysicsVersion = 2;
    physics->MaxRotationStandingPose = 70.0f;
    physics->MaxRotationNeutralPose = 55.0f;
    physics->MaxRotationHockePose = 25.0f;
    physics->FullRotationControlSpeed = 10.0f;
    physics->PoseInterpolationSpeed = poseInterpolationSpeed;
    physics->MinSteepness = 0.02f;
    // Only the crash test needs the object itself; other callers leave this null.
    if (objectOut != nullptr)
    {
        *objectOut = object;
    }
    return physics;
}

TEST(SkierPhysics2, TheOperationsARaceNeedsFailWithALogLineAndChangeNothing)
{
    test::SkierTestWorld world;
    world.AddGround(0.2f);
    SkierPhysics2* physics = MakeSkier(world);
    physics->Init(&world.Race, nullptr, nullptr);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    EXPECT_EQ(physics->GetCodeVersion(), 2);
    EXPECT_TRUE(physics->GhostVisible());
    ASSERT_NE(physics->GetSkierBalancer(), nullptr);

    // Capturing starts after the setup, so the error count below covers just the calls that
    // follow.
    engine::LogCapture log;
    const Vector3 before = physics->GetPosition();
    const Vector3 velocity = physics->GetPhysicsVelocity();
    EXPECT_EQ(physics->GetSkierVisuals(), nullptr);
    EXPECT_EQ(physics->GetPlayerLogic(), nullptr);
    EXPECT_EQ(physics->GetCurrentBalance(), 0.0f);
    EXPECT_EQ(physics->GetCurrentForward(), 0.0f);
    (void)physics->GetEyePosition();
    // The target and the force are large enough that any effect would show in the exact
    // comparisons of position and velocity.
    physics->LerpTowardsPosition(Vector3(10.0f, 0.0f, 10.0f), 1.0f);
    physics->ApplyForce(Vector3(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(physics->GetSkierBalancer()->GetPhysics(), nullptr);
    EXPECT_EQ(physics->GetPosition(), before);
    EXPECT_EQ(physics->GetPhysicsVelocity(), velocity);
    // One error for each refused call: visuals, player logic, balance, forward, eye position,
    // LerpTowardsPosition, ApplyForce and the balancer's GetPhysics. Adding a call to this block
    // changes the count.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 8u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ApplyForce is not implemented by skier physics code version 2"));
}

TEST(SkierPhysics2, OnTheTestBenchItTicksUnboundGainsSpeedDownTheSlopeAndTurnsBySteering)
{
    struct Case
    {
        float turnPose;
        float forwardPose;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.0f}, Case{-0.5f, 1.0f}})
    {
        SCOPED_TRACE(c.turnPose);
        test::SkierTestWorld world;
        world.AddGround(0.25f);
        SkierPhysics2* physics = MakeSkier(world);
        // Init gets no race here, so the collision world has to be given directly, and before
        // Init.
        physics->BenchWorld = &world.Race.World();
        // The order is forward pose second, turn pose third, the reverse of the fields in Case.
        physics->SetTestingValues(0.2f, c.forwardPose, c.turnPose);
        physics->Init(nullptr, nullptr, nullptr);
        physics->SetSimulationPhase(Phase::Racing);
        physics->SetTo(Vector3::Zero(), Vector3::Forward());
        // 200 frames of 0.02 s make 4 s of simulated time. The test makes no PhysicsUpdate call of
        // its own.
        world.Host.StepFrames(200, 0.02); // one fixed step per frame
        EXPECT_EQ(physics->TestFrame(), 200u) << "it ticks from its own fixed step";
        EXPECT_FALSE(physics->IsCrashing());
        EXPECT_GT(physics->GetSpeedMps(), 3.0f);
        EXPECT_GT(physics->GetPosition().z, 5.0f);
        // The slope's surface is at y = -0.25 z, for example -2 at z = 8. Subtracting it leaves
        // the body's height above the snow, however far the skier went.
        const float height = physics->GetPosition().y - (-0.25f * physics->GetPosition().z);
        EXPECT_GT(height, 0.3f) << "the legs carry the body above the snow";
        EXPECT_LT(height, 1.5f);
        if (c.turnPose == 0.0f)
        {
            EXPECT_NEAR(physics->Direction.x, 0.0f, 1e-5f);
        }
        else
        {
            // The product is positive when both signs agree, so one check serves both directions:
            // a turn pose of -0.5 with x = -0.2 gives 0.1.
            EXPECT_GT(physics->Direction.x * c.turnPose, 0.05f) << "positive steering turns +z towards +x";
        }
    }
}

TEST(SkierPhysics2, SteeringFollowsByTwiceTheRateAndTheForwardPoseByAtMostTheRatePerTick)
{
    struct Case
    {
        float rate;
        float steeringAfterOneTick;
        float forwardAfterOneTick;
    };
    // Steering moves by min(k, 2 k rate): all the way from a rate of 0.5 on. The forward pose moves by at most
    // the rate, with no time factor.
    for (const Case& c : {Case{0.1f, 0.2f, 0.1f}, Case{0.5f, 1.0f, 0.5f}, Case{0.8f, 1.0f, 0.8f}})
    {
        SCOPED_TRACE(c.rate);
        test::SkierTestWorld world;
        world.AddGround(0.2f);
        SkierPhysics2* physics = MakeSkier(world, nullptr, c.rate);
        physics->Init(&world.Race, nullptr, nullptr);
        physics->SetTestingValues(0.2f, 1.0f, 1.0f);
        physics->SetSimulationPhase(Phase::Racing);
        physics->SetTo(Vector3::Zero(), Vector3::Forward());
        // Exactly one tick: a second would move the poses further and the expected values would no
        // longer fit.
        physics->PhysicsUpdate();
        EXPECT_FLOAT_EQ(physics->Balancer()->InputDirectionPose, c.steeringAfterOneTick);
        EXPECT_FLOAT_EQ(physics->Balancer()->InputForwardPose, c.forwardAfterOneTick);
        EXPECT_FLOAT_EQ(physics->Balancer()->InterpolatedForwardPose(), physics->Balancer()->ForwardPose());
    }
}

TEST(SkierPhysics2, TheVersionOneTablesGiveTheFactorsWithTheRacersSkiShares)
{
    test::SkierTestWorld world;
    SkierPhysics2* physics = MakeSkier(world);
    physics->Init(&world.Race, nullptr, nullptr);
    // These shares give ski factors of 1.0 for turning, the middle of 0.8 and 1.2, then 1.2 for
    // edges and 0.012 for glide.
    physics->PlayerSettings.Turning = 0.5f;
    physics->PlayerSettings.Edges = 1.0f;
    physics->PlayerSettings.Glide = 0.0f;
    struct Case
    {
        float g;
        float turn;
        float edge;
        float snow;
        float glide;
    };
    // Above 0.5 the ground part of the turn factor stays the table's middle value; the others reach the third.
    for (const Case& c : {Case{0.0f, 1.0f, 1.2f, 20.0f, 0.047f}, Case{0.5f, 0.8f, 0.96f, 12.0f, 0.040f},
                          Case{1.0f, 0.8f, 0.36f, 5.0f, 0.030f}})
    {
        SCOPED_TRACE(c.g);
        EXPECT_FLOAT_EQ(physics->TurnFactor(c.g), c.turn);
        EXPECT_FLOAT_EQ(physics->EdgeFactor(c.g), c.edge);
        EXPECT_FLOAT_EQ(physics->SnowRemovalFactor(c.g), c.snow);
        EXPECT_NEAR(physics->GlideFactor(c.g), c.glide, 1e-6f);
    }
    // The same parameter runs from standing at 0 over neutral at 0.5 to the last pose at 1.
    EXPECT_FLOAT_EQ(physics->MaxRotation(0.0f), 70.0f);
    EXPECT_FLOAT_EQ(physics->MaxRotation(0.5f), 55.0f);
    EXPECT_FLOAT_EQ(physics->MaxRotation(1.0f), 25.0f);
}

TEST(SkierPhysics2, AReversingSkierCrashesEvenFinishedAndTheCrashLetsSkisAndPolesLoose)
{
    test::SkierTestWorld world;
    world.AddGround(0.2f);
    engine::GameObject* object = nullptr;
    SkierPhysics2* physics = MakeSkier(world, &object);
    engine::GameObject* skiTemplate = world.Scene->CreateGameObject("loose ski");
    skiTemplate->AddComponent<engine::Rigidbody>();
    // Unlike the ski template, this one has no rigid body, so the crash is also run with a
    // template that lacks one.
    engine::GameObject* poleTemplate = world.Scene->CreateGameObject("loose pole");
    physics->SkiTemplate = skiTemplate;
    physics->SkistickTemplate = poleTemplate;
    for (engine::GameObject** attached :
         {&physics->SkiLeft, &physics->SkiRight, &physics->SkistickLeft, &physics->SkistickRight})
    {
        *attached = object->CreateChild("attached");
    }
    engine::GameObject* bone = world.Scene->CreateGameObject("root bone");
    // Far from the skier at the origin, so the camera position checked below cannot be the skier's
    // own.
    bone->GetTransform()->SetPosition(Vector3(3.0f, 4.0f, 5.0f));
    physics->RootBone = bone->GetTransform();
    physics->Init(&world.Race, nullptr, nullptr);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Racing);
    // Marks the skier finished before the tick, to show that the reversing check still applies
    // then.
    physics->SetFinished(nullptr);
    // The skier faces +z, so this velocity moves it backwards at 6 m/s.
    physics->Velocity = Vector3(0.0f, 0.0f, -6.0f);
    physics->PhysicsUpdate();
    ASSERT_TRUE(physics->IsCrashing());
    // Two skis and two poles; the attached originals are hidden while the loose ones exist.
    EXPECT_EQ(physics->SpawnedObjectCount(), 4u);
    EXPECT_FALSE(physics->SkiLeft->IsActiveSelf());
    EXPECT_EQ(physics->GetCameraTargetPosition(), Vector3(3.0f, 4.0f, 5.0f)) << "the camera follows the root bone";
    physics->Crash();
    EXPECT_EQ(physics->SpawnedObjectCount(), 4u) << "only the first crash spawns";

    // Undoes both halves of the crash: the loose objects go and the attached ones come back.
    physics->ResetAfterCrash();
    EXPECT_FALSE(physics->IsCrashing());
    EXPECT_EQ(physics->SpawnedObjectCount(), 0u);
    EXPECT_TRUE(physics->SkiLeft->IsActiveSelf());
}

/// One recorded run with steering and its re-simulation from the encoded stream.
struct V2Run
{
    // The encoded stream at the end of the run, which the second simulation takes as its input.
    std::string Replay;
    Vector3 Position;
    Vector3 Velocity;
    std::uint32_t Corrected = 0;
    bool IsReplay = false;
    bool ErrorsLogged = false;
};

// A null replay records a run with computed inputs; otherwise the given string is played back.
// World, skier, start and tick count are the same on both paths, so any difference in the result
// comes from the stream or the simulation.
V2Run Simulate(const std::string* replay)
{
    test::SkierTestWorld world;
    world.AddGround(0.2f);
    world.Race.Course = world.Scene->CreateGameObject("course")->AddComponent<SlopeStart>();
    world.Race.Course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
    world.Race.Course->TrackLayer = test::SKIER_TRACK_LAYER;
    std::unique_ptr<InputStream> stream =
        replay != nullptr ? std::make_unique<InputStream>(*replay) : std::make_unique<InputStream>();
    if (replay != nullptr)
    {
        // The mode is set before the stream reaches Init and the first tick.
        stream->SetMode(InputStream::EMode::Replay);
    }
    else
    {
        stream->SetStartFactor(1.0f);
    }
    SkierPhysics2* physics = MakeSkier(world);
    physics->Init(&world.Race, nullptr, stream.get());
    physics->SetToStart();
    physics->SetSimulationPhase(Phase::Starting);
    engine::LogCapture log;
    for (std::uint32_t frame = 0; frame < 800; ++frame)
    {
        // The race's frame must be set before the update and match the index given to SetInput, or
        // inputs and ticks would drift apart.
        world.Race.CurrentFrame = frame;
        if (replay == nullptr)
        {
            // The input has to be in the stream before this frame's update. Steering swings
            // between -0.6 and 0.6 about every 314 frames, the forward pose changes at frame 400,
            // and the last flag is set on frames 501 to 539, so the recording has changes of each
            // kind.
            stream->SetInput(frame, 0.6f * std::sin(static_cast<float>(frame) * 0.02f), frame < 400 ? 0.5f : -0.3f,
                             frame > 500 && frame < 540);
        }
        physics->PhysicsUpdate();
    }
    V2Run run;
    run.Position = physics->GetPosition();
    run.Velocity = physics->GetPhysicsVelocity();
    run.Corrected = physics->CorrectedKeyframes();
    run.IsReplay = physics->IsReplay();
    run.ErrorsLogged = log.Contains("Replay Errors");
    // Taken after the last tick, so the string covers the whole run.
    run.Replay = stream->GetEncodedData();
    return run;
}

bool SameBits(const Vector3& a, const Vector3& b)
{
    // Compares bytes because == on floats is too lenient here: 0.0 and -0.0 are equal but differ
    // in their bits.
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

TEST(SkierPhysics2Determinism, ARecordedRunReSimulatesBitForBit)
{
    const V2Run live = Simulate(nullptr);
    ASSERT_FALSE(live.Replay.empty());
    // 800 ticks at one keyframe per 100 give about eight. The bound is 7 because the run begins in
    // the starting phase, before the race.
    EXPECT_GE(InputStream(live.Replay).Keyframes().size(), 7u) << "a keyframe every 100 ticks of the race";
    EXPECT_FALSE(live.IsReplay);
    EXPECT_GT(live.Position.z, 20.0f) << "the skier went down the slope";
    const V2Run ghost = Simulate(&live.Replay);
    EXPECT_TRUE(ghost.IsReplay);
    // Checked besides the end state, since a run corrected at a keyframe on the way could still
    // end at the same place.
    EXPECT_EQ(ghost.Corrected, 0u) << "every keyframe was reached bit for bit";
    EXPECT_FALSE(ghost.ErrorsLogged);
    EXPECT_TRUE(SameBits(ghost.Position, live.Position));
    EXPECT_TRUE(SameBits(ghost.Velocity, live.Velocity));
}

} // namespace
} // namespace korveld
