/*
 * Runs the skier bench and the motion test in a simulated test world, one fixed step of 0.02 s per
 * frame, and checks what they log and the state they leave. BenchRun builds the bench scene from a
 * list of setups, steps it and keeps the bench's own log lines with their frame numbers. The bench
 * tests compare these lines with expected texts, then look at the index, flags and setups of the
 * bench. The motion test has no log to compare: it puts a slalom skier in the wrong place and
 * checks that one step brings it to the start.
 */
#include "game/testtools/SkierTests.h"

#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/GameObject.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierPhysicsSlalom1.h"
#include "game/testtools/SkierBenchScene.h"
#include "game/testtools/SkierMotionTest.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::test
{
namespace
{

/// A bench log line with the frame it was written in.
struct BenchLine
{
    // Counted over all Run calls of a BenchRun, not from the start of each call.
    int frame;
    std::string text;
};

/// Builds the bench scene with `setups` and runs it for `frames` frames of one fixed step each.
struct BenchRun
{
    // Uses World while the members are still being built, so World has to stay declared before
    // Built.
    explicit BenchRun(std::vector<TestSetup> setups) : Built(SkierBenchScene::Build(*World.Scene, std::move(setups))) {}

    void Run(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            // Cleared before each step, so the lines found afterwards were written in this very
            // frame and are collected once.
            Log.Clear();
            World.Host.StepFrames(1, 0.02);
            for (const auto& line : Log.Lines())
            {
                // Keeps lines that begin with "test " and drops whatever else the engine or the
                // physics logs.
                if (line.text.rfind("test ", 0) == 0)
                {
                    Lines.push_back({Frame, line.text});
                }
            }
            ++Frame;
        }
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const BenchLine& line : Lines)
        {
            texts.push_back(line.text);
        }
        return texts;
    }

    SkierTestWorld World;
    engine::LogCapture Log;
    SkierBenchScene Built;
    std::vector<BenchLine> Lines;
    int Frame = 0;
};

// 1500 frames are 30 simulated seconds, enough for two experiments to end at their height limit
// and for the third to finish its turn.
TEST(SkierTests, TheExperimentsRunInTurnAndLogTheGoldenFigures)
{
    // Set to the default first, so the check further down proves that the bench itself changes the
    // rate.
    engine::QualitySettings::Get().SetTargetFrameRate(engine::QualitySettings::DEFAULT_TARGET_FRAME_RATE);
    BenchRun bench({
        {"straight", true, 0.2f, 0.5f, 0.5f, 20.0f, 0.0f, 0.0f, 0.0f, 30.0f},
        {"skipped", false, 0.2f, 0.5f, 0.5f, 20.0f, 0.0f, 0.0f, 0.0f, 30.0f},
        // A turn pose of 0 never turns, whatever the turn speed.
        {"tuck", true, 0.8f, 0.8f, 0.2f, 25.0f, 1.0f, 0.0f, 30.0f, 30.0f},
        {"turn", true, 0.2f, 0.5f, 0.5f, 25.0f, 0.0f, 0.6f, 40.0f, 60.0f},
    });
    bench.Run(1500);

    // Compared as whole texts, so a change in the physics, the step length or the number format
    // shows here. An experiment ends in the first step beyond its limit: h = -30.123755 for a
    // limit of 30. The turn starts likewise at 40.07532 for a turn speed of 40.
    EXPECT_EQ(bench.Texts(), (std::vector<std::string>{
                                 "test straight started",
                                 "test straight ended, speed = 64.457664, h = -30.123755",
                                 "test tuck started",
                                 "test tuck ended, speed = 72.84765, h = -30.013971",
                                 "test turn started",
                                 "test turn, start turning, speed = 40.07532, h = -7.514247",
                                 "test turn, stopped turning at d = 0.9985276, speed = 56.31534, h = -21.878729",
                             }));
    EXPECT_EQ(engine::QualitySettings::Get().GetTargetFrameRate(), SkierTests::TARGET_FRAME_RATE);
    ASSERT_EQ(bench.Lines.size(), 7u);
    EXPECT_EQ(bench.Lines[1].frame, bench.Lines[2].frame) << "the next experiment starts in the step of the end";
    EXPECT_EQ(bench.Lines[3].frame, bench.Lines[4].frame);

    // Across the slope the turn experiment runs on without a height end, and its turn speed is used up.
    SkierTests& tests = *bench.Built.Bench;
    // The index counts the skipped setup too, so the third experiment to run is number 3.
    EXPECT_EQ(tests.TestNr(), 3);
    EXPECT_FALSE(tests.IsTurning());
    EXPECT_FALSE(tests.ReachedHeightLimit());
    // The bench clears the turn speed in its setup once the turn has been made. The tuck setup
    // keeps its 30, although that run reached 72.8, because it had no turn pose.
    EXPECT_EQ(tests.TestSetups[3].TurnAtSpeed, 0.0f);
    EXPECT_EQ(tests.TestSetups[2].TurnAtSpeed, 30.0f);
}

