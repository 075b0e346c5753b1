/*
 * Tests the automatic lean of the slalom skier, from its plain functions up to whole runs. A
 * course of poles and a racer holding the next gate number feed the physics, which turns the
 * nearest pole into a lean target, smooths it tick by tick and hands the result to the slalom
 * balancer as its input lean. The last test records a steered run, encodes its stream and
 * simulates it again in a fresh world, comparing the two to the bit.
 */
#include "game/physics/SkierPhysicsSlalom1.h"

#include "engine/scene/GameObject.h"
#include "game/course/IRaceCourse.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkierSlalomBalancer1.h"
#include "game/race/input/InputStream.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;
using Json = nlohmann::json;

// Swaps the implementation and race type in the common test template; the dynamic_casts to
// SkierPhysicsSlalom1 below depend on that implementation name.
Json SlalomTemplate()
{
    Json t = test::TestSkierTemplate();
    t["implementation"] = "SkierPhysicsSlalom1";
    t["raceType"] = "Slalom";
    return t;
}

/// A course of single poles: the nearest pole from lastPassedGate - 1 on, with its lean direction.
class PoleCourse final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(PoleCourse)
    PoleCourse() = default;
    void UpdateVisibility(const Vector3&, const Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    std::optional<CourseTurn> GetClosestTurn(const Vector3& position, const Vector3& /*direction*/,
                                             std::int32_t lastPassedGate) const override
    {
        std::optional<CourseTurn> best;
        float bestDistance = std::numeric_limits<float>::max();
        // Clamped at 0 before the cast, since a negative number turned into size_t would be huge
        // and skip the whole list. Gate 2 starts the search at index 1; gates 1, 0 and below start
        // at index 0.
        for (std::size_t i = static_cast<std::size_t>(std::max(0, lastPassedGate - 1)); i < Poles.size(); ++i)
        {
            const float d = (Poles[i].Position - position).SqrMagnitude();
            // Strictly less, so of two poles at the same distance the earlier one wins. With no
            // pole from the start index on, best stays empty.
            if (d < bestDistance)
            {
                bestDistance = d;
                best = Poles[i];
            }
        }
        ++Queries;
        LastGateAsked = lastPassedGate;
        return best;
    }

    std::vector<CourseTurn> Poles;
    // Mutable because the query is const; a test reads both counters afterwards to see that the
    // physics asked, and from which gate.
    mutable int Queries = 0;
    mutable std::int32_t LastGateAsked = -100;

private:
    // A copy takes over the base part only: it begins with no poles and with fresh counters.
    PoleCourse(const PoleCourse& other) : TrackRenderer(other) {}
};

struct GateRacer : public ISkierRacer
{
    bool IsVisible() const override { return true; }
    std::int32_t NextFlagPairIndex() const override { return NextGate; }
    // Set by the tests themselves; nothing in this struct counts gates.
    std::int32_t NextGate = 1;
};

TEST(SkierSlalomBalancer1, SmoothPoseAndLeanCancelsOppositeLeansAndKeepsTheStrongerOfOneSign)
{
    struct Case
    {
        float pose;
        float lean;
        float expected;
    };
    // Opposite signs add up, so 0.5 and -0.3 leave 0.2. Equal signs do not: 0.6 and 0.8 give 0.8,
    // the one further from zero. Both rules keep the result within -1 to 1 as long as the inputs
    // are.
    for (const Case& c : {Case{0.5f, -0.3f, 0.2f}, Case{0.6f, 0.8f, 0.8f}, Case{-0.7f, -0.2f, -0.7f},
                          Case{-0.9f, 0.9f, 0.0f}, Case{0.0f, -0.4f, -0.4f}, Case{-0.5f, 0.0f, -0.5f},
                          Case{0.8f, 0.8f, 0.8f}, Case{0.9f, 0.7f, 0.9f}, Case{-0.8f, -0.9f, -0.9f}})
    {
        EXPECT_FLOAT_EQ(SkierSlalomBalancer1::SmoothPoseAndLean(c.pose, c.lean), c.expected)
            << c.pose << ", " << c.lean;
    }
    // A zero lean always gives the pose back, whatever its sign.
    for (float pose : {-1.0f, -0.3f, 0.0f, 0.4f, 1.0f})
    {
        EXPECT_EQ(SkierSlalomBalancer1::SmoothPoseAndLean(pose, 0.0f), pose);
    }
}

