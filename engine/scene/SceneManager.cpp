/*
 * Runs the life of objects in loaded scenes: it wakes, enables, starts, updates, disables and
 * destroys their components. Refresh and RefreshComponent compare what a component should be doing
 * with its flags and make the calls that are due; activity changes, scene loads, moves and copies
 * go through them. A first enable queues the component for RunPendingStarts, and the phase calls
 * reach only components that have started. Callbacks may change the lists being walked, so these
 * are walked as snapshots or with changes held back, and dead objects wait in a graveyard until
 * the outermost CallbackScope ends.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace korveld::engine
{

namespace
{
// Per thread: a frame loop on a worker thread never becomes the main thread's.
thread_local SceneManager* gCurrent = nullptr;

// The manager whose callback scope is innermost on this thread: objects that belong to no manager (outside loaded
// scenes) are kept in its graveyard while its callbacks run, so a callback never runs on memory freed under it.
thread_local SceneManager* tInnermost = nullptr;

// True when the object's components should be running: alive, in a loaded scene, active, and no ancestor on its
// way out.
bool IsLive(const GameObject& object)
{
    // Objects in a scene held on its own fail here, so templates do not wake.
    if (!object.IsAlive() || object.GetScene() == nullptr || !object.GetScene()->IsLoaded())
    {
        return false;
    }
    // The walk starts at the object's own Transform, so its own switch and destroy mark are tested
    // along with its ancestors'.
    for (const Transform* t = object.GetTransform(); t != nullptr; t = t->GetParent())
    {
        const GameObject* o = t->GetGameObject();
        if (!o->IsActiveSelf() || o->IsBeingDestroyed())
        {
            return false;
        }
    }
    return true;
}

/// The snapshots a lifecycle refresh walks: its subtree's objects, and one object's components. One pair per
/// nesting level (a refresh's callbacks may show or hide other objects), kept for the thread's life, so that
/// showing or hiding an object allocates nothing once the lists have grown to the subtrees shown.
struct RefreshSnapshot
{
    std::vector<Handle<GameObject>> nodes;
    std::vector<Handle<Component>> components;
};

// Works as a stack: a lease takes the level at mDepth and raises it, and the end of the lease
// lowers it again. Leases must therefore end in the reverse order of their start, which scoped
// locals give.
class RefreshSnapshots
{
public:
    /// The level's lists, empty, until the lease ends.
    class Lease
    {
    public:
        explicit Lease(RefreshSnapshots& owner) : mOwner(owner)
        {
            // A level is built when it is first reached. With one level built, an outer refresh
            // takes index 0 and sets mDepth to 1; a refresh from one of its callbacks then finds 1
            // == 1 and adds a level for itself.
            if (mOwner.mDepth == mOwner.mLevels.size())
            {
                mOwner.mLevels.push_back(std::make_unique<RefreshSnapshot>());
            }
            mSnapshot = mOwner.mLevels[mOwner.mDepth++].get();
        }
        ~Lease()
        {
            // Dropping the handles now lets go of the objects' life records.
            mSnapshot->nodes.clear();
            // clear() keeps the capacity, which the next lease of this level uses again.
            mSnapshot->components.clear();
            --mOwner.mDepth;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        RefreshSnapshot& operator*() const { return *mSnapshot; }

    private:
        RefreshSnapshots& mOwner;
        RefreshSnapshot* mSnapshot = nullptr;
    };

private:
    // Pointers, so a deeper level's growth never moves the lists an outer level is walking.
    std::vector<std::unique_ptr<RefreshSnapshot>> mLevels;
    std::size_t mDepth = 0;
};

/// One per thread, as a thread's refreshes nest only within that thread. Never destroyed, so objects destroyed
/// during the process's exit still refresh; a process-wide list holds them (a thread's own slot is gone when the
/// thread is, and the leak checker would count what only it pointed to as lost).
RefreshSnapshots& ThreadRefreshSnapshots()
{
    thread_local RefreshSnapshots* snapshots = nullptr;
    if (snapshots == nullptr)
    {
        static auto* guard = new std::mutex();
        static auto* all = new std::vector<std::unique_ptr<RefreshSnapshots>>();
        // The lock guards the shared list and is taken on a thread's first call; later calls just
        // read the thread's own pointer.
        std::lock_guard<std::mutex> lock(*guard);
        all->push_back(std::make_unique<RefreshSnapshots>());
        snapshots = all->back().get();
    }
    return *snapshots;
}

// Lists the root and its descendants, each parent before its children. The pointers keep nothing
// alive, so the caller must know that the nodes stay in memory while it uses them.
std::vector<GameObject*> RawSubtree(GameObject& root)
{
    std::vector<GameObject*> nodes;
    root.VisitSubtree([&nodes](GameObject& o) { nodes.push_back(&o); });
    return nodes;
}

// Answers scenes.size() when the scene is not in the list. UnloadScene tests for that, and the
// start order uses it to put such components behind those of listed scenes.
std::size_t SceneIndex(const std::vector<std::unique_ptr<Scene>>& scenes, const Scene* scene)
{
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        if (scenes[i].get() == scene)
        {
            return i;
        }
    }
    return scenes.size();
}

// Looks at the id alone, so Unlist can search with a key whose component is null, and holes keep
// their place in the order.
bool EntryLess(const Scene::Entry& a, const Scene::Entry& b)
{
    return a.id < b.id;
}
} // namespace

// ---- CallbackScope ----

SceneManager::CallbackScope::CallbackScope(SceneManager* manager) : mManager(manager), mOuter(tInnermost)
{
    // A null manager leaves the depth and tInnermost as they are, so ownerless objects destroyed
    // inside still go to the graveyard of the enclosing callback's manager.
    if (mManager != nullptr)
    {
        ++mManager->mCallbackDepth;
        tInnermost = mManager;
    }
}

SceneManager::CallbackScope::~CallbackScope()
{
    if (mManager == nullptr)
    {
        return;
    }
    // Only the outermost scope frees. When an Update (depth 1) destroys an object (depth 2), the
    // inner scope brings the depth back to 1, and the memory stays until the phase ends.
    if (--mManager->mCallbackDepth == 0)
    {
        mManager->CollectGarbage();
    }
    // Restored after the collection: ownerless objects destroyed by the destructors run there are
    // then still buried here, where the loop in CollectGarbage picks them up.
    tInnermost = mOuter;
}

SceneManager* SceneManager::ManagerOf(const GameObject& object)
{
    return object.mScene != nullptr ? object.mScene->mManager : nullptr;
}

void SceneManager::CollectGarbage()
{
    // mCollecting turns a call from within a destructor into a no-op, as the loop already running
    // goes on until the graveyard stays empty.
    if (mCallbackDepth > 0 || mCollecting)
    {
        return;
    }
    mCollecting = true;
    while (!mGrave.objects.empty() || !mGrave.components.empty() || !mGrave.scenes.empty())
    {
        // The lists are taken out first because a destructor below may bury more and so append to
        // mGrave. A buried scene does this when it still has roots, which its own destructor
        // destroys.
        auto objects = std::move(mGrave.objects);
        auto components = std::move(mGrave.components);
        auto scenes = std::move(mGrave.scenes);
        mGrave.objects.clear();
        mGrave.components.clear();
        mGrave.scenes.clear();
        // Freed latest first; destructors only release memory and unlink, they run no lifecycle code.
        while (!components.empty())
        {
            components.pop_back();
        }
        while (!objects.empty())
        {
            objects.pop_back();
        }
        while (!scenes.empty())
        {
            scenes.pop_back();
        }
    }
    mCollecting = false;
}

// An object without a manager goes to the one whose callback is innermost on this thread. Null
// means there is no graveyard; the Bury overloads then keep nothing, and the memory is freed as
// their argument goes out of scope.
SceneManager* SceneManager::GraveFor(SceneManager* owner)
{
    return owner != nullptr ? owner : tInnermost;
}

void SceneManager::Bury(SceneManager* owner, std::unique_ptr<GameObject> object)
{
    SceneManager* grave = GraveFor(owner);
    if (grave == nullptr)
    {
        // No manager and no callback on this thread: nothing can still run on it.
        return;
    }
    if (object)
    {
        grave->mGrave.objects.push_back(std::move(object));
    }
    // Does nothing while a scope of this manager is open, and frees at once when none is.
    grave->CollectGarbage();
}

// Starts no collection, unlike the overload for objects: the caller's scope, or the one around it,
// frees the component when it ends.
void SceneManager::Bury(SceneManager* owner, std::unique_ptr<Component> component)
{
    SceneManager* grave = GraveFor(owner);
    if (grave != nullptr && component)
    {
        grave->mGrave.components.push_back(std::move(component));
    }
}

void SceneManager::Bury(SceneManager* owner, std::unique_ptr<Scene> scene)
{
    SceneManager* grave = GraveFor(owner);
    if (grave != nullptr && scene)
    {
        grave->mGrave.scenes.push_back(std::move(scene));
    }
}

// ---- Manager ----

SceneManager::SceneManager()
{
    // Slot 0 holds the persistent scene from here on: UnloadScene refuses it and GetActiveScene
    // falls back to it. Setting mManager is what makes it count as loaded.
    mScenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
    mScenes.front()->mManager = this;
}

SceneManager::~SceneManager()
{
    {
        CallbackScope scope(this);
        // The other scenes go first, so persistent objects are still there while those scenes get
        // their closing calls.
        UnloadAllButPersistent();
        Scene& persistent = PersistentScene();
        while (!persistent.mRoots.empty())
        {
            GameObject* root = persistent.mRoots.back().get();
            // DestroyImmediate returns at once for a root that is already marked, and the loop
            // would then never end. Such a root is buried by hand instead.
            if (root->mDestroying)
            {
                Bury(this, std::move(persistent.mRoots.back()));
                persistent.mRoots.pop_back();
                continue;
            }
            DestroyImmediate(root);
        }
        // The scene is freed when the scope closes at the end of this block, while the manager's
        // members still exist.
        persistent.mManager = nullptr;
        Bury(this, std::move(mScenes.front()));
        mScenes.clear();
    }
    // Another manager may have been made current since; its pointer must stay.
    if (gCurrent == this)
    {
        gCurrent = nullptr;
    }
}

SceneManager* SceneManager::Current()
{
    return gCurrent;
}

void SceneManager::MakeCurrent()
{
    gCurrent = this;
}

Scene& SceneManager::CreateScene(std::string name)
{
    return LoadScene(std::make_unique<Scene>(std::move(name)));
}

Scene& SceneManager::LoadScene(std::unique_ptr<Scene> scene)
{
    Scene& loaded = *scene;
    // The scene is marked as loaded and put in the list before any Awake runs, so callbacks can
    // find it and its objects are live. Appending also fixes its place in the order of starts and
    // updates.
    loaded.mManager = this;
    mScenes.push_back(std::move(scene));
    CallbackScope scope(this);
    // Walked as handles, since an Awake may add, move or destroy roots and so change mRoots during
    // the loop.
    std::vector<Handle<GameObject>> roots;
    for (const auto& root : loaded.mRoots)
    {
        roots.emplace_back(root.get());
    }
    for (const auto& root : roots)
    {
        if (GameObject* object = root.Get())
        {
            Refresh(*object);
        }
    }
    return loaded;
}

// Destroys the roots present at the start, then takes the scene out of the list. The Scene itself
// stays in the graveyard until the outermost scope ends, so a RunPhase that is in the middle of
// walking it can finish. Roots still left by then go in the scene's destructor.
bool SceneManager::UnloadScene(Scene& scene)
{
    KV_GUARD(&scene != mScenes.front().get(), false, "UnloadScene: the persistent scene stays loaded");
    const std::size_t index = SceneIndex(mScenes, &scene);
    KV_GUARD(index < mScenes.size(), false, "UnloadScene: scene '" + scene.GetName() + "' is not loaded here");
    CallbackScope scope(this);
    std::vector<Handle<GameObject>> roots;
    for (const auto& root : scene.mRoots)
    {
        roots.emplace_back(root.get());
    }
    for (const auto& root : roots)
    {
        DestroyImmediate(root.Get());
    }
    // A callback may have unloaded it meanwhile.
    const std::size_t now = SceneIndex(mScenes, &scene);
    // The index may also have shifted: with this scene at 2, a callback that unloads the scene at
    // 1 moves it to 1.
    if (now < mScenes.size())
    {
        scene.mManager = nullptr;
        Bury(this, std::move(mScenes[now]));
        mScenes.erase(mScenes.begin() + static_cast<std::ptrdiff_t>(now));
    }
    // Cleared so that GetActiveScene does not read a scene whose memory is gone.
    if (mActive == &scene)
    {
        mActive = nullptr;
    }
    return true;
}

void SceneManager::UnloadAllButPersistent()
{
    // The size is read again in each round, so scenes that closing callbacks load are unloaded
    // too.
    while (mScenes.size() > 1)
    {
        UnloadScene(*mScenes.back());
    }
}

Scene* SceneManager::GetSceneByName(std::string_view name) const
{
    for (const auto& scene : mScenes)
    {
        if (scene->GetName() == name)
        {
            return scene.get();
        }
    }
    return nullptr;
}

Scene& SceneManager::GetActiveScene() const
{
    // Without a valid choice, the scene in slot 1 stands in, the oldest one loaded besides the
    // persistent scene; when there is none, the persistent scene does.
    if (mActive != nullptr && mActive->mManager == this)
    {
        return *mActive;
    }
    return mScenes.size() > 1 ? *mScenes[1] : *mScenes.front();
}

void SceneManager::SetActiveScene(Scene& scene)
{
    KV_GUARD_VOID(scene.mManager == this, "SetActiveScene: scene '" + scene.GetName() + "' is not loaded here");
    mActive = &scene;
}

// Hands the subtree over to the target's root list, which makes its top node a root. The update
// lists are not touched here: the Refresh at the end finds that mListedIn differs from the new
// scene and moves the entries.
void SceneManager::MoveSubtreeToScene(GameObject& root, Scene& scene)
{
    Scene* from = root.mScene;
    if (from == &scene)
    {
        return;
    }
    auto* siblings = root.mTransform->SiblingList();
    auto it = std::find_if(siblings->begin(), siblings->end(), [&root](const auto& p) { return p.get() == &root; });
    if (it == siblings->end())
    {
        return;
    }
    // Taken out of its slot before the erase, which would otherwise destroy the object.
    std::unique_ptr<GameObject> owned = std::move(*it);
    siblings->erase(it);
    root.mTransform->mParent = nullptr;
    scene.mRoots.push_back(std::move(owned));
    root.VisitSubtree([&scene](GameObject& o) { o.mScene = &scene; });
    Refresh(root);
}

void SceneManager::DontDestroyOnLoad(GameObject& object)
{
    KV_GUARD_VOID(object.IsAlive() && !object.mDestroying, "DontDestroyOnLoad: object is being destroyed");
    // The whole tree moves, not just the object given, because a tree lies in one scene.
    GameObject& root = *object.GetTransform()->GetRoot()->GetGameObject();
    MoveSubtreeToScene(root, PersistentScene());
}

// ---- Lifecycle ----

void SceneManager::Refresh(GameObject& object)
{
    // Visits the subtree in pre-order and brings each component into line. Objects destroyed by an
    // earlier callback read as null and are skipped. Components added during the walk need no
    // place in the snapshot, as Attach refreshes them itself.
    CallbackScope scope(ManagerOf(object));
    const RefreshSnapshots::Lease lease(ThreadRefreshSnapshots());
    std::vector<Handle<GameObject>>& nodes = (*lease).nodes;
    object.VisitSubtree([&nodes](GameObject& o) { nodes.emplace_back(&o); });
    for (const auto& node : nodes)
    {
        GameObject* o = node.Get();
        if (o == nullptr)
        {
            continue;
        }
        std::vector<Handle<Component>>& components = (*lease).components;
        // Filled again for each object, just before its turn, so it shows what earlier callbacks
        // did to that object. Index 0 is left out, as a Transform gets no lifecycle calls.
        components.clear();
        for (std::size_t i = 1; i < o->mComponents.size(); ++i)
        {
            components.emplace_back(o->mComponents[i].get());
        }
        for (const auto& handle : components)
        {
            if (Component* c = handle.Get())
            {
                RefreshComponent(*c);
            }
        }
    }
}

// Moves one component to the state its object and switches ask for: first Awake, then a place in
// the right update list, then OnEnable or OnDisable. It acts on differences from mAwoken,
// mListedIn and mRunning, so a repeated call with nothing changed does nothing. Each flag is set
// before its callback, so a refresh started inside the callback sees the new state and does not
// repeat the call.
void SceneManager::RefreshComponent(Component& c)
{
    if (dynamic_cast<Transform*>(&c) != nullptr || c.mDestroying || !c.IsAlive())
    {
        return;
    }
    CallbackScope scope(ManagerOf(*c.mGameObject));
    Handle<Component> self(&c);
    GameObject* o = c.mGameObject;
    Scene* scene = o->mScene;
    bool live = IsLive(*o);

    if (live && !c.mAwoken)
    {
        c.mAwoken = true;
        // Listed already, but RunPhase passes over it until it is both running and started.
        List(c, *scene);
        c.Awake();
        // The scope keeps the memory of a component that destroyed itself, so its flags can still
        // be read here; it must get no OnEnable.
        if (!self.IsAlive() || c.mDestroying)
        {
            return;
        }
        // Awake may have switched things off, destroyed its object or moved it.
        o = c.mGameObject;
        scene = o->mScene;
        // If Awake called SetActive(false), the nested refresh found nothing running to disable.
        // Asking again gives false here, and OnEnable is left out.
        live = IsLive(*o);
    }

    // Keep the update list in step with the scene the object is in now.
    if (c.mAwoken && c.mListedIn != scene)
    {
        Unlist(c);
        // With no loaded scene to go to, the component is just taken off its old list.
        if (scene != nullptr && scene->IsLoaded())
        {
            List(c, *scene);
        }
    }

    const bool shouldRun = live && c.mEnabled;
    if (shouldRun && !c.mRunning)
    {
        c.mRunning = true;
        // Switching on, off and on again before the start pass leaves one queue entry. The scene
        // and its manager are set at this point, because being live demands a loaded scene.
        if (!c.mStarted && !c.mQueuedForStart)
        {
            c.mQueuedForStart = true;
            scene->mManager->mStartQueue.emplace_back(&c);
        }
        c.OnEnable();
    }
    else if (!shouldRun && c.mRunning)
    {
        c.mRunning = false;
        c.OnDisable();
    }
}

// Keeps the update list sorted by id. During a walk an insert could shift entries past the walk's
// index or move the list's storage, so the entry waits for MergePending instead.
void SceneManager::List(Component& c, Scene& scene)
{
    const Scene::Entry entry{c.GetInstanceId(), &c};
    c.mListedIn = &scene;
    if (scene.mWalking > 0)
    {
        scene.mPendingEntries.push_back(entry);
        return;
    }
    auto& list = scene.mUpdateList;
    list.insert(std::upper_bound(list.begin(), list.end(), entry, EntryLess), entry);
}

void SceneManager::Unlist(Component& c)
{
    Scene* scene = c.mListedIn;
    if (scene == nullptr)
    {
        return;
    }
    // Cleared first, so a second call finds nothing to do.
    c.mListedIn = nullptr;
    auto& list = scene->mUpdateList;
    const Scene::Entry key{c.GetInstanceId(), nullptr};
    auto it = std::lower_bound(list.begin(), list.end(), key, EntryLess);
    if (it != list.end() && it->id == key.id)
    {
        // During a walk the entry becomes a hole instead of being erased, so the entries behind it
        // keep their indexes.
        if (scene->mWalking > 0)
        {
            it->component = nullptr;
            scene->mHasHoles = true;
        }
        else
        {
            list.erase(it);
        }
        return;
    }
    // No entry with this id in the sorted list: the component was listed during the current walk
    // and is still waiting.
    std::erase_if(scene->mPendingEntries, [&c](const Scene::Entry& e) { return e.component == &c; });
}

// Applies the changes held back during a walk. With nested walks of one scene, the inner one
// returns here without effect and the outermost one does the work.
void SceneManager::MergePending(Scene& scene)
{
    if (scene.mWalking > 0)
    {
        return;
    }
    auto& list = scene.mUpdateList;
    if (scene.mHasHoles)
    {
        std::erase_if(list, [](const Scene::Entry& e) { return e.component == nullptr; });
        scene.mHasHoles = false;
    }
    if (!scene.mPendingEntries.empty())
    {
        std::sort(scene.mPendingEntries.begin(), scene.mPendingEntries.end(), EntryLess);
        // With 3, 7, 9 in the list and 8, 5 waiting, the sort gives 5, 8 and middle is 3; merging
        // the two sorted runs gives 3, 5, 7, 8, 9. It is an offset, not an iterator, because the
        // insert may move the storage.
        const auto middle = static_cast<std::ptrdiff_t>(list.size());
        list.insert(list.end(), scene.mPendingEntries.begin(), scene.mPendingEntries.end());
        std::inplace_merge(list.begin(), list.begin() + middle, list.end(), EntryLess);
        scene.mPendingEntries.clear();
    }
}

void SceneManager::RunPendingStarts()
{
    CallbackScope scope(this);
    // Starts may create components that start in the same pass; the cap only stops a runaway chain.
    constexpr int MAX_ROUNDS = 1000;
    // Each round takes the queue as it stands, and what its Starts add waits for the next one: if
    // A's Start adds B, A runs in round 0 and B in round 1. Rounds 0 to 999 run; at 1000 the queue
    // is left for the next call.
    for (int round = 0; !mStartQueue.empty(); ++round)
    {
        if (round == MAX_ROUNDS)
        {
            Log::Error("Start: components keep creating components that start; the rest start next frame");
            return;
        }
        auto batch = std::move(mStartQueue);
        mStartQueue.clear();
        // Same order as the updates: scene load order, then creation order.
        std::stable_sort(batch.begin(), batch.end(),
                         [this](const Handle<Component>& a, const Handle<Component>& b)
                         {
                             const Component* ca = a.Get();
                             const Component* cb = b.Get();
                             if (ca == nullptr || cb == nullptr)
                             {
                                 // Dead handles sort last, and two dead ones count as equal, which
                                 // keeps the order consistent as the sort demands.
                                 return ca != nullptr && cb == nullptr;
                             }
                             const std::size_t sa = SceneIndex(mScenes, ca->mListedIn);
                             const std::size_t sb = SceneIndex(mScenes, cb->mListedIn);
                             return sa != sb ? sa < sb : ca->GetInstanceId() < cb->GetInstanceId();
                         });
        for (const auto& handle : batch)
        {
            // Read again here, since an earlier Start of the same batch may have destroyed this
            // component.
            Component* c = handle.Get();
            if (c == nullptr)
            {
                continue;
            }
            // Must be cleared even when Start is not called below, as RefreshComponent does not
            // queue a component whose flag is set.
            c->mQueuedForStart = false;
            // A component switched off before its Start is queued again when it next runs.
            if (c->mRunning && !c->mStarted && !c->mDestroying)
            {
                c->mStarted = true;
                c->Start();
            }
        }
    }
}

// Calls one update method on the running, started components, scene by scene in load order and by
// id within a scene. The start pass has to run before a phase if newly enabled components are to
// take part in it.
void SceneManager::RunPhase(Phase phase)
{
    CallbackScope scope(this);
    // The scenes as the phase starts (callbacks may load and unload scenes), in a list kept between frames so that
    // a frame allocates nothing; a phase run from inside another one takes a list of its own.
    std::vector<Scene*> nested;
    const bool outermost = !mRunningPhase;
    std::vector<Scene*>& scenes = outermost ? mPhaseScenes : nested;
    mRunningPhase = true;
    scenes.clear();
    scenes.reserve(mScenes.size());
    for (const auto& scene : mScenes)
    {
        scenes.push_back(scene.get());
    }
    for (Scene* scene : scenes)
    {
        // Scenes unloaded by an earlier callback are still in memory (graveyard) but no longer ours.
        if (scene->mManager != this)
        {
            continue;
        }
        // A count and not a flag, because a phase run from a callback may walk the same scene: the
        // list may be changed only when both walks have ended.
        ++scene->mWalking;
        auto& list = scene->mUpdateList;
        // Indexing holds through the callbacks: entries that leave become null, and new ones wait
        // in mPendingEntries.
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            Component* c = list[i].component;
            if (c == nullptr || !c->mRunning || !c->mStarted)
            {
                continue;
            }
            switch (phase)
            {
            case Phase::FixedUpdate:
                c->FixedUpdate();
                break;
            case Phase::Update:
                c->Update();
                break;
            case Phase::LateUpdate:
                c->LateUpdate();
                break;
            }
        }
        --scene->mWalking;
        MergePending(*scene);
    }
    // Only the outermost call clears the mark, so a second phase nested in the same walk still
    // takes its own list.
    if (outermost)
    {
        mRunningPhase = false;
    }
}

void SceneManager::RunFixedUpdate()
{
    RunPhase(Phase::FixedUpdate);
}
void SceneManager::RunUpdate()
{
    RunPhase(Phase::Update);
}
void SceneManager::RunLateUpdate()
{
    RunPhase(Phase::LateUpdate);
}

// ---- Destruction ----

void SceneManager::Destroy(GameObject* object)
{
    // A repeated call before the end-of-frame pass stops here, so an object is queued once. Until
    // that pass it keeps running and its handles read as present.
    if (object == nullptr || !object->IsAlive() || object->mPendingDestroy || object->mDestroying)
    {
        return;
    }
    Scene* scene = object->mScene;
    // Without a manager there is no later pass to wait for, so the object goes now.
    if (scene == nullptr || scene->mManager == nullptr)
    {
        DestroyImmediate(object);
        return;
    }
    object->mPendingDestroy = true;
    scene->mManager->mDestroyQueue.emplace_back(object);
}

void SceneManager::Destroy(Component* component)
{
    if (component == nullptr || !component->IsAlive() || component->mPendingDestroy || component->mDestroying)
    {
        return;
    }
    // An object finds its parent and children through its Transform, so that can go only together
    // with the object.
    KV_GUARD_VOID(dynamic_cast<Transform*>(component) == nullptr,
                  "Destroy: a Transform cannot be destroyed; destroy its object instead");
    Scene* scene = component->mGameObject->mScene;
    if (scene == nullptr || scene->mManager == nullptr)
    {
        DestroyImmediate(component);
        return;
    }
    component->mPendingDestroy = true;
    scene->mManager->mDestroyQueue.emplace_back(component);
}

void SceneManager::RunDeferredDestroys()
{
    CallbackScope scope(this);
    // Repeats until the queue stays empty, so objects that an OnDestroy passes to Destroy still go
    // in this pass.
    while (!mDestroyQueue.empty())
    {
        auto batch = std::move(mDestroyQueue);
        mDestroyQueue.clear();
        for (const auto& handle : batch)
        {
            Object* target = handle.Get();
            // Null when the target has gone already, as when a parent and its child were both
            // queued and the parent came first.
            if (target == nullptr)
            {
                continue;
            }
            if (auto* object = dynamic_cast<GameObject*>(target))
            {
                DestroyImmediate(object);
            }
            else if (auto* component = dynamic_cast<Component*>(target))
            {
                DestroyImmediate(component);
            }
        }
    }
}

// Works in passes over the whole subtree: mark, OnDisable, OnDestroy, end the liveness, detach.
// Each pass is finished before the next, so an OnDestroy called from here finds the whole subtree
// already disabled. Handles to the subtree read as present until these callbacks are done.
void SceneManager::DestroyImmediate(GameObject* object)
{
    if (object == nullptr || !object->IsAlive() || object->mDestroying)
    {
        return;
    }
    SceneManager* owner = ManagerOf(*object);
    CallbackScope scope(owner);
    const std::vector<GameObject*> nodes = RawSubtree(*object);
    for (GameObject* o : nodes)
    {
        // The marks come before any callback: a nested destroy of one of these nodes then returns
        // at once, and a refresh cannot wake or enable anything in the subtree again.
        o->mDestroying = true;
        for (auto& c : o->mComponents)
        {
            c->mDestroying = true;
        }
    }
    // Nodes stay in memory until the scope ends, so raw pointers are safe here; components added meanwhile are
    // refused because their objects are marked.
    for (GameObject* o : nodes)
    {
        for (std::size_t i = 1; i < o->mComponents.size(); ++i)
        {
            Component* c = o->mComponents[i].get();
            if (c->mRunning)
            {
                c->mRunning = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* o : nodes)
    {
        for (std::size_t i = 1; i < o->mComponents.size(); ++i)
        {
            Component* c = o->mComponents[i].get();
            // Tasks are cancelled even for a component that never woke, and before OnDestroy runs.
            // OnDestroy itself is the counterpart of Awake and is left out without it.
            c->mTasks.CancelAll();
            if (c->mAwoken)
            {
                c->OnDestroy();
            }
            // Drops the raw pointer that the scene's update list holds, before the memory can go.
            Unlist(*c);
        }
    }
    for (GameObject* o : nodes)
    {
        for (auto& c : o->mComponents)
        {
            c->mLife->alive = false;
        }
        o->mLife->alive = false;
    }
    auto* siblings = object->mTransform->SiblingList();
    if (siblings != nullptr)
    {
        // Searched from the back: a scene or parent going away destroys its objects last first, so each is found
        // at once and tearing down n objects stays linear.
        auto found =
            std::find_if(siblings->rbegin(), siblings->rend(), [object](const auto& p) { return p.get() == object; });
        if (found != siblings->rend())
        {
            // A reverse iterator's base() lies one past its element, hence the step. For the last
            // of 4 siblings, found.base() is index 4 and next(found).base() is index 3, the
            // element to erase.
            auto it = std::next(found).base();
            // Outside any manager and any callback the memory goes at the end of this call.
            std::unique_ptr<GameObject> dead = std::move(*it);
            siblings->erase(it);
            // The children are still owned by the dead object's Transform, so this one burial
            // covers the whole subtree.
            Bury(owner, std::move(dead));
        }
    }
}

void SceneManager::DestroyImmediate(Component* component)
{
    if (component == nullptr || !component->IsAlive() || component->mDestroying)
    {
        return;
    }
    KV_GUARD_VOID(dynamic_cast<Transform*>(component) == nullptr,
                  "DestroyImmediate: a Transform cannot be destroyed; destroy its object instead");
    SceneManager* owner = ManagerOf(*component->mGameObject);
    CallbackScope scope(owner);
    // Same order as for an object, but for one component whose object lives on. The mark comes
    // first, so a callback that destroys the component again has no effect.
    component->mDestroying = true;
    if (component->mRunning)
    {
        component->mRunning = false;
        component->OnDisable();
    }
    component->mTasks.CancelAll();
    if (component->mAwoken)
    {
        component->OnDestroy();
    }
    Unlist(*component);
    component->mLife->alive = false;
    auto& list = component->mGameObject->mComponents;
    auto it = std::find_if(list.begin(), list.end(), [component](const auto& p) { return p.get() == component; });
    if (it != list.end())
    {
        // Moved out and buried rather than erased in place, since the method running right now may
        // belong to this component, as when its Update destroys it.
        std::unique_ptr<Component> dead = std::move(*it);
        list.erase(it);
        Bury(owner, std::move(dead));
    }
}

// ---- Instantiate ----

GameObject* SceneManager::Instantiate(const GameObject& original, Transform* parent)
{
    CloneContext context;
    // A given parent decides the scene, so none is passed then.
    return InstantiateInto(original, parent, parent != nullptr ? nullptr : &GetActiveScene(), context);
}

GameObject* SceneManager::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                                      Transform* parent)
{
    CloneContext context;
    const Pose pose{position, rotation};
    return InstantiateInto(original, parent, parent != nullptr ? nullptr : &GetActiveScene(), context, &pose);
}

GameObject* SceneManager::Instantiate(const GameObject& original, Scene& scene)
{
    CloneContext context;
    return InstantiateInto(original, nullptr, &scene, context);
}

// Builds the copy apart from any scene, remaps its references, hooks it in, sets the pose and
// refreshes it last, so no lifecycle call sees a half-built copy. In a target scene that is not
// loaded, the refresh finds nothing live and the copy stays dormant.
GameObject* SceneManager::InstantiateInto(const GameObject& original, Transform* parent, Scene* scene,
                                          CloneContext& context, const Pose* pose)
{
    KV_GUARD(original.IsAlive() && !original.mDestroying, nullptr,
             "Instantiate: the original '" + original.GetName() + "' is being destroyed");
    KV_GUARD(parent == nullptr || !parent->GetGameObject()->mDestroying, nullptr,
             "Instantiate: parent '" + parent->GetName() + "' is being destroyed");
    Scene* target = parent != nullptr ? parent->GetGameObject()->mScene : scene;
    KV_GUARD(target != nullptr, nullptr, "Instantiate: no scene to place the copy of '" + original.GetName() + "' in");

    CallbackScope scope(target->mManager);
    std::vector<Component*> clones;
    std::unique_ptr<GameObject> copy = CopyNode(original, context, clones);
    GameObject* raw = copy.get();
    // CopyNode leaves mScene null, and the lifecycle code reads it on each node, so it is set on
    // the whole tree before the refresh.
    raw->VisitSubtree([target](GameObject& o) { o.mScene = target; });
    // Waits until the whole tree is copied: a component may refer to a node that is copied after
    // it, and the context holds that pair only then.
    for (Component* clone : clones)
    {
        clone->RemapReferences(context);
    }
    if (parent != nullptr)
    {
        raw->mTransform->mParent = parent;
        parent->mChildren.push_back(std::move(copy));
    }
    else
    {
        target->mRoots.push_back(std::move(copy));
    }
    if (pose != nullptr)
    {
        // Before activation, so Awake and OnEnable already see the final pose.
        raw->mTransform->SetPositionAndRotation(pose->position, pose->rotation);
    }
    // An Awake of the copy may destroy it before this returns.
    Handle<GameObject> result(raw);
    Refresh(*raw);
    return result.Get();
}

// Copies one node and then, by recursion, its children in the same order. It enters each original
// with its copy in the context and collects the cloned components for the caller. A component that
// cannot be copied is logged and left out, so component indexes in the copy may differ from the
// original's.
std::unique_ptr<GameObject> SceneManager::CopyNode(const GameObject& source, CloneContext& context,
                                                   std::vector<Component*>& clones)
{
    auto copy = std::unique_ptr<GameObject>(new GameObject(source.GetName()));
    copy->SetTag(source.GetTag());
    // Layer and switch are written straight to the fields; SetActive would also start a refresh on
    // a node still being built.
    copy->mLayer = source.GetLayer();
    copy->mActiveSelf = source.IsActiveSelf();
    const Transform* st = source.GetTransform();
    Transform* ct = copy->GetTransform();
    // The new object has made its own Transform, so the local values are copied into that one and
    // the component loop below starts at 1.
    ct->SetLocalPosition(st->GetLocalPosition());
    ct->SetLocalRotation(st->GetLocalRotation());
    ct->SetLocalScale(st->GetLocalScale());
    context.Add(&source, copy.get());
    context.Add(st, ct);
    for (std::size_t i = 1; i < source.ComponentCount(); ++i)
    {
        const Component* component = source.ComponentAt(i);
        std::unique_ptr<Component> clone = component->Clone();
        if (!clone)
        {
            Log::Error("Instantiate: " + component->TypeName() + " on '" + source.GetName() +
                       "' cannot be copied (no Clone); left out of the copy");
            continue;
        }
        // A subclass that did not write its own Clone would come back as its base, silently losing its fields.
        const Component& cloned = *clone;
        if (typeid(cloned) != typeid(*component))
        {
            Log::Error("Instantiate: " + component->TypeName() + " on '" + source.GetName() +
                       "' inherits Clone from a base class and would be sliced; left out of the copy");
            continue;
        }
        clone->mGameObject = copy.get();
        context.Add(component, clone.get());
        clones.push_back(clone.get());
        // Stored without Attach, which would refresh the component before the copy is complete.
        copy->mComponents.push_back(std::move(clone));
    }
    for (std::size_t i = 0; i < st->ChildCount(); ++i)
    {
        std::unique_ptr<GameObject> child = CopyNode(*st->GetChild(i)->GetGameObject(), context, clones);
        child->mTransform->mParent = ct;
        ct->mChildren.push_back(std::move(child));
    }
    return copy;
}

// ---- Shortcuts ----

GameObject* Instantiate(const GameObject& original, Transform* parent)
{
    if (parent != nullptr)
    {
        // With a parent no current manager is needed: the copy goes into the parent's scene, even
        // when that scene is not loaded.
        CloneContext context;
        return SceneManager::InstantiateInto(original, parent, nullptr, context);
    }
    SceneManager* manager = SceneManager::Current();
    KV_GUARD(manager != nullptr, nullptr, "Instantiate: no frame loop is running and no parent was given");
    return manager->Instantiate(original);
}

GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent)
{
    // The current manager is asked for even when a parent is given; it then serves as the entry
    // point, while the parent still decides the scene.
    SceneManager* manager = SceneManager::Current();
    KV_GUARD(manager != nullptr, nullptr, "Instantiate: no frame loop is running");
    return manager->Instantiate(original, position, rotation, parent);
}

void Destroy(GameObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    Scene* scene = object->GetScene();
    // The queue used is that of the object's own scene, not of the thread's current manager.
    if (scene != nullptr && scene->GetManager() != nullptr)
    {
        scene->GetManager()->Destroy(object);
    }
    else
    {
        SceneManager::DestroyImmediate(object);
    }
}

void Destroy(Component* component)
{
    // A component that belongs to no object yet is left alone.
    if (component == nullptr || component->GetGameObject() == nullptr)
    {
        return;
    }
    Scene* scene = component->GetGameObject()->GetScene();
    if (scene != nullptr && scene->GetManager() != nullptr)
    {
        scene->GetManager()->Destroy(component);
    }
    else
    {
        SceneManager::DestroyImmediate(component);
    }
}

void DestroyImmediate(GameObject* object)
{
    SceneManager::DestroyImmediate(object);
}
void DestroyImmediate(Component* component)
{
    SceneManager::DestroyImmediate(component);
}

} // namespace korveld::engine
