/*
 * Pins down the order of component callbacks when components are added, copied, enabled, disabled
 * or destroyed at various points of a frame, and the life of the tasks they start. Recorder
 * components write lines such as "r:Awake" into the fixture's shared trace, and the tests advance
 * the loop with Frame and compare the lines. Take hands over the lines and empties the trace, so
 * the place of each Take decides what the next check sees.
 */
#include "engine/scene/Component.h"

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

struct ComponentTest : ::testing::Test, LoopFixture
{
};

// One row of the table below: the phase in which a component is added and what it does in the rest
// of that frame. An empty sameFrame also tells the test that Start is still due in the next frame.
struct AddedInCase
{
    const char* name;
    /// Which of the host's callbacks adds the new component.
    enum class Phase
    {
        FixedUpdate,
        Update,
        LateUpdate,
    } phase;
    /// What the new component sees in the frame it was added in, after its Awake and OnEnable.
    Lines sameFrame;
};

class AddedMidFrameTest : public ::testing::TestWithParam<AddedInCase>, public LoopFixture
{
};

// A component added during a frame awakes at once; it starts before its first update, which is the same frame's
// Update when it was added during the fixed steps and the next frame otherwise.
TEST_P(AddedMidFrameTest, StartsBeforeItsFirstUpdate)
{
    const AddedInCase& c = GetParam();
    GameObject* host = scene.CreateGameObject("host");
    GameObject* other = scene.CreateGameObject("other");
    Recorder* adder = AddRecorder(host, "host");
    // The callback runs again in the second frame; the flag keeps it from adding another component
    // then.
    bool added = false;
    Recorder::Action add = [&](Recorder&)
    {
        if (!added)
        {
            added = true;
            AddRecorder(other, "new");
        }
    };
    switch (c.phase)
    {
    case AddedInCase::Phase::FixedUpdate:
        adder->onFixedUpdate = add;
        break;
    case AddedInCase::Phase::Update:
        adder->onUpdate = add;
        break;
    case AddedInCase::Phase::LateUpdate:
        adder->onLateUpdate = add;
        break;
    }
    Frame(0.02);
    Lines firstFrame;
    for (const auto& line : trace.Take())
    {
        // rfind from position 0 can match only at the start, which makes this a prefix test. It
        // leaves out the lines of the host's recorder.
        if (line.rfind("new:", 0) == 0)
        {
            firstFrame.push_back(line);
        }
    }
    Lines expected{"new:Awake", "new:OnEnable"};
    expected.insert(expected.end(), c.sameFrame.begin(), c.sameFrame.end());
    EXPECT_EQ(firstFrame, expected);

    Frame(0.02);
    Lines second;
    for (const auto& line : trace.Take())
    {
        if (line.rfind("new:", 0) == 0)
        {
            second.push_back(line);
        }
    }
    // A component added in the fixed steps has had its Start before the same frame's Update.
    // Otherwise Start opens the next frame, ahead of FixedUpdate.
    const bool startedAlready = !c.sameFrame.empty();
    EXPECT_EQ(second, startedAlready ? (Lines{"new:FixedUpdate", "new:Update", "new:LateUpdate"})
                                     : (Lines{"new:Start", "new:FixedUpdate", "new:Update", "new:LateUpdate"}));
}

// The fixedUpdate row has no new:FixedUpdate: the running step does not pick up the new component,
// and a frame of 0.02 seconds holds no second step.
INSTANTIATE_TEST_SUITE_P(Phases, AddedMidFrameTest,
                         ::testing::Values(AddedInCase{"fixedUpdate",
                                                       AddedInCase::Phase::FixedUpdate,
                                                       {"new:Start", "new:Update", "new:LateUpdate"}},
                                           AddedInCase{"update", AddedInCase::Phase::Update, {}},
                                           AddedInCase{"lateUpdate", AddedInCase::Phase::LateUpdate, {}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ComponentTest, InitOnAnInactiveCopyRunsBeforeAwakeAndStart)
{
    // A scene built directly instead of through the scene manager is not loaded, so its objects
    // get no callbacks and can serve as templates.
    Scene templates("templates");
    GameObject* prototype = templates.CreateGameObject("gate");
    prototype->AddComponent<Recorder>(&trace, "gate");
    prototype->SetActive(false);
    EXPECT_TRUE(trace.lines.empty()) << "templates never run";

    GameObject* copy = Scenes().Instantiate(*prototype);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(trace.lines.empty()) << "an inactive copy does not awake";
    // The copy takes over the inactive state of its prototype, which leaves room for Init before
    // SetActive brings on Awake.
    copy->GetComponent<Recorder>()->Init();
    copy->SetActive(true);
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"gate:Init", "gate:Awake", "gate:OnEnable", "gate:Start", "gate:FixedUpdate",
                                   "gate:Update", "gate:LateUpdate"}));
}

