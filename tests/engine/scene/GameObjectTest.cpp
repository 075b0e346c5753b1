/*
 * Exercises object activity, component lookup, refused requests and naming through a real scene on
 * a manually clocked loop. Lifecycle calls reach the shared trace through Recorder components, and
 * most tests compare the exact lines that one step produced. Taking the trace also empties it, so
 * lines from the set-up must be taken before the step under test. Marker components carry no
 * behaviour and serve only as search targets.
 */
#include "engine/scene/GameObject.h"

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
using test::Marker;
using test::Recorder;
using Lines = std::vector<std::string>;

struct GameObjectTest : ::testing::Test, LoopFixture
{
    // root
    //   a        (Recorder "a")
    //     a1     (Recorder "a1")
    //   b        (Recorder "b")
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* b = nullptr;

    // Adds the recorders after the whole tree exists, in parent-before-child order. The objects
    // are active, so each recorder awakes as it is added and six lines wait in the trace for the
    // caller to take.
    void Build()
    {
        root = scene.CreateGameObject("root");
        a = root->CreateChild("a");
        a1 = a->CreateChild("a1");
        b = root->CreateChild("b");
        AddRecorder(a, "a");
        AddRecorder(a1, "a1");
        AddRecorder(b, "b");
    }
};

TEST_F(GameObjectTest, ActivityPropagatesDownWithCallbacksOnlyWhereItChanges)
{
    Build();
    EXPECT_EQ(trace.Take(), (Lines{"a:Awake", "a:OnEnable", "a1:Awake", "a1:OnEnable", "b:Awake", "b:OnEnable"}));

    a1->SetActive(false);
    EXPECT_EQ(trace.Take(), (Lines{"a1:OnDisable"}));
    // a1 is already off by its own flag, so switching the root off reports only a and b; a second
    // a1:OnDisable would mean callbacks follow the request and not the change.
    root->SetActive(false);
    EXPECT_EQ(trace.Take(), (Lines{"a:OnDisable", "b:OnDisable"}));
    EXPECT_FALSE(a->IsActiveInHierarchy());
    EXPECT_TRUE(a->IsActiveSelf());

    a1->SetActive(true); // still under an inactive root
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_FALSE(a1->IsActiveInHierarchy());

    root->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"a:OnEnable", "a1:OnEnable", "b:OnEnable"}));
    root->SetActive(true);
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(GameObjectTest, FirstActivationAwakesInHierarchyOrder)
{
    root = scene.CreateGameObject("root");
    // Switched off before the recorders are added, which holds back their Awake calls until the
    // root is first activated.
    root->SetActive(false);
    a = root->CreateChild("a");
    AddRecorder(a, "a");
    b = root->CreateChild("b");
    AddRecorder(b, "b");
    AddRecorder(root, "root");
    // b has its own flag off as well, so activating the root passes it by and its Awake waits for
    // its own SetActive(true).
    b->SetActive(false);
    EXPECT_TRUE(trace.lines.empty());

    root->SetActive(true);
    // The recorders were added as a, b, root, yet root comes first: the order follows the tree and
    // not the adding.
    EXPECT_EQ(trace.Take(), (Lines{"root:Awake", "root:OnEnable", "a:Awake", "a:OnEnable"}));
    b->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"b:Awake", "b:OnEnable"}));
}

TEST_F(GameObjectTest, ReparentingUnderAnInactiveObjectDisables)
{
    Build();
    GameObject* shelf = scene.CreateGameObject("shelf");
    shelf->SetActive(false);
    trace.Take();
    b->GetTransform()->SetParent(shelf->GetTransform());
    EXPECT_EQ(trace.Take(), (Lines{"b:OnDisable"}));
    b->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(trace.Take(), (Lines{"b:OnEnable"}));
    // Detaching puts b behind the existing roots: root is 0, shelf is 1 and b is 2.
    EXPECT_EQ(scene.GetRoot(2), b);
}

