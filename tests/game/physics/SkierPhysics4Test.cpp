#include "game/physics/SkierPhysics4.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "game/physics/SkierBalancer3.h"
#include "game/race/input/InputStream.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;
using Json = nlohmann::json;

constexpr float G = 9.81f;
constexpr float MASS = 70.0f;

class SkierPhysics4Test : public ::testing::Test
{
protected:
    /// A skier at rest at (0, ground, 0) facing +z, in `phase`, with `stream`.
    SkierPhysics4* Place(const Json& templateJson, Phase phase, InputStream* stream = nullptr,
                         const Vector3& at = Vector3::Zero())
    {
        SkierPhysics4* physics = world.MakeSkier(templateJson, stream);
        EXPECT_NE(physics, nullptr);
        physics->SetTo(at, Vector3::Forward());
        physics->SetSimulationPhase(phase);
        return physics;
    }

    test::CountingVisuals& Visuals(SkierPhysics4& physics) { return *physics.GetComponent<test::CountingVisuals>(); }

    test::SkierTestWorld world;
};

TEST_F(SkierPhysics4Test, StartPushAddsTheSameForceOnEveryStartTickAndFrame149SwitchesToRacing)
{
    world.AddGround(0.0f);
    InputStream stream;
    stream.SetStartFactor(0.5f);
    SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), Phase::Starting, &stream);
    EXPECT_EQ(Visuals(*physics).Starts, 1);

    // D * m * s * 4 per tick: 2 m/s^2 along +z, 0.04 m/s per tick.
    for (std::uint32_t frame = 0; frame < 149; ++frame)
    {
        const float before = physics->Velocity.z;
        world.Tick(*physics);
        ASSERT_NEAR(physics->Velocity.z - before, 0.04f, 1e-5f) << "frame " << frame;
        ASSERT_EQ(physics->GetSimulationPhase(), Phase::Starting) << "frame " << frame;
    }
    world.Tick(*physics); // frame 149 adds its push, then switches
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Racing);
    EXPECT_NEAR(physics->Velocity.z, 150 * 0.04f, 1e-3f);

    const float racing = physics->Velocity.z;
    world.Tick(*physics, 10);
    EXPECT_NEAR(physics->Velocity.z, racing, 1e-4f) << "no push after the start phase (and too fast to pole)";
}

TEST_F(SkierPhysics4Test, PushCycleFactorsFollowTheWindowOfTheSeventyNineTickLoop)
{
    world.AddGround(0.0f);
    SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), Phase::Racing);
    EXPECT_EQ(physics->PushFrameDuration(), 79u);
    EXPECT_EQ(physics->GetPushFactor(0, 20), 0.0f) << "not pushing";

    physics->SetTestingValues(0.0f, 1.0f, 0.0f); // tuck input: forward pose above 0.1 within a few ticks
    world.Tick(*physics, 4);
    ASSERT_TRUE(physics->IsPushing());
    EXPECT_TRUE(Visuals(*physics).Pushing);

    const float ramp[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (std::uint32_t a = 0; a < 79; ++a)
    {
        const float expected = (a >= 17 && a <= 27) ? ramp[a - 17] : 0.1f;
        EXPECT_FLOAT_EQ(physics->GetPushFactor(1000, 1000 + a), expected) << "cycle tick " << a;
        EXPECT_FLOAT_EQ(physics->GetPushFactor(1000, 1000 + 79 * 3 + a), expected) << "later cycle, tick " << a;
    }
}

TEST_F(SkierPhysics4Test, PoleBeginsOnlyWhileRacingSlowGroundedAndLeaningForward)
{
    struct Case
    {
        const char* what;
        Phase phase;
        float forwardPose;
        float speed;
        bool ground;
        bool pushes;
    };
    world.AddGround(0.0f);
    for (const Case& c : {Case{"racing, slow, forward", Phase::Racing, 1.0f, 0.0f, true, true},
                          Case{"starting", Phase::Starting, 1.0f, 0.0f, true, false},
                          Case{"upright", Phase::Racing, -1.0f, 0.0f, true, false},
                          Case{"fast", Phase::Racing, 1.0f, 6.0f, true, false},
                          Case{"airborne", Phase::Racing, 1.0f, 0.0f, false, false}})
    {
        SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), c.phase, nullptr,
                                       c.ground ? Vector3::Zero() : Vector3(0.0f, 30.0f, 0.0f));
        physics->SetTestingValues(0.0f, c.forwardPose, 0.0f);
        physics->Velocity = Vector3(0.0f, 0.0f, c.speed);
        world.Tick(*physics, 4);
        EXPECT_EQ(physics->IsPushing(), c.pushes) << c.what;
    }
}

