/*
 * Checks the SkierPhysics4 tick from the outside: start push, poling, edge forces, keyframe
 * recording and replay, crashes, placing and the pose limiters. The fixture tests place a skier in
 * a shared world, set velocity or testing inputs, run a number of ticks and read the public state,
 * the input stream, the log or the counting visuals. The formula tests at the end isolate a single
 * tick instead: two still ticks establish ground contact, the state is then overwritten, and one
 * more tick is compared with a separate calculation in double precision. That order matters,
 * because contact found in one tick is seen by the next.
 */
#include "game/physics/SkierPhysics4.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "game/physics/SkierBalancer3.h"
#include "game/race/input/InputStream.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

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

// The world is new for each test but shared by the skiers placed within one, so a loop over cases
// adds skiers to the same ground and race. State kept in the race, such as the current frame,
// carries over between those cases.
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

    // The counters sit on the skier's own game object, so they count for that skier and not for
    // others in the same world.
    test::CountingVisuals& Visuals(SkierPhysics4& physics) { return *physics.GetComponent<test::CountingVisuals>(); }

    test::SkierTestWorld world;
};

TEST_F(SkierPhysics4Test, StartPushAddsTheSameForceOnEveryStartTickAndFrame149SwitchesToRacing)
{
    world.AddGround(0.0f);
    InputStream stream;
    stream.SetStartFactor(0.5f);
    SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), Phase::Starting, &stream);
    // Entering the Starting phase triggers the start visual once, before any tick has run.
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
    // 150 pushes, frames 0 to 149, add up to 6 m/s. One push lost or doubled at the switch would
    // be off by 0.04, well outside the tolerance.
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
    // A skier that is not pushing gets 0, not the 0.1 that applies outside the ramp of a running
    // cycle.
    EXPECT_EQ(physics->GetPushFactor(0, 20), 0.0f) << "not pushing";

    physics->SetTestingValues(0.0f, 1.0f, 0.0f); // tuck input: forward pose above 0.1 within a few ticks
    // One tick is not enough: the pose moves by at most 0.08 in the first, which is still below
    // 0.1.
    world.Tick(*physics, 4);
    ASSERT_TRUE(physics->IsPushing());
    EXPECT_TRUE(Visuals(*physics).Pushing);

    // The factors for cycle ticks 17 to 27: up in steps of 0.2, full strength at ticks 21 to 23,
    // then down again. Outside this window the factor is 0.1.
    const float ramp[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (std::uint32_t a = 0; a < 79; ++a)
    {
        const float expected = (a >= 17 && a <= 27) ? ramp[a - 17] : 0.1f;
        EXPECT_FLOAT_EQ(physics->GetPushFactor(1000, 1000 + a), expected) << "cycle tick " << a;
        // The cycle repeats by the remainder: 257 ticks after the start are 3 * 79 + 20, so the
        // factor is that of tick 20, 0.8.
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
    // The first row meets all the conditions and each later row breaks exactly one of them, so a
    // failing row names the condition that is no longer checked.
    for (const Case& c : {Case{"racing, slow, forward", Phase::Racing, 1.0f, 0.0f, true, true},
                          Case{"starting", Phase::Starting, 1.0f, 0.0f, true, false},
                          Case{"upright", Phase::Racing, -1.0f, 0.0f, true, false},
                          Case{"fast", Phase::Racing, 1.0f, 6.0f, true, false},
                          Case{"airborne", Phase::Racing, 1.0f, 0.0f, false, false}})
    {
        // From 30 m up, four ticks of falling cover only a few centimetres, so the airborne skier
        // cannot reach the ground during the case.
        SkierPhysics4* physics = Place(test::FrictionlessSkierTemplate(), c.phase, nullptr,
                                       c.ground ? Vector3::Zero() : Vector3(0.0f, 30.0f, 0.0f));
        physics->SetTestingValues(0.0f, c.forwardPose, 0.0f);
        physics->Velocity = Vector3(0.0f, 0.0f, c.speed);
        // Four ticks give the forward pose time to rise past the threshold; after one tick even
        // the first row would not push yet.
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
        // Equal ends make the ski factor 1 at any edge share, so the skier's settings cannot shift
        // the limit.
        tmpl["skiTable"]["EdgeFactors"] = {1.0, 1.0};
        SkierPhysics4* physics = Place(tmpl, Phase::Racing);
        world.Tick(*physics);                          // the legs find the ground
        physics->Velocity = Vector3(3.0f, 0.0f, 0.0f); // sideways to the +z heading
        world.Tick(*physics);

        const float demand = 1.5f * 9.0f * 500.0f; // (q + 1) lat^2 500 with q = 0.5
        // What the edges cannot take up is left as drift: 6750 - 2060.1 = 4689.9 N in the capped
        // case.
        EXPECT_NEAR(physics->UncorrectableDrift, demand - c.expectedLimit, 0.5f) << c.edge;
        // Slip toward +x is answered by a force toward -x, hence the minus sign.
        EXPECT_NEAR(physics->RelativeCorrectionForce, -demand / c.expectedLimit, 1e-3f) << c.edge;
        // The sideways speed falls by limit / mass * dt. Capped, that is 29.43 * 0.02 = 0.589, so
        // 3 m/s becomes about 2.411.
        EXPECT_NEAR(physics->Velocity.x, 3.0f - c.expectedLimit / MASS * 0.02f, 1e-3f) << c.edge;
    }
}

TEST_F(SkierPhysics4Test, KeyframesEveryHundredFramesWithTheDirectionEveryFourHundred)
{
    world.AddGround(0.2f);
    InputStream stream;
    stream.SetStartFactor(1.0f);
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Starting, &stream);
    // The 801 ticks are frames 0 to 800. One tick fewer would end at frame 799 and leave out the
    // ninth keyframe.
    world.Tick(*physics, 801);

    using Type = InputStream::SimData::EDataType;
    const auto& keys = stream.Keyframes();
    ASSERT_EQ(keys.size(), 9u);
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(keys[i].Frame, 100u * i);
        // The direction is stored at indices 0, 4 and 8, which are frames 0, 400 and 800.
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
    // The first two rows sit 0.01 m/s on either side of the limit. The third is well beyond it, so
    // only the finished state can be what prevents the crash.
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
        // The visuals must be told once per crash, and not at all when there is none.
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
    // Frames 0 to 100, so the recording holds two keyframes: the start, with a direction, and
    // frame 100, without one.
    world.Tick(*live, 101);
    ASSERT_EQ(recorded.Keyframes().size(), 2u);

    struct Case
    {
        float offset;
        bool logged;
    };
    // The three offsets separate correcting from logging: 0 needs neither, 0.2 is corrected
    // silently, and 0.5 lies above the 0.3 m limit and is logged as well.
    for (const Case& c : {Case{0.0f, false}, Case{0.2f, false}, Case{0.5f, true}})
    {
        InputStream ghost;
        ghost.SetStartFactor(1.0f);
        // Each key is copied, because the shift below must not reach the recorded run that later
        // cases and the assertions still use.
        for (InputStream::SimData key : recorded.Keyframes())
        {
            // Just this key is moved. The key at frame 0 stays as recorded, so the ghost starts
            // like the live skier and repeats its run up to here.
            if (key.Frame == 100)
            {
                key.Position.z += c.offset;
            }
            // The two overloads keep the kind of keyframe: passing a direction for a key that was
            // recorded without one would also change what the replay compares.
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
        // The earlier ticks advanced the frame of the shared race. Without the reset the ghost
        // would start past its keyframes and never meet them.
        world.Race.CurrentFrame = 0;
        SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Starting, &ghost);
        ASSERT_TRUE(physics->IsReplay());

        LogCapture log;
        world.Tick(*physics, 101);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "Replay Errors, pos = "), c.logged) << c.offset;
        if (c.logged)
        {
            // Velocity and direction errors of zero show that the replay repeats the recorded run;
            // the 0.5 comes entirely from the shifted key.
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "Replay Errors, pos = 0.5000, vel = 0.0000, dir = 0.0000"));
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "stream pos = "));
        }
        // Frame 100 is the last tick run, so the position is still exactly the keyframe's and can
        // be compared without a tolerance.
        EXPECT_EQ(physics->GetPosition(), recorded.Keyframes()[1].Position + Vector3(0.0f, 0.0f, c.offset))
            << "snapped onto the keyframe";
        EXPECT_NEAR(physics->GetPositionDrift(), c.offset, 1e-4f) << "the correction along +z";
        EXPECT_EQ(physics->CorrectedKeyframes(), c.offset != 0.0f ? 1u : 0u)
            << "a keyframe that moves the ghost at all is counted, however little";
        world.Race.CurrentFrame = 0;
    }
}

