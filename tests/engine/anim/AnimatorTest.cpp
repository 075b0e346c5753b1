/*
 * Runs an Animator on a small skier controller and checks its parameters, state changes, IK pass
 * and call recording. The fixture builds a new host, object and controller for each test. Setting
 * a parameter or trigger changes no state by itself; the next host step evaluates the transitions.
 * Play is the exception and switches at once. Step lengths are therefore part of the expectations,
 * and changing a state's length or a transition in the controller moves them.
 */
#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korveld::engine
{
namespace
{

using Type = AnimatorControllerParameterType;

/// The skier's controller: pose floats, a push bool, start/win/loose triggers, and states
/// Prepare -> Start (on "start") -> Race, Race -> Win / Loose on their triggers.
std::shared_ptr<AnimatorController> MakeSkierController()
{
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {
        {"forward", Type::Float, 0.0f, 0, false}, {"direction", Type::Float, 0.0f, 0, false},
        {"push", Type::Bool, 0.0f, 0, false},     {"start", Type::Trigger, 0.0f, 0, false},
        {"win", Type::Trigger, 0.0f, 0, false},   {"loose", Type::Trigger, 0.0f, 0, false},
        {"lap", Type::Int, 0.0f, 0, false},
    };
    AnimatorLayer base;
    // The IK test relies on this flag: it expects the listener to be called for layer 0.
    base.ikPass = true;
    base.states = {{"Prepare", 2.0f, true, 1.0f},
                   {"Start", 1.0f, false, 1.0f},
                   {"Race", 1.0f, true, 1.0f},
                   {"Win", 3.0f, false, 1.0f},
                   {"Loose", 3.0f, false, 1.0f}};
    // Start has no condition and leaves on its exit time of 1.0, one full play-through. The last
    // entry has an empty source and so applies from any state; Greater 2 means a lap of 2 does
    // nothing and a lap of 3 fires.
    base.transitions = {
        {"Prepare", "Start", {{"start", AnimatorConditionMode::If, 0.0f}}, false, 1.0f},
        {"Start", "Race", {}, true, 1.0f},
        {"Race", "Win", {{"win", AnimatorConditionMode::If, 0.0f}}, false, 1.0f},
        {"Race", "Loose", {{"loose", AnimatorConditionMode::If, 0.0f}}, false, 1.0f},
        {"", "Prepare", {{"lap", AnimatorConditionMode::Greater, 2.0f}}, false, 1.0f},
    };
    controller->layers = {base};
    return controller;
}

struct AnimatorTest : ::testing::Test
{
    AnimatorTest()
    {
        animator = host.GetScenes().CreateScene("anim").CreateGameObject("skier")->AddComponent<Animator>();
        animator->SetController(MakeSkierController());
    }
    HeadlessHost host;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersKeepTheirValuesByKind)
{
    animator->SetFloat("forward", 0.75f);
    animator->SetBool("push", true);
    animator->SetInteger("lap", 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("forward"), 0.75f);
    EXPECT_TRUE(animator->GetBool("push"));
    EXPECT_EQ(animator->GetInteger("lap"), 2);
    // A parameter that was not set reads back the default from the controller.
    EXPECT_FLOAT_EQ(animator->GetFloat("direction"), 0.0f);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersAreLoggedAndIgnored)
{
    LogCapture log;
    // Three different mistakes, one warning each: a name the controller lacks, a trigger call on a
    // float, and a float call on a bool.
    animator->SetFloat("speed", 1.0f);
    animator->SetTrigger("forward");
    animator->SetFloat("push", 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    EXPECT_FLOAT_EQ(animator->GetFloat("forward"), 0.0f);
    EXPECT_FALSE(animator->GetBool("push"));
}

TEST_F(AnimatorTest, TriggersStaySetUntilATransitionConsumesThem)
{
    EXPECT_EQ(animator->GetCurrentStateName(), "Prepare");
    // No transition leaves Prepare on "win": the trigger waits.
    animator->SetTrigger("win");
    host.StepFrames(3, 0.1);
    EXPECT_TRUE(animator->IsTriggerSet("win"));
    EXPECT_EQ(animator->GetCurrentStateName(), "Prepare");

    animator->SetTrigger("start");
    // One step both takes the transition and clears the trigger that caused it.
    host.Step(0.1);
    EXPECT_EQ(animator->GetCurrentStateName(), "Start");
    EXPECT_FALSE(animator->IsTriggerSet("start"));

    // Start leaves on its exit time (one play-through of 1 s); then the waiting "win" fires.
    host.StepFrames(3, 0.25);
    EXPECT_EQ(animator->GetCurrentStateName(), "Start");
    // The three steps before add up to 0.75 s; this one reaches exactly 1.0 s, which is enough for
    // the exit time. Quarters are exact in binary, so no rounding error can move the change to
    // another step.
    host.Step(0.25);
    EXPECT_EQ(animator->GetCurrentStateName(), "Race");
    // The waiting trigger did not fire in the step that entered Race: one step takes one
    // transition, so Win needs a step of its own.
    host.Step(0.25);
    EXPECT_EQ(animator->GetCurrentStateName(), "Win");
    EXPECT_FALSE(animator->IsTriggerSet("win"));
}

TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTrigger)
{
    animator->SetTrigger("start");
    animator->ResetTrigger("start");
    // With the trigger still set, this step would have moved on to Start.
    host.Step(0.1);
    EXPECT_EQ(animator->GetCurrentStateName(), "Prepare");
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndUnknownStatesChangeNothing)
{
    animator->Play("Race", -1, 0.25f);
    // No host step lies between Play and this check, so the switch has to happen inside the call.
    EXPECT_TRUE(animator->IsInState("Race"));
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0.25f);

    LogCapture log;
    animator->Play("Fly");
    EXPECT_TRUE(animator->IsInState("Race"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Fly"));

    // Any-state transitions never re-enter their own target, and numeric conditions work.
    animator->SetInteger("lap", 3);
    host.Step(0.1);
    EXPECT_TRUE(animator->IsInState("Prepare"));
    // The lap is still 3, so the condition holds again on this step. Entering Prepare anew would
    // put its time back to the start, which the check for a time above 0 would catch.
    host.Step(0.1);
    EXPECT_TRUE(animator->IsInState("Prepare"));
    EXPECT_GT(animator->GetCurrentNormalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, TimeFollowsSpeedAndStopsWhileDisabled)
{
    animator->SetSpeed(2.0f);
    host.StepFrames(2, 0.25);
    // Prepare lasts 2 s: 0.5 s at double speed is half a play-through.
    EXPECT_NEAR(animator->GetCurrentNormalizedTime(), 0.5f, 1e-5f);
    animator->SetEnabled(false);
    // If the animator still ran, 0.25 s at double speed would add a quarter of the 2 s state and
    // give 0.75.
    host.Step(0.25);
    EXPECT_NEAR(animator->GetCurrentNormalizedTime(), 0.5f, 1e-5f);
}

// Plays both roles, IK listener and rig, and writes to one list, so the order between the two
// callbacks can be read from it.
struct FootIK : IAnimatorIKListener, IAnimatorRig
{
    std::vector<std::string> calls;
    void OnAnimatorIK(Animator& animator, int layer) override
    {
        calls.push_back("ik " + std::to_string(layer));
        // Deliberately above the range: the test expects the weight to read back as 1.
        animator.SetIKPositionWeight(AvatarIKGoal::LeftFoot, 2.0f);
        animator.SetIKPosition(AvatarIKGoal::LeftFoot, {1, 0, 2});
        animator.SetIKRotation(AvatarIKGoal::RightFoot, Quaternion::Euler(0, 90, 0));
    }
    void ApplyPose(Animator& animator, float deltaTime) override
    {
        (void)animator;
        // Adding 0.5 before the cast rounds to the nearest hundredth, so 0.25 s gives "pose 25"
        // even if the float lies slightly below.
        calls.push_back("pose " + std::to_string(static_cast<int>(deltaTime * 100.0f + 0.5f)));
    }
};

TEST_F(AnimatorTest, TheIKPassRunsBeforeTheRigPosesTheBones)
{
    FootIK ik;
    animator->AddIKListener(ik);
    animator->SetRig(&ik);
    host.Step(0.25);
    EXPECT_EQ(ik.calls, (std::vector<std::string>{"ik 0", "pose 25"}));
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1.0f);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftFoot), Vector3(1, 0, 2));
    EXPECT_EQ(animator->GetIKRotation(AvatarIKGoal::RightFoot), Quaternion::Euler(0, 90, 0));

    // The fixture's host outlives the local listener, so both registrations are taken back here.
    // The step that follows must leave the list at its two entries.
    animator->RemoveIKListener(ik);
    animator->SetRig(nullptr);
    host.Step(0.25);
    EXPECT_EQ(ik.calls.size(), 2u);
}

TEST_F(AnimatorTest, RecordingKeepsTheCallsInOrder)
{
    // Recording has to be on before the calls. The count of three below shows that neither this
    // switch nor the controller set by the fixture is in the list.
    animator->SetRecording(true);
    animator->SetFloat("forward", 0.5f);
    animator->SetTrigger("start");
    animator->Play("Prepare", 0);
    const auto& calls = animator->GetRecordedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, "SetFloat");
    EXPECT_EQ(calls[1].name, "start");
    EXPECT_EQ(calls[2].operation, "Play");
    EXPECT_EQ(calls[2].layer, 0);
}

} // namespace
} // namespace korveld::engine