// The turn is logged only when a positive turn speed is reached with a turn pose set. With a speed
// of 0 or below the pose steers from the start, so there is no moment to report.
TEST(SkierTests, WithoutATurnSpeedOrATurnPoseNoTurnIsLogged)
{
    struct Case
    {
        const char* name;
        float turnPose;
        float turnAtSpeed;
        float expectedSide; // sign of the sideways drift: +1 to +x, 0 straight
    };
    for (const Case& c : {Case{"from the start", 0.5f, 0.0f, 1.0f}, Case{"negative speed", -0.5f, -10.0f, -1.0f},
                          Case{"no pose", 0.0f, 20.0f, 0.0f}})
    {
        SCOPED_TRACE(c.name);
        BenchRun bench({{"t", true, 0.2f, 0.5f, 0.5f, 20.0f, 0.0f, c.turnPose, c.turnAtSpeed, 0.0f}});
        bench.Run(150);
        EXPECT_EQ(bench.Texts(), std::vector<std::string>{"test t started"});
        const float x = bench.Built.Skier->GetPosition().x;
        if (c.expectedSide == 0.0f)
        {
            EXPECT_NEAR(x, 0.0f, 1e-4f);
        }
        else
        {
            // Multiplying by the expected sign lets one check serve both directions: a drift to -x
            // times -1 is positive.
            EXPECT_GT(x * c.expectedSide, 1.0f) << "the turn pose steers from the first step";
        }
        EXPECT_EQ(bench.Built.Bench->TestNr(), 0) << "no height limit: it runs on";
    }
}

TEST(SkierTests, InactiveSetupsAreSkippedAndTheBenchIdlesAfterTheLast)
{
    {
        // The fields left out keep the defaults of TestSetup; only the inactive flag matters here.
        BenchRun bench({{"a", false}, {"b", false}});
        bench.Run(20);
        EXPECT_TRUE(bench.Lines.empty());
        EXPECT_EQ(bench.Built.Bench->TestNr(), -1);
    }
    {
        BenchRun bench({{"only", true, 0.2f, 0.5f, 0.5f, 30.0f, 1.0f, 0.0f, 0.0f, 2.0f}, {"after", false}});
        bench.Run(400);
        ASSERT_EQ(bench.Lines.size(), 2u);
        EXPECT_EQ(bench.Lines[1].text.rfind("test only ended, speed = ", 0), 0u);
        // With no active setup left the index falls back to -1, the same as when none ever ran,
        // while the height flag still tells of the last end.
        EXPECT_EQ(bench.Built.Bench->TestNr(), -1);
        EXPECT_TRUE(bench.Built.Bench->ReachedHeightLimit());
    }
}

} // namespace
} // namespace korveld::test

namespace korveld::test
{
namespace
{

// The skier is deliberately placed away from the origin and turned to the right, so the checks on
// position and direction can only pass if the motion test has moved it.
TEST(SkierMotionTest, StartsTheSlalomSkierUnboundAtTheOriginInTheStartPhaseWithItsBodyInitialised)
{
    SkierTestWorld world;
    world.AddGround(0.2f);
    nlohmann::json slalom = TestSkierTemplate();
    slalom["implementation"] = "SkierPhysicsSlalom1";
    slalom["raceType"] = "Slalom";
    // The cast also proves that the "implementation" entry of the template chose the slalom class.
    auto* physics = dynamic_cast<SkierPhysicsSlalom1*>(world.MakeSkier(slalom, nullptr, "slalom"));
    ASSERT_NE(physics, nullptr);
    physics->SetTo(engine::Vector3(30.0f, 5.0f, 40.0f), engine::Vector3::Right());
    auto* visuals = physics->GetGameObject()->GetComponent<CountingVisuals>();
    const int initsBefore = visuals->Inits;
    auto* motion = world.Scene->CreateGameObject("motion test")->AddComponent<SkierMotionTest>();
    // Has to be assigned before the first step, in which the motion test takes the skier over.
    motion->SkierPhysics = physics;
    world.Host.StepFrames(1, 0.02);

    EXPECT_EQ(physics->GetSimulationPhase(), SkierPhysicsBase::ESimulationPhase::Starting);
    // Once by the physics' own Init, once more by the motion test after it chose the body's model.
    EXPECT_EQ(visuals->Inits, initsBefore + 2);
    // Not exactly 0, since the simulation has already run for a step.
    EXPECT_NEAR(physics->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(physics->GetPosition().z, 0.0f, 0.05f);
    EXPECT_GT(physics->ForwardVector().z, 0.99f);
    EXPECT_EQ(physics->GetPlayerLogic(), nullptr) << "no race binds it";
}

} // namespace
} // namespace korveld::test
