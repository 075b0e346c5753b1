/*
 * Drives the finish controller by hand along a straight 100 m path and checks the speed, target
 * position, pose, animation and camera zoom it asks for. The fixture builds the path and a skier
 * standing 3 m beside it; Run calls HandleSteering again and again and records what comes out.
 * Since the skier stands still, the progress in those records comes from the controller's own
 * distance along the path. Each test makes a new controller, because its state moves forward
 * through the finish.
 */
#include "game/physics/FinishController.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "game/course/FinishSpline.h"
#include "game/physics/SkierPhysics4.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;
using State = FinishController::EState;

class FinishControllerTest : public ::testing::Test
{
protected:
    FinishControllerTest()
    {
        // The points must be in place before Init, after which GetLength answers 100. The path
        // runs along +z at x = 0, so a target's x is its sideways offset from the path.
        spline = world.Scene->CreateGameObject("run-out")->AddComponent<FinishSpline>();
        spline->Points = {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 50.0f), Vector3(0.0f, 0.0f, 100.0f)};
        spline->Init();
        physics = world.MakeSkier(test::TestSkierTemplate());
        physics->SetTo(Vector3(3.0f, 0.0f, 0.0f), Vector3::Forward()); // 3 m beside the path
    }

    // Inputs and results of one HandleSteering call. The progress is taken before the call, the
    // other values after it.
    struct Call
    {
        float progress;
        float desiredSpeed;
        Vector3 position;
        float forward;
        float steering;
        State state;
    };
    /// Runs the controller like the physics does (the skier itself does not move here).
    std::vector<Call> Run(FinishController& controller, int calls)
    {
        std::vector<Call> out;
        for (int i = 0; i < calls; ++i)
        {
            Call call;
            // Reading the distance before the call pairs each speed with the progress it was
            // computed from. Read afterwards, it would already include this call's advance and the
            // exact speed comparison would fail.
            call.progress = controller.DistAlongSpline() / spline->GetLength();
            float forward = 0.0f;
            float steering = 0.0f;
            float speed = 0.0f;
            // Position and direction go in as the skier's own values and may be overwritten. A
            // controller that does nothing therefore returns the skier's position, which the test
            // of the too short path relies on.
            Vector3 position = physics->GetPosition();
            Vector3 direction = physics->ForwardVector();
            controller.HandleSteering(*physics, forward, steering, speed, position, direction);
            call.desiredSpeed = speed;
            call.position = position;
            call.forward = forward;
            call.steering = steering;
            call.state = controller.State();
            out.push_back(call);
        }
        return out;
    }

    // The world comes first because the spline and the skier are created in it; the two pointers
    // are plain references that nothing here deletes.
    test::SkierTestWorld world;
    FinishSpline* spline = nullptr;
    SkierPhysics4* physics = nullptr;
};

TEST_F(FinishControllerTest, TargetSpeedFallsFromTwentyToZeroAlongThePathAndTheOffsetFadesByHalfway)
{
    ASSERT_FLOAT_EQ(spline->GetLength(), 100.0f);
    FinishController controller(&world.Race, spline);
    const std::vector<Call> calls = Run(controller, 800);
    for (const Call& call : calls)
    {
        // The speed and offset formulas hold only while the skier is led along the path, so the
        // comparison ends at the first stopped call.
        if (call.state == State::Stopped)
        {
            break;
        }
        const float t = call.progress;
        // Two straight pieces meet at 15 when t is 0.8. At t = 0.4 the speed is Lerp(20, 15, 0.5)
        // = 17.5, and at t = 0.9 it is Lerp(15, 0, 0.5) = 7.5.
        const float expected = t < 0.8f ? engine::Mathf::Lerp(20.0f, 15.0f, t * 1.25f)
                                        : engine::Mathf::Lerp(15.0f, 0.0f, (t - 0.8f) * 5.0f);
        ASSERT_FLOAT_EQ(call.desiredSpeed, expected) << "progress " << t;
        if (t >= 0.5f)
        {
            ASSERT_NEAR(call.position.x, 0.0f, 1e-4f) << "on the path from half-way, progress " << t;
        }
        else
        {
            // The 3 m offset shrinks linearly and is gone at half-way: at t = 0.25 it is 3 * (1 -
            // 0.5) = 1.5 m.
            ASSERT_NEAR(call.position.x, 3.0f * (1.0f - t / 0.5f), 1e-3f) << "progress " << t;
        }
    }
    EXPECT_FLOAT_EQ(engine::Mathf::Lerp(20.0f, 15.0f, 0.5f * 1.25f), 16.875f);
    EXPECT_EQ(calls.back().state, State::Stopped);
    EXPECT_EQ(calls.back().forward, -1.0f) << "stopped: standing";
    EXPECT_EQ(calls.back().position, physics->GetPosition()) << "stopped: the target stays at the skier";
    EXPECT_NEAR(calls[300].forward, -1.0f, 0.05f) << "upright from 70 % of the path";
}

TEST_F(FinishControllerTest, WinOrLoseAnimationStartsOnceAndTheCameraZoomsOutThenBack)
{
    for (bool won : {true, false})
    {
        world.Race.Won = won;
        world.Race.Zooms.clear();
        auto& visuals = *physics->GetComponent<test::CountingVisuals>();
        // The same skier serves both rounds and its counters keep running, so each round compares
        // against the counts it started with.
        const int wins = visuals.Wins;
        const int losses = visuals.Losses;
        FinishController controller(&world.Race, spline);
        const std::vector<Call> calls = Run(controller, 800);
        int firstAnim = -1;
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            if (calls[i].state == State::FinishAnim && firstAnim < 0)
            {
                firstAnim = static_cast<int>(i);
            }
        }
        // The animation must not start on the very first call, since the check below needs the
        // call before it. The two progress values then enclose the threshold of 0.94.
        ASSERT_GE(firstAnim, 1);
        EXPECT_GT(calls[static_cast<std::size_t>(firstAnim)].progress, 0.94f);
        EXPECT_LE(calls[static_cast<std::size_t>(firstAnim) - 1].progress, 0.94f);
        EXPECT_EQ(visuals.Wins - wins, won ? 1 : 0);
        EXPECT_EQ(visuals.Losses - losses, won ? 0 : 1);
        EXPECT_EQ(world.Race.Zooms, (std::vector<float>{10.0f, 1.0f}));
    }
}

TEST_F(FinishControllerTest, APathOfFewerThanTwoSamplesIsNotUsed)
{
    // Calling Init again replaces the fixture's path with one of a single point.
    spline->Points = {Vector3(0.0f, 0.0f, 0.0f)};
    spline->Init();
    FinishController controller(&world.Race, spline);
    engine::LogCapture log;
    const std::vector<Call> calls = Run(controller, 3);
    for (const Call& call : calls)
    {
        EXPECT_EQ(call.position, physics->GetPosition());
        EXPECT_EQ(call.forward, 0.0f);
    }
    // Three calls give one warning in all, so the controller does not repeat it on every tick.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(world.Race.Zooms.empty());
}

} // namespace
} // namespace korveld
