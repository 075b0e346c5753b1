/*
 * Covers searching, copying, loading, unloading and destroying across several scenes. Components
 * on objects in loaded scenes get their callbacks, while a standalone Scene acts as a silent store
 * of templates until it is handed to the manager. Copies go into the active scene unless a parent
 * is given, and references within the copied tree are redirected to the copy. Later tests pin down
 * when destroyed objects really leave memory, which depends on whether a callback is running.
 */
#include "engine/scene/SceneManager.h"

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

struct SceneManagerTest : ::testing::Test, LoopFixture
{
    // Turns search results into labels in the same order, so a failed comparison prints names and
    // not addresses. Null entries are not allowed.
    static Lines Labels(const std::vector<Marker*>& markers)
    {
        Lines out;
        for (const Marker* m : markers)
        {
            out.push_back(m->mLabel);
        }
        return out;
    }
    // Hands the object back, so that creating and marking fit in one expression.
    static GameObject* Marked(GameObject* object, const std::string& label)
    {
        object->AddComponent<Marker>(label);
        return object;
    }
};

/// A component holding references into and out of its tree, remapped on copy.
class Linker : public Component
{
public:
    // Lets Instantiate copy this component; a class without it is left out of the copy and logged.
    KV_COMPONENT_CLONE(Linker)
    void RemapReferences(const CloneContext& context) override
    {
        // Called for each reference that may need redirecting. A target inside the copied tree is
        // replaced by its counterpart, an outside target is kept, and a dead handle stays empty.
        context.Remap(mTip);
        context.Remap(mPartner);
        context.Remap(mOutside);
        context.Remap(mDead);
    }

    // A raw pointer, to show that remapping is not limited to handles.
    Transform* mTip = nullptr;
    Handle<Marker> mPartner;
    Handle<Marker> mOutside;
    Handle<Marker> mDead;
    // Holds no reference, so it comes across with the clone itself and needs no Remap.
    int mValue = 0;
};

/// A component that cannot be copied (no Clone).
class Unclonable : public Component
{
};

/// A subclass that forgot its own Clone: copying it through Marker's would drop mExtra.
class ForgotClone : public Marker
{
public:
    int mExtra = 5;
};

TEST_F(SceneManagerTest, FindsWalkScenesInLoadOrderThenDepthFirstPreOrder)
{
    // persistent: keep
    // main:       r1 (c1 (c11), c2), r2
    // second:     r3
    Marked(scene.CreateGameObject("keep"), "keep");
    // Moves keep into the persistent scene, which is searched before the others; that is why it
    // heads the expected lists.
    Scenes().DontDestroyOnLoad(*scene.FindRoot("keep"));
    GameObject* r1 = Marked(scene.CreateGameObject("r1"), "r1");
    GameObject* c1 = Marked(r1->CreateChild("c1"), "c1");
    Marked(c1->CreateChild("c11"), "c11");
    Marked(r1->CreateChild("c2"), "c2");
    Marked(scene.CreateGameObject("r2"), "r2");
    Scene& second = Scenes().CreateScene("second");
    Marked(second.CreateGameObject("r3"), "r3");

    EXPECT_EQ(Labels(FindAll<Marker>()), (Lines{"keep", "r1", "c1", "c11", "c2", "r2", "r3"}));
    EXPECT_EQ(FindFirst<Marker>()->mLabel, "keep");

    c1->SetActive(false);
    // Switching c1 off hides c11 below it too, so seven results become five.
    EXPECT_EQ(Labels(FindAll<Marker>()), (Lines{"keep", "r1", "c2", "r2", "r3"}));
    EXPECT_EQ(Labels(FindAll<Marker>(true)), (Lines{"keep", "r1", "c1", "c11", "c2", "r2", "r3"}));

    // Templates in scenes that are not loaded are never found.
    Scene templates("templates");
    Marked(templates.CreateGameObject("t"), "t");
    EXPECT_EQ(FindAll<Marker>(true).size(), 7u);
    EXPECT_EQ(FindFirst<Recorder>(), nullptr);
}