TEST_F(SkierPhysics4Test, ObstacleContactsCrashTheLiveSkierOnlyAndCrashedBodiesThrowSnow)
{
    world.AddGround(0.0f);
    test::BareTrackRenderer* course = world.Scene->CreateGameObject("course")->AddComponent<test::BareTrackRenderer>();
    // The two fields have different forms: the track layer is a layer number, while the terrain
    // layer is a bit mask, hence the shift.
    course->TrackLayer = test::SKIER_TRACK_LAYER;
    course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
    world.Race.Course = course;

    // Builds the collision by hand, so the handler can be called directly and the case does not
    // depend on the physics engine producing a contact.
    auto contactWith = [&](int layer)
    {
        engine::GameObject* object = world.Scene->CreateGameObject("thing on " + std::to_string(layer));
        object->SetLayer(layer);
        // The object stands at least 50 m away from the skier at the origin, so it adds no contact
        // of its own.
        object->GetTransform()->SetPosition(Vector3(50.0f, 0.0f, 50.0f * static_cast<float>(layer)));
        engine::Collision collision;
        engine::ContactPoint contact;
        // The contact and the collision name the same collider, so the layer is the same whichever
        // of them the handler reads.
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
    // A ghost logs the obstacle but does not crash, since its course is given by the stream. Track
    // and terrain layers neither crash nor log.
    for (const Case& c :
         {Case{3, false, true, true}, Case{3, true, false, true}, Case{test::SKIER_TRACK_LAYER, false, false, false},
          Case{test::SKIER_TERRAIN_LAYER, false, false, false}})
    {
        InputStream ghostStream;
        ghostStream.SetSimData(0, Vector3::Zero());
        // The stream needs data before it is used for replay; one key at frame 0 is enough, as no
        // tick runs in this test.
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
    // Of the two contacts after the crash, the terrain one must throw snow and the one on layer 5
    // must not, which leaves a count of one.
    crashed->OnCollision(contactWith(test::SKIER_TERRAIN_LAYER));
    crashed->OnCollision(contactWith(5));
    EXPECT_EQ(Visuals(*crashed).Bursts, 1) << "snow flies only where the crashed body hits snow";
}

TEST_F(SkierPhysics4Test, AirborneTuckIsPulledToNeutralWithinTwoSeconds)
{
    // This world has no ground, so the skier stays in the air for the whole run.
    SkierPhysics4* physics = Place(test::TestSkierTemplate(), Phase::Racing, nullptr, Vector3(0.0f, 500.0f, 0.0f));
    physics->SetTestingValues(0.0f, 1.0f, 0.0f);
    world.Tick(*physics, 25); // 0.5 s: the limit has not started to fall
    // Checked first to show that the tuck was really reached; otherwise the neutral pose below
    // could just mean that the input never took effect.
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
    // On a grade of 0.3 any slope force would shift x or z, so the exact zeros below show that
    // prewarming leaves the horizontal position untouched.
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
    // Crash, finish and velocity are set on purpose, so that the checks after SetTo prove they
    // were cleared and not merely never set.
    physics->Crash();
    physics->SetFinished(nullptr);
    physics->Velocity = Vector3(1.0f, 2.0f, 3.0f);
    const Vector3 heading = Vector3(1.0f, 0.0f, 1.0f).Normalized();
    physics->SetTo(Vector3(5.0f, 1.0f, 7.0f), heading);
    // The given point is on the ground and the hip goes 0.8 above it: 1.0 + 0.8 = 1.8.
    EXPECT_EQ(physics->GetPosition(), Vector3(5.0f, 1.8f, 7.0f));
    // The interpolated position has to jump along with the real one, or the skier would be shown
    // gliding over from the old place.
    EXPECT_EQ(physics->Balancer()->GetInterpolatedPosition(), Vector3(5.0f, 1.8f, 7.0f));
    EXPECT_EQ(physics->GetForward(), heading);
    EXPECT_EQ(physics->ForwardVector(), heading);
    EXPECT_EQ(physics->Velocity, Vector3::Zero());
    EXPECT_FALSE(physics->IsCrashing());
    EXPECT_FALSE(physics->IsFinished());

    engine::LogCapture log;
    // A second Init warns but is not ignored: the phase is Prewarm afterwards.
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
    // The frames are still counted, so the unchanged position below means that the tick did
    // nothing, not that it never ran. A slope and the Racing phase would otherwise set the skier
    // moving.
    EXPECT_EQ(physics->TestFrame(), 10u);
    EXPECT_EQ(physics->GetPosition(), Vector3(0.0f, 0.8f, 0.0f));
}

/// One tick of the formulas, with every value worked out from the formulas themselves (never read back from the
/// code): the skier stands settled on a plane with uniform ground and ski tables (so a table lookup is the table's
/// one value), its velocity, direction and inputs are set, and one tick runs. Forces act on the horizontal
/// velocity only (the balancer changes y), so the change of Velocity.z (or the new Direction) is the formula.
namespace formula
{

constexpr double DT = 0.02;
constexpr double G_Y = -9.81;
constexpr double SKIER_MASS = 70.0;
constexpr double DEG = 3.14159265358979323846 / 180.0;

// The share is clamped to 0 to 1, so a speed above the full-control speed gives no more than full
// rotation.
double Lerp(double a, double b, double t)
{
    return a + (b - a) * std::clamp(t, 0.0, 1.0);
}
// Equal ends give 0 instead of a division by zero. Example: 8.5 between 2 and 15 gives 0.5.
double InverseLerp(double a, double b, double x)
{
    return a == b ? 0.0 : std::clamp((x - a) / (b - a), 0.0, 1.0);
}

/// The template's pose and balance limits (TestSkierTemplate): PoseVelocityChangeSpeed 0.1, PoseMaxInterpolation
/// 0.08; balance acceleration 0.05 standing .. 0.03 tucked, speed 0.15 .. 0.1; full rotation control at 10 m/s;
/// rotation 70 / 55 / 25 degrees per second standing / neutral / tucked.
double ForwardAfterOneTick(double y)
{
    // The pose starts at 0. Input 1 gives min(0.1, 0.08) = 0.08 and input 0.5 gives 0.05. Input 0
    // makes the limit 0, so the pose stays put.
    const double limit = std::min(std::fabs(y) * 0.1, 0.08);
    return std::clamp((y < 0 ? -0.1 : 0.1), -limit, limit);
}
double BalanceAfterOneTick(double x, double forward, bool airborne)
{
    const double p = forward * 0.5 + 0.5;
    // The factor 0.6 is the agility of this implementation. Full steering in a neutral pose gives
    // 0.04 * 0.6 = 0.024.
    double accel = Lerp(0.05, 0.03, p) * 0.6;
    double speed = Lerp(0.15, 0.1, p) * 0.6;
    if (airborne)
    {
        // In the air both limits shrink to a fifth, so the same input gives 0.0048.
        accel *= 0.2;
        speed *= 0.2;
    }
    // Inputs smaller than 0.1 are held back by the first term: steering 0.05 in a neutral pose
    // gives 0.05 * 0.024 * 10 = 0.012 instead of 0.024.
    const double limit = std::min(std::fabs(x) * accel * 10.0, speed);
    return std::clamp((x < 0 ? -accel : accel), -limit, limit);
}
double MaxRotation(double q)
{
    // The two straight pieces meet at 55 degrees per second for q = 0.5; q = 0.75 gives 40.
    return q <= 0.5 ? Lerp(70.0, 55.0, 2.0 * q) : Lerp(55.0, 25.0, (q - 0.5) * 2.0);
}
/// Degrees turned in the tick: rate x balance x dt, the rate shrunk by the slide of the edges in a tuck.
double TurnAngle(double x, double y, double speed, double turnFactor, double relativeCorrection)
{
    const double forward = ForwardAfterOneTick(y);
    const double q = (forward + 1.0) * 0.5;
    const double rot = Lerp(0.0, MaxRotation(q), speed / 10.0);
    const double turn = rot * turnFactor;
    // The slide counts by the forward input itself, not by the limited pose, and not at all when
    // upright. With a slide of 2 and input 1 the rate is halved; values up to 1 never raise it.
    const double lean = Lerp(1.0, std::fabs(relativeCorrection), std::max(0.0, y));
    const double rate = lean > 1.0 ? turn / lean : turn;
    // Example: steering 1, neutral pose and 10 m/s give 55 * 0.024 * 0.02 = 0.0264 degrees.
    return rate * BalanceAfterOneTick(x, forward, false) * DT;
}

} // namespace formula

// One row of the formula table. The velocity, inputs and slide are applied just before the
// measured tick, and an empty configure leaves the template as it is.
struct TickCase
{
    const char* name;
    /// Template changes (constants and tables) over the uniform formula template.
    std::function<void(Json&)> configure;
    /// Ground grade (y = -grade z); no ground at all when negative.
    float grade;
    Vector3 velocity;
    /// Steering X, forward pose Y, ground property.
    float x;
    float y;
    float groundProperty;
    /// RelativeCorrectionForce of the tick before.
    float relativeCorrection;
    /// The tick's skier and the velocity it started with.
    std::function<void(SkierPhysics4&, const Vector3& before)> check;
};

// Factors of 1 drop out of the formulas, and the frictionless base adds no resistance, so the
// force that a case switches on is the one it measures.
Json FormulaTemplate()
{
    Json t = test::FrictionlessSkierTemplate();
    t["groundTable"]["TurnFactors"] = {1.0, 1.0, 1.0};
    t["groundTable"]["MaxEdgeForces"] = {1.0, 1.0, 1.0};
    t["skiTable"]["TurnFactors"] = {1.0, 1.0};
    t["skiTable"]["EdgeFactors"] = {1.0, 1.0};
    return t;
}

TEST(SkierPhysics4Formulas, OneTickOfEachFormulaGivesWhatTheFormulaSays)
{
    using namespace formula;
    const TickCase cases[] = {
        {"turn at full control speed, steering right",
         {}, 0.0f, Vector3(0, 0, 10), 1.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3&)
         {
             const double angle = TurnAngle(1.0, 0.0, 10.0, 1.0, 0.0) * DEG; // positive turns +z toward +x
             EXPECT_NEAR(p.Direction.x, std::sin(angle), 1e-7);
             EXPECT_NEAR(p.Direction.z, std::cos(angle), 1e-7);
         }},
        {"turn below full control speed, steering left, doubled turn factor",
         [](Json& t) { t["groundTable"]["TurnFactors"] = {2.0, 2.0, 2.0}; }, 0.0f, Vector3(0, 0, 4), -1.0f, 0.0f,
         0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3&)
         {
             // At 4 m/s the rate is 40 % of 55, which is 22, doubled to 44 by the ground. The turn
             // is about -0.021 degrees.
             const double angle = TurnAngle(-1.0, 0.0, 4.0, 2.0, 0.0) * DEG;
             EXPECT_LT(angle, 0.0);
             EXPECT_NEAR(p.Direction.x, std::sin(angle), 1e-7);
         }},
        {"turn in a tuck with sliding edges: the rate is divided by the slide",
         {}, 0.0f, Vector3(0, 0, 12), 1.0f, 1.0f, 0.0f, 2.0f,
         [](SkierPhysics4& p, const Vector3&)
         {
             // 12 m/s already gives full control. The pose after the tick is 0.08, so q = 0.54 and
             // the rate is 52.6, halved to 26.3 by the slide.
             const double angle = TurnAngle(1.0, 1.0, 12.0, 1.0, 2.0) * DEG;
             EXPECT_NEAR(p.Direction.x, std::sin(angle), 1e-7);
         }},
        {"slope force down the fall line",
         {}, 0.25f, Vector3(0, 0, 6), 0.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         {
             // Normal of y = -0.25 z; the downhill direction within the surface has the component cos(steep) along
             // the horizontal direction, and the force is -sin(down x steep) m g_y.
             const double steep = std::atan(0.25);
             const double down = std::cos(steep);
             // For a grade of 0.25 this is about 0.046 m/s. G_Y is negative, so the leading minus
             // makes the gain downhill positive.
             const double dv = -std::sin(down * steep) * G_Y * DT;
             EXPECT_NEAR(p.Velocity.z - before.z, dv, 2e-6);
             EXPECT_NEAR(p.Steepness, steep, 1e-6);
             EXPECT_NEAR(p.Downward, down, 1e-6);
         }},
        {"snow removal without turning is exactly the table's value",
         [](Json& t) { t["groundTable"]["SnowRemovalResistances"] = {35.0, 35.0, 35.0}; }, 0.0f, Vector3(0, 0, 10),
         0.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         { EXPECT_NEAR(p.Velocity.z - before.z, -1.0 * 35.0 / SKIER_MASS * DT, 1e-6); }},
        {"snow removal turning right grows by the angle over the speed",
         [](Json& t) { t["groundTable"]["SnowRemovalResistances"] = {35.0, 35.0, 35.0}; }, 0.0f, Vector3(0, 0, 10),
         1.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         {
             // The angle enters in degrees: 1 + 0.0264 / 10 = 1.00264. On a base loss of 0.01 m/s
             // that adds 2.6e-5, still well above the tolerance of 1e-6.
             const double k = 1.0 + TurnAngle(1.0, 0.0, 10.0, 1.0, 0.0) / 10.0;
             EXPECT_GT(k, 1.0);
             EXPECT_NEAR(p.Velocity.z - before.z, -k * 35.0 / SKIER_MASS * DT, 1e-6);
         }},
        {"snow removal turning left shrinks",
         [](Json& t) { t["groundTable"]["SnowRemovalResistances"] = {35.0, 35.0, 35.0}; }, 0.0f, Vector3(0, 0, 10),
         -1.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         {
             // The angle keeps its sign, so a left turn lowers the factor to 0.99736 where an
             // absolute value would raise it.
             const double k = 1.0 + TurnAngle(-1.0, 0.0, 10.0, 1.0, 0.0) / 10.0;
             EXPECT_LT(k, 1.0);
             EXPECT_NEAR(p.Velocity.z - before.z, -k * 35.0 / SKIER_MASS * DT, 1e-6);
         }},
        {"glide friction below the cap",
         [](Json& t) { t["groundTable"]["GlideCoefficients"] = {0.05, 0.05, 0.05}; }, 0.0f, Vector3(0, 0, 10),
         0.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         {
             // The loss is 0.05 * 9.81 * 0.02 = 0.00981 m/s. The coefficient of 50 in the next
             // case would take 9.81 m/s from a skier doing 1.5, so there the cap decides.
             EXPECT_NEAR(p.Velocity.z - before.z, -0.05 * -G_Y * DT, 1e-6);
             EXPECT_NEAR(p.GlideCoefficient, 0.05, 1e-7);
         }},
        {"glide friction capped at what stops the skier within the tick",
         [](Json& t) { t["groundTable"]["GlideCoefficients"] = {50.0, 50.0, 50.0}; }, 0.0f, Vector3(0, 0, 1.5f),
         0.0f, 0.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3&) { EXPECT_NEAR(p.Velocity.z, 0.0, 1e-6) << "stopped, not reversed"; }},
        {"air drag by the speed along the direction, against the velocity",
         [](Json& t)
         {
             t["constants"]["AirDensity"] = 1.2;
             t["constants"]["SkierDragCoefficient"] = 0.9;
             t["constants"]["SkierAreaStandingPose"] = 0.6;
             t["constants"]["SkierAreaHockePose"] = 0.3;
         },
         0.0f, Vector3(0, 6, 20), 0.0f, 1.0f, 0.0f, 0.0f,
         [](SkierPhysics4& p, const Vector3& before)
         {
             // Speed 20 along +z although |V| = 20.88; area at the tick's pose q.
             const double q = (ForwardAfterOneTick(1.0) + 1.0) * 0.5;
             // With q = 0.54 the area is 0.438, which makes the drag below about 94.6 N.
             const double area = Lerp(0.6, 0.3, q);
             const double drag = 20.0 * 20.0 * area * 0.9 * 0.5 * 1.2;
             // The vertical speed does not raise the size of the drag, but it tilts its direction:
             // about 95.8 % of the force acts along z.
             const double alongZ = 20.0 / std::sqrt(6.0 * 6.0 + 20.0 * 20.0);
             EXPECT_NEAR(p.Velocity.z - before.z, -drag * alongZ / SKIER_MASS * DT, 1e-5);
         }},
    };
    for (const TickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::SkierTestWorld world;
        if (c.grade >= 0.0f)
        {
            world.AddGround(c.grade, 2000.0f);
        }
        Json t = FormulaTemplate();
        if (c.configure)
        {
            c.configure(t);
        }
        SkierPhysics4* physics = world.MakeSkier(t);
        ASSERT_NE(physics, nullptr);
        physics->SetTo(Vector3::Zero(), Vector3::Forward());
        physics->SetSimulationPhase(Phase::Racing);
        // Two still ticks: the legs find the ground, the next tick sees the contact.
        physics->SetTestingValues(c.groundProperty, 0.0f, 0.0f);
        world.Tick(*physics, 2);
        // Set after the still ticks, which on a slope have already changed the velocity. The check
        // measures from exactly this value.
        physics->Velocity = c.velocity;
        physics->Direction = Vector3::Forward();
        // The tick reads this value from the tick before when it limits the turn, so it has to be
        // planted before the tick runs.
        physics->RelativeCorrectionForce = c.relativeCorrection;
        // Forward pose comes before steering here, the reverse of the x, y order in the table.
        physics->SetTestingValues(c.groundProperty, c.y, c.x);
        world.Tick(*physics);
        c.check(*physics, c.velocity);
    }
}