TEST(SkierPhysicsSlalom1, LeanTargetIsFullOnlyAtSpeedCloseToAPoleInLineWithTheHeading)
{
    struct Case
    {
        const char* what;
        Vector3 pole;
        float speed;
        std::int32_t curveDirection;
        float expected;
    };
    // The skier at the origin heading +z; its right is +x.
    for (const Case& c : {
             // This row is the full lean: 12 m/s with a pole 0.5 m ahead. The others show where it
             // fades. A speed of 7.5 m/s halves it, as does a distance of 2.5 m or a sideways
             // offset of 0.5 m. The sign follows curveDirection and not the side the pole stands
             // on: a pole at x = -0.5 with direction 1 still gives +0.5.
             Case{"on the line, close, fast", Vector3(0.0f, 0.0f, 0.5f), 12.0f, 1, 1.0f},
             Case{"the other way round", Vector3(0.0f, 0.0f, 0.5f), 12.0f, -1, -1.0f},
             Case{"behind counts as well", Vector3(0.0f, 0.0f, -0.5f), 12.0f, 1, 1.0f},
             Case{"below 5 m/s", Vector3(0.0f, 0.0f, 0.5f), 4.9f, 1, 0.0f},
             Case{"going backwards", Vector3(0.0f, 0.0f, 0.5f), -12.0f, 1, 0.0f},
             Case{"half way to full speed", Vector3(0.0f, 0.0f, 0.5f), 7.5f, 1, 0.5f},
             Case{"4 m away", Vector3(0.0f, 0.0f, 4.0f), 12.0f, 1, 0.0f},
             Case{"2.5 m away", Vector3(0.0f, 0.0f, 2.5f), 12.0f, 1, 0.5f},
             Case{"1 m aside", Vector3(1.0f, 0.0f, 0.0f), 12.0f, 1, 0.0f},
             Case{"half a metre aside", Vector3(-0.5f, 0.0f, 0.0f), 12.0f, 1, 0.5f},
             Case{"no passing side", Vector3(0.0f, 0.0f, 0.5f), 12.0f, 0, 0.0f},
             Case{"height does not count", Vector3(0.0f, 30.0f, 0.5f), 12.0f, 1, 1.0f},
         })
    {
        const CourseTurn turn{c.pole, c.curveDirection};
        EXPECT_FLOAT_EQ(SkierPhysicsSlalom1::LeanTargetFor(Vector3::Zero(), Vector3::Forward(), c.speed, turn),
                        c.expected)
            << c.what;
    }
}

class SkierPhysicsSlalom1Test : public ::testing::Test
{
protected:
    // Uses EXPECT_NE because gtest's fatal asserts cannot stand in a function that returns a
    // value. A skier of the wrong type comes back as null, so callers have to assert on the result
    // before using it.
    SkierPhysicsSlalom1* Place(test::SkierTestWorld& w, InputStream* stream, Phase phase, ISkierRacer* racer)
    {
        auto* physics = dynamic_cast<SkierPhysicsSlalom1*>(w.MakeSkier(SlalomTemplate(), stream, "slalom", racer));
        EXPECT_NE(physics, nullptr);
        if (physics != nullptr)
        {
            physics->SetTo(Vector3::Zero(), Vector3::Forward());
            physics->SetSimulationPhase(phase);
        }
        return physics;
    }

    PoleCourse* AddCourse(test::SkierTestWorld& w)
    {
        auto* course = w.Scene->CreateGameObject("poles")->AddComponent<PoleCourse>();
        // TerrainLayer takes a bit mask, TrackLayer the bare layer number.
        course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
        course->TrackLayer = test::SKIER_TRACK_LAYER;
        // Poles every 12 m down the fall line, alternating half a metre either side, leaning into each turn.
        for (int i = 0; i < 40; ++i)
        {
            const float side = i % 2 == 0 ? 0.5f : -0.5f;
            // The poles stay at height 0 although the ground falls away. That does not disturb the
            // search for the nearest one, because the height difference adds the same amount to
            // each squared distance.
            course->Poles.push_back(
                CourseTurn{Vector3(side, 0.0f, 12.0f * static_cast<float>(i + 1)), i % 2 == 0 ? 1 : -1});
        }
        w.Race.Course = course;
        return course;
    }
};

