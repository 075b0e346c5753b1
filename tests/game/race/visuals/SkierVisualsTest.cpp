// The visible skier following the simulation: the model's root, poses and feet from the interpolated balancer,
// the crash that throws skis and poles and its reset, the triggers, and what the camera reads.

#include "apps/contentbuilder/SkierContent.h"
#include "engine/anim/Animator.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierRig.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierVisuals.h"
#include "tests/support/race/ScriptedSkier.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Quaternion;
using engine::Vector3;

/// A leg whose interpolated and stepped foot the test sets.
class TestLeg : public LegBalancer
{
public:
    using LegBalancer::LegBalancer;
    // Interpolated and stepped positions are separate so that a test can make them differ; the one
    // rotation serves both states.
    void Set(const Vector3& interpolated, const Quaternion& rotation, const Vector3& stepped)
    {
        mInterpolatedFootTarget = interpolated;
        mInterpolatedFootRotation = rotation;
        mFootTarget = stepped;
        mFootRotation = rotation;
    }
};

/// A balancer with set interpolated and stepped states.
class TestBalancer : public test::ScriptedBalancer
{
public:
    Vector3 Interpolated;
    Quaternion Rotation = Quaternion::Identity();
    float Forward = 0.0f;
    float Direction = 0.0f;
    // The legs are members, so the pointers handed out by LeftLeg() and RightLeg() stay valid as
    // long as the balancer does. They receive `this` while the balancer is still being
    // constructed.
    TestLeg Left{"Left", this, nullptr};
    TestLeg Right{"Right", this, nullptr};

    LegBalancer* LeftLeg() override { return &Left; }
    LegBalancer* RightLeg() override { return &Right; }
    Vector3 GetInterpolatedPosition() override { return Interpolated; }
    Quaternion GetInterpolatedRotation() override { return Rotation; }
    float InterpolatedForwardPose() override { return Forward; }
    float InterpolatedDirectionPose() override { return Direction; }
};

// The defaults describe a visible skier who is racing and not crashing, the state in which the
// model follows the balancer. A test changes just the condition it is about.
class TestPhysics : public test::ScriptedSkierPhysics
{
public:
    TestBalancer* Balancer = nullptr;
    bool Crashing = false;
    bool Visible = true;
    float Correction = 0.0f;
    ESimulationPhase Phase = ESimulationPhase::Racing;

    ISkierBalancer* GetSkierBalancer() const override { return Balancer; }
    bool IsCrashing() const override { return Crashing; }
    bool GhostVisible() const override { return Visible; }
    float GetRelativeCorrectionForce() const override { return Correction; }
    ESimulationPhase GetSimulationPhase() const override { return Phase; }
};

class SkierVisualsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::GameObject* thrown = host.GetScenes().CreateGameObject("thrown parts");
        thrown->SetActive(false);
        engine::GameObject* skier = host.GetScenes().CreateGameObject("skier");
        physics = skier->AddComponent<TestPhysics>();
        balancer = skier->AddComponent<TestBalancer>();
        // GetSkierBalancer() returns null until this assignment, so it comes before the
        // presentation is built and before the first host step.
        physics->Balancer = balancer;
        visuals = content::AddSkierPresentation(*skier, *thrown);
        // Non-zero, so that the root's expected place differs from the body's: a body at height
        // 99.6 puts the root at 99.7.
        visuals->RigOffset = Vector3(0.0f, 0.1f, 0.0f);
        model = visuals->Appearence->ActiveSetup();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // model without checking it again.
        ASSERT_NE(model, nullptr);
        host.Step(0.02);
    }

    // The host owns the scene with all the objects below; the raw pointers are borrowed and valid
    // only while it lives.
    engine::HeadlessHost host;
    TestPhysics* physics = nullptr;
    TestBalancer* balancer = nullptr;
    SkierVisuals* visuals = nullptr;
    SkierSetup* model = nullptr;
};

