#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Scene.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korveld::engine
{

class Scheduler;

/// World position and rotation given to a copy before it is activated.
struct Pose
{
    Vector3 position;
    Quaternion rotation;
};

/// The loaded scenes of one frame loop, in load order, and the object lifecycle.
///
/// The persistent scene is always loaded and always first: objects moved there with DontDestroyOnLoad survive the
/// unloading of the other scenes. The active scene receives objects created without a parent (Instantiate with no
/// parent); it is the first loaded scene after the persistent one unless set, or the persistent scene when none.
///
/// Finds walk the loaded scenes in load order, each depth-first pre-order over its roots in order.
class SceneManager
{
public:
    SceneManager();
    /// Unloads every scene (latest first), the persistent one last.
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The manager of this thread's running loop (the latest made current on this thread), or nullptr.
    static SceneManager* Current();
    /// Makes this the manager answered by Current() on this thread until another is made current or this one dies.
    void MakeCurrent();

    /// The scheduler that components' StartTask uses (not owned; may be null).
    void SetScheduler(Scheduler* scheduler) { mScheduler = scheduler; }
    Scheduler* GetScheduler() const { return mScheduler; }

    // ---- Scenes ----

    /// New empty loaded scene at the end of the load order.
    Scene& CreateScene(std::string name);
    /// Loads `scene` at the end of the load order: its active objects awake and enable in hierarchy order.
    Scene& LoadScene(std::unique_ptr<Scene> scene);
    /// Destroys the scene's objects at once (OnDisable, OnDestroy) and removes it. The persistent scene cannot be
    /// unloaded (logged). Answers false when `scene` is not loaded here.
    bool UnloadScene(Scene& scene);
    /// Unloads every scene but the persistent one, latest first.
    void UnloadAllButPersistent();
    Scene& PersistentScene() { return *mScenes.front(); }
    /// Number of loaded scenes, the persistent one included.
    std::size_t SceneCount() const { return mScenes.size(); }
    /// Loaded scene number `index` in load order (0 is the persistent scene), or nullptr.
    Scene* GetScene(std::size_t index) const { return index < mScenes.size() ? mScenes[index].get() : nullptr; }
    /// First loaded scene named `name`, or nullptr.
    Scene* GetSceneByName(std::string_view name) const;
    Scene& GetActiveScene() const;
    /// Sets the active scene; refused (logged) when it is not loaded here.
    void SetActiveScene(Scene& scene);
    /// Moves the root of `object`'s tree into the persistent scene (kept across scene unloads).
    void DontDestroyOnLoad(GameObject& object);

    // ---- Objects ----

    /// New root object in the active scene.
    GameObject* CreateGameObject(std::string name) { return GetActiveScene().CreateGameObject(std::move(name)); }

    /// Deep copy of `original` (its subtree, every component through Clone, references into the tree remapped),
    /// placed under `parent`, or as a root of the active scene when parent is null, keeping the original's local
    /// values. The copy keeps the original's active switch; when it ends up active in a loaded scene its components
    /// awake and enable before this returns.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Same, then places the copy at the world `position` and `rotation`.
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    /// Same, into the roots of `scene` (loaded or not).
    GameObject* Instantiate(const GameObject& original, Scene& scene);
    /// Copies the object of `original` and answers the copy of `original`.
    template <class T>
    requires(!std::is_same_v<T, GameObject>) T* Instantiate(const T& original, Transform* parent = nullptr)
    {
        return InstantiateComponent(original, parent, parent != nullptr ? nullptr : &GetActiveScene());
    }

    /// Copy of `original` under `parent`, or as a root of `scene` when parent is null (see Instantiate), placed at
    /// `pose` (world) before activation when one is given. Needs no manager: templates are built in scenes that are
    /// not loaded.
    static GameObject* InstantiateInto(const GameObject& original, Transform* parent, Scene* scene,
                                       CloneContext& context, const Pose* pose = nullptr);
    /// Copies the object of the component `original` and answers the copy of `original` (nullptr when it is not a
    /// component on an object).
    template <class T> static T* InstantiateComponent(const T& original, Transform* parent, Scene* scene)
    {
        const Object* source = dynamic_cast<const Object*>(&original);
        const Component* component = dynamic_cast<const Component*>(source);
        if (component == nullptr || component->GetGameObject() == nullptr)
        {
            return nullptr;
        }
        CloneContext context;
        if (InstantiateInto(*component->GetGameObject(), parent, scene, context) == nullptr)
        {
            return nullptr;
        }
        return dynamic_cast<T*>(context.FindCopy(source));
    }

    /// Marks `object` for destruction at the end of the frame (it stays alive and running until then). Objects
    /// outside loaded scenes are destroyed at once. Null and repeated calls are ignored.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    /// Destroys at once: OnDisable of the running components, OnDestroy of the awoken ones (subtree in hierarchy
    /// order), tasks cancelled, handles dead, detached from the tree. The memory is released when no lifecycle
    /// call is on the stack any more. A Transform cannot be destroyed on its own (logged).
    static void DestroyImmediate(GameObject* object);
    static void DestroyImmediate(Component* component);

    /// First T in the loaded scenes (load order, then depth-first pre-order), or nullptr.
    template <class T> T* FindFirst(bool includeInactive = false) const
    {
        for (const auto& scene : mScenes)
        {
            if (T* match = scene->FindFirst<T>(includeInactive))
            {
                return match;
            }
        }
        return nullptr;
    }
    /// Every T in the loaded scenes, in the same order.
    template <class T> std::vector<T*> FindAll(bool includeInactive = false) const
    {
        std::vector<T*> out;
        for (const auto& scene : mScenes)
        {
            scene->FindAll(out, includeInactive);
        }
        return out;
    }

    // ---- Frame phases (called by the frame loop) ----

    /// Runs Start of every running component that has not started, in the order they first ran; repeats for
    /// components that began running meanwhile.
    void RunPendingStarts();
    /// One FixedUpdate / Update / LateUpdate pass over the started, running components.
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    /// Destroys the objects marked by Destroy, in the order they were marked (and those marked meanwhile).
    void RunDeferredDestroys();
    /// Number of objects and components waiting for the end-of-frame destroy.
    std::size_t PendingDestroyCount() const { return mDestroyQueue.size(); }

    /// Keeps the memory of objects destroyed in `manager`'s scenes while lifecycle code runs; the outermost scope of
    /// the manager releases it. The frame loop holds one for the whole frame. A null manager (objects outside
    /// loaded scenes) counts nothing: such objects are kept by the innermost open scope of this thread, or freed at
    /// once when there is none.
    class CallbackScope
    {
    public:
        explicit CallbackScope(SceneManager* manager);
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        SceneManager* mManager;
        SceneManager* mOuter;
    };

    // ---- Used by the scene objects themselves ----

    /// Brings the lifecycle of `object`'s subtree in line with its state (Awake, OnEnable, OnDisable, update list
    /// and scene membership). Called after every change of activity, parent, scene or enabled flag.
    static void Refresh(GameObject& object);
    static void RefreshComponent(Component& component);
    /// Frees the destroyed objects of this manager once none of its lifecycle calls is on the stack.
    void CollectGarbage();
    /// Lifecycle calls of this manager now on the stack.
    int CallbackDepth() const { return mCallbackDepth; }

private:
    enum class Phase
    {
        FixedUpdate,
        Update,
        LateUpdate,
    };

    void RunPhase(Phase phase);
    static void Unlist(Component& component);
    static void List(Component& component, Scene& scene);
    static void MergePending(Scene& scene);
    static void MoveSubtreeToScene(GameObject& root, Scene& scene);
    /// The manager of the object's scene; null outside loaded scenes.
    static SceneManager* ManagerOf(const GameObject& object);
    /// Where the memory of something destroyed under `owner` waits: the owner, or this thread's innermost scope.
    static SceneManager* GraveFor(SceneManager* owner);
    static void Bury(SceneManager* owner, std::unique_ptr<GameObject> object);
    static void Bury(SceneManager* owner, std::unique_ptr<Component> component);
    static void Bury(SceneManager* owner, std::unique_ptr<Scene> scene);
    static std::unique_ptr<GameObject> CopyNode(const GameObject& source, CloneContext& context,
                                                std::vector<Component*>& clones);
    friend class Component;
    friend class GameObject;
    friend class Scene;
    friend class Transform;

    std::vector<std::unique_ptr<Scene>> mScenes;
    Scene* mActive = nullptr;
    Scheduler* mScheduler = nullptr;
    std::vector<Handle<Component>> mStartQueue;
    std::vector<Handle<Object>> mDestroyQueue;

    /// Destroyed objects, components and scenes whose memory waits until no lifecycle call of this manager is on
    /// the stack, so code that destroys its own object (or one further up the call stack) never runs on freed
    /// memory.
    struct Graveyard
    {
        std::vector<std::unique_ptr<GameObject>> objects;
        std::vector<std::unique_ptr<Component>> components;
        std::vector<std::unique_ptr<Scene>> scenes;
    };
    Graveyard mGrave;
    int mCallbackDepth = 0;
    bool mCollecting = false;
    /// The scenes an update phase walks, and whether one is walking them.
    std::vector<Scene*> mPhaseScenes;
    bool mRunningPhase = false;
};

// ---- Shortcuts for game code: the current manager, or the object's own scene ----

/// Instantiate through SceneManager::Current() (the parent's manager when a parent is given). Logs and answers
/// nullptr when there is none.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
requires(!std::is_same_v<T, GameObject>) T* Instantiate(const T& original, Transform* parent = nullptr)
{
    if (parent != nullptr)
    {
        return SceneManager::InstantiateComponent(original, parent, nullptr);
    }
    SceneManager* manager = SceneManager::Current();
    return manager != nullptr ? manager->Instantiate(original) : nullptr;
}
/// Destroy at the end of the frame of the object's own loop (at once outside loaded scenes).
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
/// Finds over SceneManager::Current(); nothing when there is none.
template <class T> T* FindFirst(bool includeInactive = false)
{
    SceneManager* manager = SceneManager::Current();
    return manager != nullptr ? manager->FindFirst<T>(includeInactive) : nullptr;
}
template <class T> std::vector<T*> FindAll(bool includeInactive = false)
{
    SceneManager* manager = SceneManager::Current();
    return manager != nullptr ? manager->FindAll<T>(includeInactive) : std::vector<T*>{};
}

} // namespace korveld::engine