TEST_F(ComponentTest, InitOnAnActiveCopyRunsAfterAwakeButBeforeStart)
{
    Scene templates("templates");
    GameObject* prototype = templates.CreateGameObject("gate");
    prototype->AddComponent<Recorder>(&trace, "gate");

    // Given a component, Instantiate copies its whole object and answers the matching component of
    // the copy. The copy is active, so Awake and OnEnable have run by the time this returns.
    Recorder* copy = Scenes().Instantiate(*prototype->GetComponent<Recorder>());
    ASSERT_NE(copy, nullptr);
    copy->Init();
    Frame();
    const Lines lines = trace.Take();
    // Guards the iterator range below, which would run past the end if there were fewer than four
    // lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ((Lines{lines.begin(), lines.begin() + 4}),
              (Lines{"gate:Awake", "gate:OnEnable", "gate:Init", "gate:Start"}));
}

TEST_F(ComponentTest, DisabledComponentAwakesButStartsAndUpdatesOnlyOnceEnabled)
{
    GameObject* object = scene.CreateGameObject("o");
    // Adding to an inactive object holds Awake back, so the component can be disabled before it.
    object->SetActive(false);
    Recorder* r = AddRecorder(object, "r");
    r->SetEnabled(false);
    EXPECT_TRUE(trace.lines.empty());
    // Awake follows the activation of the object, while OnEnable waits for the component's own
    // switch.
    object->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"r:Awake"}));
    Frame();
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_FALSE(r->HasStarted());

    r->SetEnabled(true);
    EXPECT_EQ(trace.Take(), (Lines{"r:OnEnable"}));
    EXPECT_TRUE(r->IsActiveAndEnabled());
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));

    r->SetEnabled(false);
    // Switching off twice gives a single OnDisable, and enabling again does not repeat Start.
    r->SetEnabled(false);
    Frame();
    r->SetEnabled(true);
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"r:OnDisable", "r:OnEnable", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(ComponentTest, SwitchedOffBeforeItsStartStartsWhenItNextRuns)
{
    GameObject* object = scene.CreateGameObject("o");
    Recorder* r = AddRecorder(object, "r");
    // Disabled before any frame has run, so Start is still pending. It is kept through the idle
    // frame and runs in the first frame after the component is enabled again.
    r->SetEnabled(false);
    Frame();
    EXPECT_FALSE(r->HasStarted());
    r->SetEnabled(true);
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable", "r:Start", "r:FixedUpdate",
                                   "r:Update", "r:LateUpdate"}));
}

TEST_F(ComponentTest, UpdatesRunInSceneLoadOrderThenCreationOrder)
{
    // Created in the order early, late-scene, activated-later, but scene "main" was loaded first and ids follow
    // creation, not activation.
    GameObject* early = scene.CreateGameObject("early");
    Scene& second = Scenes().CreateScene("second");
    GameObject* inSecond = second.CreateGameObject("second");
    AddRecorder(inSecond, "s");
    GameObject* dormant = scene.CreateGameObject("dormant");
    dormant->SetActive(false);
    AddRecorder(dormant, "d");
    AddRecorder(early, "e");
    AddRecorder(scene.CreateGameObject("last"), "l");
    dormant->SetActive(true);
    trace.Take();

    Frame();
    Lines updates;
    for (const auto& line : trace.Take())
    {
        // The suffix includes the colon, so ":FixedUpdate" and ":LateUpdate" lines do not match.
        if (line.size() > 7 && line.substr(line.size() - 7) == ":Update")
        {
            updates.push_back(line);
        }
    }
    // Component d precedes e although the object of e is older, because d itself was added first.
    // Component s was added before all of them but comes last, as its scene was loaded second.
    EXPECT_EQ(updates, (Lines{"d:Update", "e:Update", "l:Update", "s:Update"}));
}