TEST_F(SkierPhysicsSlalom1Test, TheLeanFollowsTheNearestPoleThroughItsSmoothingAndTiltsTheBody)
{
    test::SkierTestWorld w;
    w.AddGround(0.25f);
    PoleCourse* course = AddCourse(w);
    GateRacer racer;
    // Stays at 3 for the whole run, so the physics keeps asking with gate 2 and the course
    // searches from index 1 on, leaving out the first pole at 12 m.
    racer.NextGate = 3;
    SkierPhysicsSlalom1* physics = Place(w, nullptr, Phase::Racing, &racer);
    ASSERT_NE(physics, nullptr);
    auto* balancer = physics->GetComponent<SkierSlalomBalancer1>();
    ASSERT_NE(balancer, nullptr);
    EXPECT_EQ(physics->Balancer(), balancer) << "the slalom balancer is the one driven";

    float maxLean = 0.0f;
    float maxStep = 0.0f;
    bool leanMatchesBody = true;
    for (int i = 0; i < 400; ++i)
    {
        const float before = physics->CurrentLean();
        w.Tick(*physics);
        maxLean = std::max(maxLean, std::fabs(physics->CurrentLean()));
        maxStep = std::max(maxStep, std::fabs(physics->CurrentLean() - before));
        EXPECT_LE(std::fabs(physics->CurrentLean()), 1.0f);
        // The body lean is the steering lean blended with the automatic one (the physics steers nothing here).
        leanMatchesBody = leanMatchesBody && balancer->InputLean == physics->CurrentLean();
    }
    EXPECT_EQ(course->LastGateAsked, 2) << "the search starts from the gate before the next one";
    EXPECT_GT(course->Queries, 0);
    EXPECT_TRUE(leanMatchesBody);
    // With the step limit below, 0.027 per tick, a lean above 0.2 takes at least eight ticks to
    // build up, so one brief target cannot satisfy this.
    EXPECT_GT(maxLean, 0.2f) << "the skier ran past poles at speed";
    EXPECT_GT(physics->GetSpeedMps(), 10.0f);
    // At most a third of the steering's rate limit per tick (0.3 of lerp(0.15, 0.12, p) x 0.6 in the test template).
    EXPECT_LE(maxStep, 0.3f * 0.15f * 0.6f + 1e-6f);
}

TEST_F(SkierPhysicsSlalom1Test, WithoutARaceOrACourseTheTickRunsOnItsOwnFrameWithoutLean)
{
    test::SkierTestWorld w;
    auto* physics = dynamic_cast<SkierPhysicsSlalom1*>(w.MakeSkier(SlalomTemplate()));
    ASSERT_NE(physics, nullptr);
    // A null race makes the physics tick itself, so the loop steps the host and does not call
    // w.Tick. Ten steps of 0.02 s have to give ten frames.
    physics->Init(nullptr, nullptr, nullptr);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Starting);
    physics->SetTestingValues(0.0f, 0.0f, 0.5f);
    const float y0 = physics->GetPosition().y;
    for (int i = 0; i < 10; ++i)
    {
        w.Host.Step(0.02);
    }
    EXPECT_EQ(physics->TestFrame(), 10u);
    EXPECT_LT(physics->GetPosition().y, y0) << "no ground without a race: the skier falls, but it ticks";
    EXPECT_EQ(physics->LeanTarget(), 0.0f);
    EXPECT_EQ(physics->CurrentLean(), 0.0f);
}

TEST_F(SkierPhysicsSlalom1Test, PrewarmRunsBeforeTheRacersAreLoadedAndSetToStartKeepsThePhase)
{
    test::SkierTestWorld w;
    w.AddGround(0.0f);
    SkierPhysicsSlalom1* physics = Place(w, nullptr, Phase::Prewarm, nullptr);
    ASSERT_NE(physics, nullptr);
    // Cleared after the skier is placed and before the first tick: in prewarm the physics has to
    // run even though the racers are not loaded.
    w.Race.Loaded = false;
    const float y0 = physics->GetPosition().y;
    w.Tick(*physics, 5);
    EXPECT_NE(physics->GetPosition().y, y0) << "the legs settle in prewarm";

    // Racing is set first so that a SetToStart which changed the phase would be noticed.
    physics->SetSimulationPhase(Phase::Racing);
    physics->SetToStart();
    EXPECT_EQ(physics->GetSimulationPhase(), Phase::Racing);
    EXPECT_EQ(physics->CurrentLean(), 0.0f);
    EXPECT_EQ(physics->LeanChange(), 0.0f);
}