TEST(SkierPhysics4Formulas, PoseAndBalanceLimitersAndTheBodysLeanInput)
{
    using namespace formula;
    struct Case
    {
        float x;
        float y;
        float speed;
        bool ground;
    };
    // The rows cover both sides of the limiters: full inputs, inputs small enough to be held back
    // by their own size, both signs, and flight. The speeds lie below, between and above the ends
    // of the lean range.
    const Case cases[] = {{1.0f, 1.0f, 10.0f, true},  {0.05f, 0.5f, 10.0f, true}, {-1.0f, -1.0f, 1.0f, true},
                          {0.3f, 0.0f, 8.5f, true},   {1.0f, 0.0f, 20.0f, true},  {1.0f, 0.0f, 0.0f, false},
                          {-0.5f, 1.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y) + " speed " + std::to_string(c.speed) +
                     (c.ground ? "" : " airborne"));
        test::SkierTestWorld world;
        if (c.ground)
        {
            world.AddGround(0.0f, 2000.0f);
        }
        SkierPhysics4* physics = world.MakeSkier(FormulaTemplate());
        physics->SetTo(Vector3::Zero(), Vector3::Forward());
        physics->SetSimulationPhase(Phase::Racing);
        physics->SetTestingValues(0.0f, 0.0f, 0.0f);
        // The inputs are zero during these ticks, so pose and balance are still 0 when the
        // measured tick starts, as the helper functions assume.
        world.Tick(*physics, 2);
        physics->Velocity = Vector3(0.0f, 0.0f, c.speed);
        physics->Direction = Vector3::Forward();
        physics->SetTestingValues(0.0f, c.y, c.x);
        world.Tick(*physics);

        const double forward = ForwardAfterOneTick(c.y);
        // The balance depends on the pose reached in the same tick, so the limited forward value
        // is passed on and not the raw input.
        const double balance = BalanceAfterOneTick(c.x, forward, !c.ground);
        EXPECT_NEAR(physics->GetCurrentForward(), forward, 1e-7);
        EXPECT_NEAR(physics->GetCurrentBalance(), balance, 1e-7);
        // The body leans with 30 % of the steering up to 2 m/s and all of it from 15 m/s on.
        EXPECT_NEAR(physics->Balancer()->InputDirectionPose, balance * Lerp(0.3, 1.0, InverseLerp(2.0, 15.0, c.speed)),
                    1e-7);
    }
}

} // namespace
} // namespace korveld
