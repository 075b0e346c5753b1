/*
 * Checks the frame loop as a whole: the order of phases in a frame, the number of fixed steps,
 * focus and quit handling, the refusal of nested frames and which loop counts as current. Hooks,
 * components and tasks write to one trace, so a single comparison settles their order relative to
 * each other. Time is supplied by the tests, so step counts do not depend on how fast the machine
 * runs.
 */
#include "engine/scene/FrameLoop.h"

#include "SceneTestSupport.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

using test::LoopFixture;
using test::Recorder;
using Lines = std::vector<std::string>;

struct FrameCase
{
    const char* name;
    double frameSeconds;
    int fixedSteps;
};

class FrameOrderTest : public ::testing::TestWithParam<FrameCase>, public LoopFixture
{
};

// Resumes between Update and LateUpdate, as the expected lines below show. The trace is held by
// reference and must outlive the task.
Task<void> RecordAfterNextFrame(test::Trace& trace)
{
    co_await NextFrame();
    trace.Add("task:NextFrame");
}

Task<void> RecordAtEndOfFrame(test::Trace& trace)
{
    co_await EndOfFrame();
    trace.Add("task:EndOfFrame");
}

// One whole frame of a component that destroys its object in LateUpdate: every phase in its place, and the fixed
// steps (each followed by physics and collisions) as many as the frame's time holds.
TEST_P(FrameOrderTest, OneFrameRunsEveryPhaseInOrder)
{
    const FrameCase& c = GetParam();
    loop.InputHooks().Add([this] { trace.Add("input"); });
    loop.PhysicsStepHooks().Add([this](float step) { trace.Add("physics " + std::to_string(step)); });
    loop.CollisionHooks().Add([this] { trace.Add("collisions"); });
    loop.RenderHooks().Add([this] { trace.Add("render"); });

    GameObject* object = scene.CreateGameObject("skier");
    Recorder* recorder = AddRecorder(object, "a");
    recorder->onLateUpdate = [](Recorder& self) { Destroy(self.GetGameObject()); };
    // Takes the lines of the set-up away, so the trace later holds those of the frame alone.
    EXPECT_EQ(trace.Take(), (Lines{"a:Awake", "a:OnEnable"}));
    // Both tasks are started before the frame, so the frame under test is the one that resumes
    // them.
    recorder->StartTask(RecordAfterNextFrame(trace));
    recorder->StartTask(RecordAtEndOfFrame(trace));

    Frame(c.frameSeconds);

    Lines expected{"input", "a:Start"};
    for (int i = 0; i < c.fixedSteps; ++i)
    {
        // The step reaches the hook as a float, so the expected text is built from 0.02f in the
        // same way.
        expected.insert(expected.end(), {"a:FixedUpdate", "physics " + std::to_string(0.02f), "collisions"});
    }
    // The object destroyed in LateUpdate lives on through rendering and the end-of-frame task; its
    // OnDisable and OnDestroy close the frame.
    expected.insert(expected.end(), {"a:Update", "task:NextFrame", "a:LateUpdate", "render", "task:EndOfFrame",
                                     "a:OnDisable", "a:OnDestroy"});
    EXPECT_EQ(trace.Take(), expected);
    EXPECT_EQ(loop.FixedStepsLastFrame(), c.fixedSteps);
    EXPECT_EQ(scene.RootCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FixedSteps, FrameOrderTest,
                         ::testing::Values(FrameCase{"none", 0.01, 0}, FrameCase{"one", 0.02, 1},
                                           FrameCase{"three", 0.06, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

// frames lists unscaled seconds and stepsPerFrame the fixed steps expected in the frame at the
// same position, so both lists need the same length.
struct StepCase
{
    const char* name;
    std::vector<double> frames;
    float timeScale;
    std::vector<int> stepsPerFrame;
};

class FixedStepTest : public ::testing::TestWithParam<StepCase>, public LoopFixture
{
};

// Unconsumed time carries over; time scale 0 stops the steps; a hitch is capped through maximumDeltaTime.
TEST_P(FixedStepTest, StepsFollowScaledTime)
{
    const StepCase& c = GetParam();
    loop.GetTime().SetTimeScale(c.timeScale);
    GameObject* object = scene.CreateGameObject("counter");
    int fixedUpdates = 0;
    AddRecorder(object, "c")->onFixedUpdate = [&fixedUpdates](Recorder&) { ++fixedUpdates; };
    std::vector<int> steps;
    for (double seconds : c.frames)
    {
        Frame(seconds);
        steps.push_back(loop.FixedStepsLastFrame());
    }
    EXPECT_EQ(steps, c.stepsPerFrame);
    int total = 0;
    for (int s : steps)
    {
        total += s;
    }
    // Ties the reported step counts to real callbacks: the component must have had one FixedUpdate
    // per step.
    EXPECT_EQ(fixedUpdates, total);
}

// In carryOver the time at hand is 0.015, 0.030, 0.025 and 0.020, which gives 0, 1, 1 and 1 steps
// of 0.02. The last frame is an exact fit and must count in spite of rounding, as must the sixth
// of sixtyHertz. In halfSpeed each frame adds 0.01, so a step falls due in every second one.
INSTANTIATE_TEST_SUITE_P(Accumulation, FixedStepTest,
                         ::testing::Values(StepCase{"exactFrames", {0.02, 0.02, 0.02, 0.02}, 1.0f, {1, 1, 1, 1}},
                                           StepCase{"carryOver", {0.015, 0.015, 0.015, 0.015}, 1.0f, {0, 1, 1, 1}},
                                           StepCase{"sixtyHertz",
                                                    {1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60},
                                                    1.0f,
                                                    {0, 1, 1, 1, 1, 1}},
                                           StepCase{"paused", {0.02, 0.5, 0.02}, 0.0f, {0, 0, 0}},
                                           StepCase{"halfSpeed", {0.02, 0.02, 0.02, 0.02}, 0.5f, {0, 1, 0, 1}},
                                           StepCase{"hitchCapped", {5.0}, 1.0f, {16}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(FrameLoopApplicationTest, FocusChangesReachTheClockAndTheHooksAndQuitHooksRunOnce)
{
    ManualClock clock;
    FrameLoop loop(clock);
    std::vector<std::string> calls;
    loop.FocusHooks().Add([&](bool focus) { calls.push_back(focus ? "focus" : "blur"); });
    loop.QuitHooks().Add([&] { calls.push_back("quit"); });

    clock.Advance(0.25);
    loop.RunFrame();
    clock.Advance(0.25);
    loop.SetFocus(false);
    // A repeated state is not a change, so two calls give one "blur".
    loop.SetFocus(false);
    clock.Advance(1.0);
    loop.RunFrame();
    loop.SetFocus(true);
    // 0.25 up to the first frame and 0.25 up to the loss of focus; the 1.0 that passes while
    // unfocused is left out.
    EXPECT_FLOAT_EQ(loop.GetTime().FocusedTime(), 0.5f);

    EXPECT_FALSE(loop.IsQuitRequested());
    loop.RequestQuit();
    EXPECT_TRUE(loop.IsQuitRequested());
    loop.NotifyQuit();
    // Notified twice, but a single "quit" is expected.
    loop.NotifyQuit();
    EXPECT_EQ(calls, (std::vector<std::string>{"blur", "focus", "quit"}));
}

TEST(FrameLoopApplicationTest, ARunFrameFromInsideAFrameIsRefused)
{
    LogCapture capture;
    ManualClock clock;
    FrameLoop loop(clock);
    int renders = 0;
    loop.RenderHooks().Add(
        [&]
        {
            ++renders;
            // If this inner call were let through, it would render again and recurse without end.
            loop.RunFrame();
        });
    loop.RunFrame();
    EXPECT_EQ(renders, 1);
    // The refused call does not count as a frame.
    EXPECT_EQ(loop.FramesRun(), 1);
    EXPECT_TRUE(capture.HasLine(LogLevel::Error, "RunFrame: already inside a frame"));
}

TEST(FrameLoopCurrentTest, TheNewestLoopIsCurrentUntilItDies)
{
    ManualClock clock;
    FrameLoop first(clock);
    EXPECT_EQ(SceneManager::Current(), &first.GetScenes());
    {
        FrameLoop second(clock);
        EXPECT_EQ(SceneManager::Current(), &second.GetScenes());
        EXPECT_EQ(&Time::Current(), &second.GetTime());
    }
    // When the newest loop dies, no loop is current: the older one does not move up by itself and
    // has to be put back with MakeCurrent.
    EXPECT_EQ(SceneManager::Current(), nullptr);
    first.MakeCurrent();
    EXPECT_EQ(SceneManager::Current(), &first.GetScenes());
    EXPECT_EQ(&Time::Current(), &first.GetTime());
}

} // namespace
} // namespace korveld::engine