/// One recorded slalom run and its re-simulation from the encoded stream, each in a world of its own.
struct SlalomRun
{
    // The encoded stream as it stands after the last tick; the live run's string is the input of
    // the second simulation.
    std::string Replay;
    Vector3 Position;
    Vector3 Velocity;
    Vector3 Direction;
    // Largest absolute lean over all ticks. It covers the middle of the run, which the final
    // position, velocity and direction show only indirectly.
    float MaxLean = 0.0f;
    // Has to be 0 for the ghost: a correction would pull it back onto the recorded path and could
    // hide a drift from the final comparison.
    std::uint32_t Corrected = 0;
};

// Records a run when replay is null and plays the given stream back otherwise. World, course,
// starting pose and number of frames are the same in both cases, so the input source is the one
// thing that differs.
SlalomRun Simulate(const std::string* replay)
{
    test::SkierTestWorld w;
    w.AddGround(0.25f);
    auto* course = w.Scene->CreateGameObject("poles")->AddComponent<PoleCourse>();
    course->TerrainLayer = 1u << test::SKIER_TERRAIN_LAYER;
    for (int i = 0; i < 60; ++i)
    {
        // Poles 2 m off the middle lie beyond the 1 m at which the lean target is already 0, so
        // the lean depends on the steering carrying the skier towards a pole.
        course->Poles.push_back(CourseTurn{Vector3(i % 2 == 0 ? 2.0f : -2.0f, 0.0f, 10.0f * static_cast<float>(i + 1)),
                                           i % 2 == 0 ? 1 : -1});
    }
    w.Race.Course = course;
    GateRacer racer;
    std::unique_ptr<InputStream> stream =
        replay != nullptr ? std::make_unique<InputStream>(*replay) : std::make_unique<InputStream>();
    if (replay != nullptr)
    {
        stream->SetMode(InputStream::EMode::Replay);
    }
    else
    {
        // Set for the live run only. Whatever effect it has on the motion must reach the ghost
        // through the encoded data.
        stream->SetStartFactor(1.0f);
    }
    auto* physics = dynamic_cast<SkierPhysicsSlalom1*>(w.MakeSkier(SlalomTemplate(), stream.get(), "slalom", &racer));
    SlalomRun run;
    if (physics == nullptr)
    {
        // An empty run has an empty Replay, which stops the determinism test at its first
        // assertion.
        return run;
    }
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Starting);
    for (std::uint32_t frame = 0; frame < 1200; ++frame)
    {
        if (replay == nullptr)
        {
            const float steer = std::sin(static_cast<float>(frame) * 0.05f);
            // The steering swings once in about 126 frames. The second axis changes every 150
            // frames, and the flag is on for frames 481 to 499 and 981 to 999, so the stream has
            // to carry changes in all three values.
            stream->SetInput(frame, steer, frame % 300 < 150 ? 0.5f : -0.2f, frame % 500 > 480);
        }
        // Poles stand 10 m apart, so at z = 25 the next gate is 3; the search then starts at index
        // 1, the pole at z = 20 just passed. As the gate comes from the skier's own position, a
        // ghost that drifted could also be given different gates.
        racer.NextGate = 1 + static_cast<std::int32_t>(physics->GetPosition().z / 10.0f);
        w.Tick(*physics);
        run.MaxLean = std::max(run.MaxLean, std::fabs(physics->CurrentLean()));
    }
    run.Position = physics->GetPosition();
    run.Velocity = physics->Velocity;
    run.Direction = physics->Direction;
    run.Corrected = physics->CorrectedKeyframes();
    run.Replay = stream->GetEncodedData();
    return run;
}

bool SameBits(const Vector3& a, const Vector3& b)
{
    // Stricter than ==, which would accept 0.0 for -0.0.
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

TEST(SkierPhysicsSlalom1Determinism, ARecordedRunReSimulatesBitForBitFromItsEncodedStream)
{
    const SlalomRun live = Simulate(nullptr);
    ASSERT_FALSE(live.Replay.empty());
    EXPECT_GT(live.MaxLean, 0.2f) << "the run leans past poles, so the lean is part of what is re-simulated";
    const SlalomRun ghost = Simulate(&live.Replay);
    EXPECT_EQ(ghost.Corrected, 0u) << "no keyframe changed a bit of the ghost";
    EXPECT_TRUE(SameBits(ghost.Position, live.Position));
    EXPECT_TRUE(SameBits(ghost.Velocity, live.Velocity));
    EXPECT_TRUE(SameBits(ghost.Direction, live.Direction));
    // Compared without tolerance, like the vectors: equal inputs must give the same lean at its
    // peak.
    EXPECT_EQ(ghost.MaxLean, live.MaxLean);
}

} // namespace
} // namespace korveld