TEST_F(GameObjectTest, AwakeThatSwitchesItsObjectOffGetsNoOnEnable)
{
    GameObject* o = scene.CreateGameObject("o");
    // Has to be off while the recorder is added, otherwise Awake would run before onAwake is set.
    o->SetActive(false);
    Recorder* r = AddRecorder(o, "r");
    r->onAwake = [](Recorder& self) { self.GetGameObject()->SetActive(false); };
    o->SetActive(true);
    // There is no OnDisable either, since the component never got as far as being enabled.
    EXPECT_EQ(trace.Take(), (Lines{"r:Awake"}));
    EXPECT_FALSE(r->IsActiveAndEnabled());
}

TEST_F(GameObjectTest, ComponentQueriesFollowHierarchyOrderAndActivity)
{
    root = scene.CreateGameObject("root");
    a = root->CreateChild("a");
    a1 = a->CreateChild("a1");
    b = root->CreateChild("b");
    Marker* ma1 = a1->AddComponent<Marker>("a1");
    Marker* mb = b->AddComponent<Marker>("b");
    Marker* mb2 = b->AddComponent<Marker>("b2");

    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), ma1);
    EXPECT_EQ(b->GetComponents<Marker>(), (std::vector<Marker*>{mb, mb2}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{ma1, mb, mb2}));
    // The upward search starts at the object itself, so a1 finds its own Transform and not that of
    // a.
    EXPECT_EQ(a1->GetComponentInParent<Transform>(), a1->GetTransform());
    EXPECT_EQ(a1->GetComponent<Transform>(), a1->GetTransform());

    // a1 keeps its own active flag but is now inactive in the hierarchy, which is what the
    // searches go by unless true is passed.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), mb);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), ma1);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{mb, mb2}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 3u);
    EXPECT_EQ(a1->GetComponentInChildren<Marker>(), nullptr) << "inactive in hierarchy";

    Marker* top = root->AddComponent<Marker>("root");
    EXPECT_EQ(a1->GetComponentInParent<Marker>(), top) << "inactive a1 and a are skipped";
    EXPECT_EQ(a1->GetComponentInParent<Marker>(true), ma1);
    EXPECT_EQ(b->GetComponentInParent<Marker>(), mb);
    EXPECT_EQ(mb->GetComponentInParent<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInParent<Marker>(), top);
}

TEST_F(GameObjectTest, RefusedRequestsAreLoggedAndChangeNothing)
{
    LogCapture capture;
    GameObject* o = scene.CreateGameObject("o");
    o->SetLayer(31);
    // The valid layers end at 31, so 32 and -1 are both refused and the last good value stays.
    o->SetLayer(32);
    o->SetLayer(-1);
    EXPECT_EQ(o->GetLayer(), 31);
    EXPECT_EQ(o->AddComponent<Transform>(), nullptr);
    EXPECT_EQ(o->ComponentCount(), 1u);
    // Two refused layers and one refused second Transform make three errors.
    EXPECT_EQ(capture.Count(LogLevel::Error), 3u);

    // Adding to an object that is being destroyed.
    Recorder* r = AddRecorder(o, "r");
    // Starts as a non-null value that is never dereferenced, so finding nullptr later proves that
    // the hook ran and that AddComponent returned null.
    Marker* late = reinterpret_cast<Marker*>(1);
    r->onDestroy = [&late](Recorder& self) { late = self.GetGameObject()->AddComponent<Marker>(); };
    DestroyImmediate(o);
    EXPECT_EQ(late, nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 4u);
}

TEST_F(GameObjectTest, NameTagAndLayerAreKept)
{
    GameObject* o = scene.CreateGameObject("gate");
    EXPECT_EQ(o->GetName(), "gate");
    EXPECT_TRUE(o->GetTag().empty());
    o->SetTag("Finish");
    EXPECT_TRUE(o->CompareTag("Finish"));
    EXPECT_FALSE(o->CompareTag("finish"));
    o->SetName("gate 2");
    Marker* m = o->AddComponent<Marker>();
    // A component reports the current name of its object; the marker's own label is empty here.
    EXPECT_EQ(m->GetName(), "gate 2");
    EXPECT_EQ(m->GetGameObject(), o);
    EXPECT_EQ(m->GetTransform(), o->GetTransform());
    EXPECT_EQ(o->GetScene(), &scene);
}

} // namespace
} // namespace korveld::engine