TEST_F(SkierVisualsTest, TheModelFollowsTheInterpolatedBalancer)
{
    // A recorded run's interpolated states, frame after frame: the root goes where the body is (with the rig's
    // offset in the body's frame), the animator gets the poses and the feet their targets.
    struct Frame
    {
        Vector3 body;
        float yaw;
        float forward;
        float direction;
    };
    const Frame frames[] = {
        {{0.0f, 100.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
        {{0.3f, 99.6f, -0.4f}, 10.0f, 0.8f, -0.5f},
        {{1.1f, 98.9f, -1.2f}, 25.0f, -0.3f, 0.9f},
    };
    for (const Frame& frame : frames)
    {
        balancer->Interpolated = frame.body;
        balancer->Rotation = Quaternion::Euler(0.0f, frame.yaw, 0.0f);
        balancer->Forward = frame.forward;
        balancer->Direction = frame.direction;
        // The foot target is in world space: an offset in the body's frame, turned by the body's
        // rotation and added to its position. It has to stay within the leg's reach, or the ankle
        // check at the end of the loop would fail.
        const Vector3 leftFoot = frame.body + balancer->Rotation * Vector3(-0.12f, -0.7f, 0.2f);
        balancer->Left.Set(leftFoot, balancer->Rotation, leftFoot);
        // The stepped position is left at the origin, far from the interpolated one. The checks
        // below look at the left foot only.
        balancer->Right.Set(frame.body + Vector3(0.15f, -0.95f, 0.0f), balancer->Rotation, {});
        host.Step(1.0 / 60.0);

        const Vector3 root = frame.body + balancer->Rotation * Vector3(0.0f, 0.1f, 0.0f);
        EXPECT_LT(Vector3::Distance(model->CharacterRoot->GetPosition(), root), 1e-4f);
        EXPECT_LT(Quaternion::Angle(model->CharacterRoot->GetRotation(), balancer->Rotation), 0.01f);
        EXPECT_FLOAT_EQ(model->Animator->GetFloat("forward"), frame.forward);
        EXPECT_FLOAT_EQ(model->Animator->GetFloat("direction"), frame.direction);
        // The correction is given in the body's frame, so it is turned with the body before being
        // added to the world target.
        const Vector3 leftTarget = leftFoot + balancer->Rotation * visuals->RigFootCorrection;
        EXPECT_LT(Vector3::Distance(model->LeftFootPosition(), leftTarget), 1e-4f);
        // The rig's leg reaches it: the ankle bone ends on the target.
        const engine::Transform* ankle = model->CharacterRoot->Find("Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot");
        // The path depends on the bone names of the built rig; a renamed bone stops the test here
        // instead of dereferencing null below.
        ASSERT_NE(ankle, nullptr);
        // The ankle's place results from posing the whole leg, so the tolerance is a centimetre,
        // against 0.1 mm for the target itself.
        EXPECT_LT(Vector3::Distance(ankle->GetPosition(), leftTarget), 0.01f);
    }
}

TEST_F(SkierVisualsTest, NothingMovesInThePosePhaseOrDuringACrash)
{
    balancer->Interpolated = Vector3(5.0f, 50.0f, 5.0f);
    host.Step(1.0 / 60.0);
    // Recorded after a normal racing frame, so the model has already followed the balancer once
    // and the loop can show that it stays put.
    const Vector3 placed = model->CharacterRoot->GetPosition();
    for (auto hold : {0, 1})
    {
        // Each pass turns on one condition alone: first the pose phase without a crash, then a
        // crash while racing. Either must hold the model by itself.
        physics->Phase = hold == 0 ? SkierPhysicsBase::ESimulationPhase::Pose : SkierPhysicsBase::ESimulationPhase::Racing;
        physics->Crashing = hold == 1;
        balancer->Interpolated = Vector3(9.0f, 40.0f, 9.0f);
        // Called directly rather than through the host, so only the visuals' own update runs. The
        // balancer has moved to a new place, and the exact comparison below catches even a small
        // shift.
        visuals->FrameUpdate();
        EXPECT_EQ(model->CharacterRoot->GetPosition(), placed) << (hold == 0 ? "pose phase" : "crashing");
    }
}

TEST_F(SkierVisualsTest, ACrashThrowsSkisAndPolesAndTheResetTakesThemBack)
{
    // Set before the crash so that the reset has a flag to clear; the check after
    // ResetAfterCrash() would otherwise pass on a default false.
    model->Animator->SetBool("push", true);
    visuals->Crash(Vector3(0.0f, 2.0f, -20.0f));
    EXPECT_FALSE(model->GetAnimate());
    // Two skis and two poles, one thrown object for each worn part that the loop below expects to
    // be hidden.
    EXPECT_EQ(visuals->SpawnedCount(), 4u);
    for (engine::GameObject* worn : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
    {
        EXPECT_FALSE(worn->IsActiveSelf());
    }
    // The thrown ones fly off with the body's speed.
    host.Step(0.1);
    EXPECT_EQ(visuals->SpawnedCount(), 4u);

    // No frame runs between this and the reset, so the trigger is still pending when
    // ResetAfterCrash() is called. A leftover trigger could start the win animation in the next
    // run.
    model->Animator->SetTrigger("win");
    visuals->ResetAfterCrash();
    host.Step(0.02);
    EXPECT_EQ(visuals->SpawnedCount(), 0u);
    EXPECT_TRUE(model->GetAnimate());
    for (engine::GameObject* worn : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
    {
        EXPECT_TRUE(worn->IsActiveSelf());
    }
    EXPECT_FALSE(model->Animator->GetBool("push"));
    for (const char* trigger : {"start", "win", "loose"})
    {
        EXPECT_FALSE(model->Animator->IsTriggerSet(trigger)) << trigger;
    }
}

TEST_F(SkierVisualsTest, TriggersResetsAndWhatTheCameraReads)
{
    visuals->TriggerStart();
    // A trigger only takes effect when the animator is updated, so each one needs a host step
    // before the state name is read.
    host.Step(0.02);
    EXPECT_EQ(model->Animator->GetCurrentStateName(), "Ride");
    visuals->TriggerWin();
    host.Step(0.02);
    EXPECT_EQ(model->Animator->GetCurrentStateName(), "Win");
    // No host step follows: the reset has to put the animator back into its first state within the
    // call itself.
    visuals->ResetToStartingPosition();
    EXPECT_EQ(model->Animator->GetCurrentStateName(), "Prepare");

    // An invisible ghost keeps its model switched off.
    physics->Visible = false;
    // Visibility is applied in Init(), so the test calls it again after each change. It has to
    // work repeatedly and in both directions.
    visuals->Init();
    EXPECT_FALSE(model->Root->IsActiveSelf());
    physics->Visible = true;
    visuals->Init();
    EXPECT_TRUE(model->Root->IsActiveSelf());

    struct Lean
    {
        float correction;
        float factor;
    };
    // The factor is the correction force clamped to -1..1 with its sign kept: 2.5 becomes 1, -0.4
    // passes unchanged and -7 becomes -1. No frame runs in between, so the value is read from the
    // physics at the time of the call.
    for (const Lean& lean : {Lean{2.5f, 1.0f}, Lean{-0.4f, -0.4f}, Lean{-7.0f, -1.0f}})
    {
        physics->Correction = lean.correction;
        EXPECT_FLOAT_EQ(visuals->GetBodyLeanFactor(), lean.factor) << lean.correction;
    }
    EXPECT_EQ(visuals->GetEyePosition(), model->HeadTransform->GetPosition());
}

} // namespace
} // namespace korveld