TEST_F(SkierPhysics4Test, EdgeForceIsCappedAtThreeTimesTheWeight)
{
    struct Case
    {
        float edge;
        float expectedLimit;
    };
    world.AddGround(0.0f);
    // Neutral pose, no jump key: limit = min(ec * 3 * 1.3 * m g, 3 m g).
    for (const Case& c : {Case{10.0f, 3.0f * MASS * G}, Case{0.5f, 0.5f * 3.0f * 1.3f * MASS * G}})
    {
        Json tmpl = test::FrictionlessSkierTemplate();
        tmpl["groundTable"]["MaxEdgeForces"] = {c.edge, c.edge, c.edge};
        tmpl["skiTable"]["EdgeFactors"] = {1.0, 1.0};
        SkierPhysics4* physics = Place(tmpl, Phase::Racing);
        world.Tick(*physics);                          // the legs find the ground
        physics->Velocity = Vector3(3.0f, 0.0f, 0.0f); // sideways to the +z heading
        world.Tick(*physics);

        const float demand = 1.5f * 9.0f * 500.0f; // (q + 1) lat^2 500 with q = 0.5
        EXPECT_NEAR(physics->UncorrectableDrift, demand - c.expectedLimit, 0.5f) << c.edge;
        EXPECT_NEAR(physics->RelativeCorrectionForce, -demand / c.expectedLimit, 1e-3f) << c.edge;
        EXPECT_NEAR(physics->Velocity.x, 3.0f - c.expectedLimit / MASS * 0.02f, 1e-3f) << c.edge;
    }
}

TEST_F(SkierPhysics4Test, KeyframesEveryHundredFramesWithTheDirectionEveryFourHundred)
{
    world.AddGround(0.2f);
    InputStream stream;
    stream.SetStartFactor(1.0f);
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Starting, &stream);
    world.Tick(*physics, 801);

    using Type = InputStream::SimData::EDataType;
    const auto& keys = stream.Keyframes();
    ASSERT_EQ(keys.size(), 9u);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(keys[i].Frame, 100u * i);
        EXPECT_EQ(keys[i].DataType, i % 4 == 0 ? Type::PositionVelocityDirection : Type::PositionVelocity) << i;
    }
    EXPECT_GT(keys[8].Position.z, keys[1].Position.z) << "the skier ran downhill";
}

TEST_F(SkierPhysics4Test, SkiingBackwardsFasterThanFiveMetresPerSecondCrashesUnlessFinished)
{
    struct Case
    {
        float speed;
        bool finished;
        bool crashes;
    };
    world.AddGround(0.0f);
    for (const Case& c : {Case{-5.01f, false, true}, Case{-4.99f, false, false}, Case{-8.0f, true, false}})
    {
        SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), Phase::Racing);
        if (c.finished)
        {
            physics->SetFinished(nullptr);
        }
        physics->Velocity = Vector3(0.0f, 0.0f, c.speed);
        world.Tick(*physics);
        EXPECT_EQ(physics->IsCrashing(), c.crashes) << c.speed;
        EXPECT_EQ(Visuals(*physics).Crashes, c.crashes ? 1 : 0) << c.speed;
    }
}

TEST_F(SkierPhysics4Test, ReplaySnapsToKeyframesLogsDivergenceAboveThirtyCentimetresAndSumsTheDrift)
{
    world.AddGround(0.25f);
    // The recorded run: straight down the fall line.
    InputStream recorded;
    recorded.SetStartFactor(1.0f);
    SkierPhysics4* live = Place(test::TestSkierTemplate(), Phase::Starting, &recorded);
    world.Tick(*live, 101);
    ASSERT_EQ(recorded.Keyframes().size(), 2u);

    struct Case
    {
        float offset;
        bool logged;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.2f, false}, Case{0.5f, true}})
    {
        InputStream ghost;
        ghost.SetStartFactor(1.0f);
        for (InputStream::SimData key : recorded.Keyframes())
        {
            if (key.Frame == 100)
            {
                key.Position.z += c.offset;
            }
            if (key.HasDirection())
            {
                ghost.SetSimData(key.Frame, key.Position, key.Velocity, key.Direction);
            }
            else
            {
                ghost.SetSimData(key.Frame, key.Position, key.Velocity);
            }
        }
        ghost.SetMode(InputStream::EMode::Replay);
        world.Race.CurrentFrame = 0;
        SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Starting, &ghost);
        ASSERT_TRUE(physics->IsReplay());

        LogCapture log;
        world.Tick(*physics, 101);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "Replay Errors, pos = "), c.logged) << c.offset;
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "Replay Errors, pos = 0.5000, vel = 0.0000, dir = 0.0000"));
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "stream pos = "));
        }
        EXPECT_EQ(physics->GetPosition(), recorded.Keyframes()[1].Position + Vector3(0.0f, 0.0f, c.offset))
            << "snapped onto the keyframe";
        EXPECT_NEAR(physics->GetPositionDrift(), c.offset, 1e-4f) << "the correction along +z";
        world.Race.CurrentFrame = 0;
    }
}