TEST_F(ComponentTest, DestroyingItselfOrOthersDuringUpdateIsSafeAndSkipsTheDestroyed)
{
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    GameObject* c = scene.CreateGameObject("c");
    AddRecorder(a, "a")->onUpdate = [b](Recorder& self)
    {
        DestroyImmediate(self.GetGameObject());
        // Object b goes before its turn in the same pass, so no b:Update may follow, while c must
        // still get its own.
        DestroyImmediate(b);
    };
    AddRecorder(b, "b");
    AddRecorder(c, "c");
    Frame();
    Lines updates;
    for (const auto& line : trace.Take())
    {
        if (line.find(":Update") != std::string::npos || line.find(":OnDestroy") != std::string::npos)
        {
            updates.push_back(line);
        }
    }
    EXPECT_EQ(updates, (Lines{"a:Update", "a:OnDestroy", "b:OnDestroy", "c:Update"}));
    EXPECT_EQ(scene.RootCount(), 1u);
    Frame();
    EXPECT_EQ(trace.Take(), (Lines{"c:FixedUpdate", "c:Update", "c:LateUpdate"}));
}

// Destroys its object while the call that created it is still running, so that call has no live
// object left to answer.
class SelfDestroying : public Component
{
public:
    KV_COMPONENT_CLONE(SelfDestroying)

protected:
    void Awake() override { DestroyImmediate(GetGameObject()); }
};

TEST_F(ComponentTest, ACallThatAnswersAnObjectItsAwakeDestroyedAnswersNull)
{
    GameObject* object = scene.CreateGameObject("doomed");
    EXPECT_EQ(object->AddComponent<SelfDestroying>(), nullptr);
    EXPECT_EQ(scene.RootCount(), 0u);

    Scene templates("templates");
    // Awake does not run in the unloaded scene, so the template survives and only its copy
    // destroys itself.
    templates.CreateGameObject("doomed")->AddComponent<SelfDestroying>();
    EXPECT_EQ(Scenes().Instantiate(*templates.GetRoot(0)), nullptr);
    EXPECT_EQ(scene.RootCount(), 0u);
    EXPECT_EQ(templates.RootCount(), 1u);
}

// Has no end of its own, so it stops only from outside. The counter is held by reference and must
// outlive the task.
Task<void> CountFrames(int& frames)
{
    for (;;)
    {
        co_await NextFrame();
        ++frames;
    }
}

TEST_F(ComponentTest, TasksOfAComponentStopWhenItIsDestroyed)
{
    GameObject* object = scene.CreateGameObject("o");
    Recorder* r = AddRecorder(object, "r");
    int frames = 0;
    TaskHandle task = r->StartTask(CountFrames(frames));
    EXPECT_TRUE(task.IsRunning());
    Frame();
    Frame();
    EXPECT_EQ(frames, 2);
    // Destroy puts the removal off until the end of the frame, unlike DestroyImmediate.
    Destroy(r);
    Frame(); // still alive this frame: the task resumes once more
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(task.IsRunning());
    Frame();
    EXPECT_EQ(frames, 3);
}

TEST_F(ComponentTest, StartTaskOutsideALoadedSceneIsRefusedWithAnError)
{
    LogCapture capture;
    Scene templates("templates");
    Recorder* r = templates.CreateGameObject("t")->AddComponent<Recorder>(&trace, "t");
    int frames = 0;
    TaskHandle task = r->StartTask(CountFrames(frames));
    // A refused start still answers a handle that can be asked, one that is not running.
    EXPECT_FALSE(task.IsRunning());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "not in a loaded scene"));
}

} // namespace
} // namespace korveld::engine