TEST_F(SceneManagerTest, InstantiateCopiesTheTreeAndRemapsReferencesInsideIt)
{
    Scene templates("templates");
    GameObject* outsider = Marked(scene.CreateGameObject("outsider"), "outsider");
    // Taken while the marker is alive and copied into the linker below. The marker is destroyed
    // before Instantiate, so the copy has to cope with a reference that has already died.
    Handle<Marker> dead(Marked(scene.CreateGameObject("dead"), "dead")->GetComponent<Marker>());

    GameObject* gate = templates.CreateGameObject("gate");
    gate->SetTag("Gate");
    gate->SetLayer(9);
    gate->GetTransform()->SetLocalPosition({1.0f, 2.0f, 3.0f});
    GameObject* pole = gate->CreateChild("pole");
    pole->GetTransform()->SetLocalScale({1.0f, 4.0f, 1.0f});
    GameObject* flag = pole->CreateChild("flag");
    flag->SetActive(false);
    Marker* flagMarker = flag->AddComponent<Marker>("flag");
    Linker* linker = gate->AddComponent<Linker>();
    linker->mTip = flag->GetTransform();
    linker->mPartner = flagMarker;
    linker->mOutside = outsider->GetComponent<Marker>();
    linker->mDead = dead;
    linker->mValue = 42;
    DestroyImmediate(dead.Get());

    GameObject* copy = Scenes().Instantiate(*gate);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, gate);
    EXPECT_EQ(copy->GetScene(), &scene);
    EXPECT_EQ(copy->GetName(), "gate");
    EXPECT_EQ(copy->GetTag(), "Gate");
    EXPECT_EQ(copy->GetLayer(), 9);
    EXPECT_EQ(copy->GetTransform()->GetLocalPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
    // The path starts below the copied root, so this finds the copy's flag and not the template's.
    Transform* copiedFlag = copy->GetTransform()->Find("pole/flag");
    ASSERT_NE(copiedFlag, nullptr);
    EXPECT_NE(copiedFlag, flag->GetTransform());
    // The flag's own inactive state is part of what is copied.
    EXPECT_FALSE(copiedFlag->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(copy->GetTransform()->Find("pole")->GetLocalScale(), (Vector3{1.0f, 4.0f, 1.0f}));

    const Linker* copiedLinker = copy->GetComponent<Linker>();
    ASSERT_NE(copiedLinker, nullptr);
    EXPECT_NE(copiedLinker, linker);
    EXPECT_EQ(copiedLinker->mValue, 42);
    EXPECT_EQ(copiedLinker->mTip, copiedFlag) << "pointer into the tree follows the copy";
    EXPECT_EQ(copiedLinker->mPartner.Get(), copiedFlag->GetGameObject()->GetComponent<Marker>());
    EXPECT_EQ(copiedLinker->mOutside.Get(), outsider->GetComponent<Marker>()) << "outside references stay";
    EXPECT_FALSE(copiedLinker->mDead);

    // The template itself is untouched.
    EXPECT_EQ(linker->mTip, flag->GetTransform());
    EXPECT_EQ(templates.RootCount(), 1u);
    EXPECT_GT(copy->GetInstanceId(), gate->GetInstanceId());
}

TEST_F(SceneManagerTest, InstantiatePlacesTheCopyUnderItsParentOrAtAPose)
{
    Scene templates("templates");
    GameObject* prototype = templates.CreateGameObject("skier");
    prototype->GetTransform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
    Recorder* recorder = prototype->AddComponent<Recorder>(&trace, "skier");
    Vector3 positionSeenInAwake;
    // The copies carry this action as well, and since it captures by reference they all write to
    // the same local variable. The prototype never awakes itself, because its scene is not loaded.
    recorder->onAwake = [&positionSeenInAwake](Recorder& self)
    { positionSeenInAwake = self.GetTransform()->GetPosition(); };

    GameObject* parent = scene.CreateGameObject("start");
    parent->GetTransform()->SetPosition({10.0f, 0.0f, 0.0f});
    GameObject* child = Instantiate(*prototype, parent->GetTransform());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetTransform()->GetParent(), parent->GetTransform());
    // The local (0, 1, 0) is kept below a parent at (10, 0, 0), which gives (10, 1, 0) in the
    // world.
    EXPECT_EQ(child->GetTransform()->GetPosition(), (Vector3{10.0f, 1.0f, 0.0f})) << "local values are kept";
    EXPECT_EQ(positionSeenInAwake, (Vector3{10.0f, 1.0f, 0.0f}));

    // Here the given pose replaces the prototype's own position, so its y of 1 adds nothing. The
    // quarter turn about y brings forward from +z to +x.
    GameObject* placed = Instantiate(*prototype, Vector3{5.0f, 6.0f, 7.0f}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(positionSeenInAwake, (Vector3{5.0f, 6.0f, 7.0f})) << "placed before it awoke";
    EXPECT_EQ(placed->GetTransform()->Forward(), Vector3::Right());
    EXPECT_EQ(placed->GetScene(), &Scenes().GetActiveScene());
}

TEST_F(SceneManagerTest, ComponentsWithoutCloneAreLeftOutAndLogged)
{
    LogCapture capture;
    Scene templates("templates");
    GameObject* prototype = templates.CreateGameObject("odd");
    prototype->AddComponent<Unclonable>();
    prototype->AddComponent<ForgotClone>();
    prototype->AddComponent<Marker>("kept");
    GameObject* copy = Scenes().Instantiate(*prototype);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Unclonable>(), nullptr);
    EXPECT_EQ(copy->GetComponent<ForgotClone>(), nullptr);
    // ForgotClone is a Marker as well, so a sliced copy of it would be counted here and make two.
    EXPECT_EQ(copy->GetComponents<Marker>().size(), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "would be sliced"));
    ASSERT_NE(copy->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Marker>()->mLabel, "kept");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "cannot be copied"));
}