TEST_F(SkierPhysics4Test, ObstacleContactsCrashTheLiveSkierOnlyAndCrashedBodiesThrowSnow)
{
    world.AddGround(0.0f);
    test::BareTrackRenderer* course = world.Scene->CreateGameObject("course")->AddComponent<test::BareTrackRenderer>();
    course->TrackLayer = test::SKIER_TRACK_LAYER;
    course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
    world.Race.Course = course;

    auto contactWith = [&](int layer)
    {
        engine::GameObject* object = world.Scene->CreateGameObject("thing on " + std::to_string(layer));
        object->SetLayer(layer);
        object->GetTransform()->SetPosition(Vector3(50.0f, 0.0f, 50.0f * static_cast<float>(layer)));
        engine::Collision collision;
        engine::ContactPoint contact;
        contact.otherCollider = object->AddComponent<engine::BoxCollider>();
        collision.collider = contact.otherCollider;
        collision.gameObject = object;
        collision.contacts.push_back(contact);
        return collision;
    };

    struct Case
    {
        int layer;
        bool ghost;
        bool crashes;
        bool logged;
    };
    for (const Case& c :
         {Case{3, false, true, true}, Case{3, true, false, true}, Case{test::SKIER_TRACK_LAYER, false, false, false},
          Case{test::SKIER_TERRAIN_LAYER, false, false, false}})
    {
        InputStream ghostStream;
        ghostStream.SetSimData(0, Vector3::Zero());
        ghostStream.SetMode(InputStream::EMode::Replay);
        SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Racing, c.ghost ? &ghostStream : nullptr);
        LogCapture log;
        physics->OnCollision(contactWith(c.layer));
        EXPECT_EQ(physics->IsCrashing(), c.crashes) << c.layer << (c.ghost ? " ghost" : " live");
        EXPECT_EQ(log.Contains("non-terrain collision -> crash, layer = " + std::to_string(c.layer)), c.logged)
            << c.layer;
    }

    SkierPhysics4* crashed = Place(test::TestSkierTemplate(), Phase::Racing);
    crashed->Crash();
    crashed->OnCollision(contactWith(test::SKIER_TERRAIN_LAYER));
    crashed->OnCollision(contactWith(5));
    EXPECT_EQ(Visuals(*crashed).Bursts, 1) << "snow flies only where the crashed body hits snow";
}

TEST_F(SkierPhysics4Test, AirborneTuckIsPulledToNeutralWithinTwoSeconds)
{
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Racing, nullptr, Vector3(0.0f, 500.0f, 0.0f));
    physics->SetTestingValues(0.0f, 1.0f, 0.0f);
    world.Tick(*physics, 25); // 0.5 s: the limit has not started to fall
    EXPECT_GT(physics->GetCurrentForward(), 0.9f);
    world.Tick(*physics, 100); // 2.5 s in the air: forward input limited to 0
    EXPECT_NEAR(physics->GetCurrentForward(), 0.0f, 0.05f);
    EXPECT_TRUE(physics->IsJumping());
}

TEST_F(SkierPhysics4Test, PrewarmSettlesTheBodyOnItsLegsWithoutMovingAlongTheSlope)
{
    world.AddGround(0.3f);
    world.Race.IsPaused = true;
    InputStream stream;
    stream.SetStartFactor(1.0f);
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Prewarm, &stream);
    world.Tick(*physics, 400);
    const Vector3 position = physics->GetPosition();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_NEAR(physics->Velocity.y, 0.0f, 1e-3f);
    EXPECT_TRUE(stream.Keyframes().empty()) << "no keyframes before the start";
    world.Race.IsPaused = false;
}

TEST_F(SkierPhysics4Test, PlacingPutsTheHipEightyCentimetresUpAndClearsCrashAndFinish)
{
    world.AddGround(0.0f);
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Racing);
    physics->Crash();
    physics->SetFinished(nullptr);
    physics->Velocity = Vector3(1.0f, 2.0f, 3.0f);
    const Vector3 heading = Vector3(1.0f, 0.0f, 1.0f).Normalized();
    physics->SetTo(Vector3(5.0f, 1.0f, 7.0f), heading);
    EXPECT_EQ(physics->GetPosition(), Vector3(5.0f, 1.8f, 7.0f));
    EXPECT_EQ(physics->Balancer()->GetInterpolatedPosition(), Vector3(5.0f, 1.8f, 7.0f));
    EXPECT_EQ(physics->GetForward(), heading);
    EXPECT_EQ(physics->ForwardVector(), heading);
    EXPECT_EQ(physics->Velocity, Vector3::Zero());
    EXPECT_FALSE(physics->IsCrashing());
    EXPECT_FALSE(physics->IsFinished());

    engine::LogCapture log;
    physics->Init(&world.Race, nullptr, nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "Warning, Skier Physics already initialized"));
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Prewarm);
}

TEST_F(SkierPhysics4Test, WithoutARaceDriverTheTickDoesNothing)
{
    world.AddGround(0.2f);
    SkierPhysics4* physics = world.MakeSkier(test::TestSkierTemplate());
    physics->Init(nullptr, nullptr, nullptr);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Racing);
    world.Host.StepFrames(10, 0.02);
    EXPECT_EQ(physics->TestFrame(), 10u);
    EXPECT_EQ(physics->GetPosition(), Vector3(0.0f, 0.8f, 0.0f));
}

} // namespace
} // namespace korveld