TEST_F(SceneManagerTest, UnloadingDestroysTheSceneButNotThePersistentObjects)
{
    Scene& area = Scenes().CreateScene("area");
    GameObject* tree = area.CreateGameObject("tree");
    AddRecorder(tree, "tree");
    GameObject* menu = area.CreateGameObject("menu");
    AddRecorder(menu, "menu");
    // Takes menu out of area before the unload, so only tree is left to be destroyed with the
    // scene.
    Scenes().DontDestroyOnLoad(*menu);
    Handle<GameObject> treeHandle(tree);
    trace.Take();

    EXPECT_EQ(Scenes().GetSceneByName("area"), &area);
    EXPECT_TRUE(Scenes().UnloadScene(area));
    EXPECT_EQ(trace.Take(), (Lines{"tree:OnDisable", "tree:OnDestroy"}));
    EXPECT_FALSE(treeHandle);
    EXPECT_EQ(Scenes().GetSceneByName("area"), nullptr);
    EXPECT_EQ(menu->GetScene(), &Scenes().PersistentScene());

    Frame();
    // Start had not run yet, because no frame had passed since menu was created; it comes before
    // the first updates.
    EXPECT_EQ(trace.Take(), (Lines{"menu:Start", "menu:FixedUpdate", "menu:Update", "menu:LateUpdate"}));

    // Created only now, so it counts just the two refusals below: the persistent scene, and a
    // scene this manager never loaded.
    LogCapture capture;
    EXPECT_FALSE(Scenes().UnloadScene(Scenes().PersistentScene()));
    Scene stray("stray");
    EXPECT_FALSE(Scenes().UnloadScene(stray));
    EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
}

TEST_F(SceneManagerTest, LoadingASceneAwakesItsActiveObjects)
{
    // Built apart from the manager, so adding recorders runs no callbacks until LoadScene takes
    // the scene over.
    auto built = std::make_unique<Scene>("built");
    GameObject* lift = built->CreateGameObject("lift");
    lift->AddComponent<Recorder>(&trace, "lift");
    GameObject* off = built->CreateGameObject("off");
    off->SetActive(false);
    off->AddComponent<Recorder>(&trace, "off");
    EXPECT_TRUE(trace.lines.empty());

    Scene& loaded = Scenes().LoadScene(std::move(built));
    EXPECT_TRUE(loaded.IsLoaded());
    // The persistent scene and main come first, which leaves index 2 for the new one.
    EXPECT_EQ(Scenes().GetScene(2), &loaded);
    EXPECT_EQ(trace.Take(), (Lines{"lift:Awake", "lift:OnEnable"}));
}

TEST_F(SceneManagerTest, ActiveSceneDefaultsToTheFirstLoadedSceneAndCanBeSet)
{
    EXPECT_EQ(&Scenes().GetActiveScene(), &scene);
    Scene& second = Scenes().CreateScene("second");
    EXPECT_EQ(&Scenes().GetActiveScene(), &scene);
    Scenes().SetActiveScene(second);
    // Creating through the manager uses the active scene, so this also shows that the switch took
    // effect.
    EXPECT_EQ(Scenes().CreateGameObject("x")->GetScene(), &second);
    Scenes().UnloadScene(second);
    EXPECT_EQ(&Scenes().GetActiveScene(), &scene);
    // With its last ordinary scene gone, the manager falls back to the persistent one, so
    // GetActiveScene still has a scene to return.
    Scenes().UnloadScene(scene);
    EXPECT_EQ(&Scenes().GetActiveScene(), &Scenes().PersistentScene());
}

TEST_F(SceneManagerTest, DestroyIsDeferredOnceAndRunsOnDestroyInMarkOrder)
{
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    AddRecorder(a, "a");
    // Marks a from within b's OnDestroy, while the end-of-frame pass is already working through
    // the marked objects.
    AddRecorder(b, "b")->onDestroy = [a](Recorder&) { Destroy(a); };
    GameObject* c = scene.CreateGameObject("c");
    AddRecorder(c, "c");
    trace.Take();

    Destroy(c);
    Destroy(b);
    Destroy(c);
    // c is marked twice but counted once, and it keeps its first place ahead of b.
    EXPECT_EQ(Scenes().PendingDestroyCount(), 2u);
    Frame();
    Lines destroys;
    for (const auto& line : trace.Take())
    {
        // The frame also traced starts, updates and disables; only the order of the OnDestroy
        // calls matters here.
        if (line.find("OnDestroy") != std::string::npos)
        {
            destroys.push_back(line);
        }
    }
    // a was marked during the end-of-frame pass and goes in the same pass.
    EXPECT_EQ(destroys, (Lines{"c:OnDestroy", "b:OnDestroy", "a:OnDestroy"}));
    EXPECT_EQ(scene.RootCount(), 0u);
}

} // namespace
} // namespace korveld::engine

namespace korveld::engine
{
namespace
{

/// Counts its destructions, so a test sees when the memory of its object goes.
class Mortal : public Component
{
public:
    // The counter belongs to the test and must outlive the component, whose destructor writes to
    // it. A clone would share the same counter.
    explicit Mortal(int* destroyed) : mDestroyed(destroyed) {}
    KV_COMPONENT_CLONE(Mortal)
    ~Mortal() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST_F(SceneManagerTest, EachManagerKeepsItsOwnDestroyedObjectsAndCallbackDepth)
{
    // A second frame loop: its callbacks are its own, and so is what they destroy.
    ManualClock otherClock;
    FrameLoop other(otherClock);
    // Makes the fixture's loop the current one before the test goes on, now that a second loop
    // exists.
    loop.MakeCurrent();
    int destroyed = 0;
    GameObject* victim = other.GetScenes().CreateScene("other").CreateGameObject("victim");
    victim->AddComponent<Mortal>(&destroyed);

    // Depths are not negative, so -1 left in either variable would show that the callback never
    // ran.
    int depthSeenHere = -1;
    int depthSeenThere = -1;
    Recorder* killer = AddRecorder(scene.CreateGameObject("killer"), "killer");
    killer->onUpdate = [&](Recorder&)
    {
        depthSeenHere = Scenes().CallbackDepth();
        depthSeenThere = other.GetScenes().CallbackDepth();
        // Runs inside a callback of the fixture's loop, but the victim belongs to the other
        // manager, whose depth is 0, so nothing delays freeing its memory.
        SceneManager::DestroyImmediate(victim);
    };
    Frame();
    EXPECT_GT(depthSeenHere, 0);
    EXPECT_EQ(depthSeenThere, 0) << "a callback of one loop is not one of the other";
    EXPECT_EQ(destroyed, 1) << "the other manager had no callback running: its object is freed at once";
    EXPECT_EQ(Scenes().CallbackDepth(), 0);
}

TEST_F(SceneManagerTest, AnObjectOutsideLoadedScenesDestroyedInACallbackLivesUntilTheCallbackEnds)
{
    int destroyed = 0;
    // Not loaded by any manager, so the delay has to come from the manager whose frame is running.
    Scene templates("templates");
    GameObject* loose = templates.CreateGameObject("template");
    loose->AddComponent<Mortal>(&destroyed);

    int destroyedInside = -1;
    Recorder* killer = AddRecorder(scene.CreateGameObject("killer"), "killer");
    killer->onUpdate = [&](Recorder&)
    {
        SceneManager::DestroyImmediate(loose);
        // Read straight after the call and still inside Update: 0 means the object is destroyed
        // logically but its memory is kept. After the frame the count is 1.
        destroyedInside = destroyed;
    };
    Frame();
    EXPECT_EQ(destroyedInside, 0) << "kept by the running frame's manager while its callback is on the stack";
    EXPECT_EQ(destroyed, 1);

    // Outside any callback it goes at once.
    GameObject* second = templates.CreateGameObject("second");
    second->AddComponent<Mortal>(&destroyed);
    SceneManager::DestroyImmediate(second);
    EXPECT_EQ(destroyed, 2);
}

} // namespace
} // namespace korveld::engine
