#pragma once

#include "engine/async/Scheduler.h"
#include "engine/async/TaskScope.h"
#include "engine/scene/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{

class CloneContext;
class GameObject;
class Scene;
class Transform;

/// Behaviour attached to a GameObject. Subclasses override the lifecycle hooks they need:
///
/// - Awake: once, when the object is first active in a loaded scene (at AddComponent when it already is), even if
///   the component is disabled;
/// - OnEnable / OnDisable: each time the component starts / stops running (enabled, object active in a loaded scene);
/// - Start: once, before the component's first FixedUpdate or Update after it first ran (so an Init called on an
///   inactive copy runs before Start);
/// - FixedUpdate per fixed step, Update and LateUpdate per frame, only while running and after Start;
/// - OnDestroy: when destroyed, if Awake ran.
///
/// Order between components is deterministic: scenes in load order, then creation order (instance ids).
///
/// Copying (Instantiate) uses Clone(); write KV_COMPONENT_CLONE(MyType) in every concrete class (a subclass that
/// inherits its base's Clone is refused rather than sliced) for a member-wise copy, and override RemapReferences to
/// point references into the copied tree at the copies.
///
/// Tasks started with StartTask belong to the component and are cancelled when it is destroyed.
class Component : public Object
{
public:
    ~Component() override;

    /// The object this component is attached to (never null while attached).
    GameObject* GetGameObject() const { return mGameObject; }
    /// The transform of that object.
    Transform* GetTransform() const;
    /// Name of the object.
    const std::string& GetName() const;

    /// The component's own switch (true by default).
    bool IsEnabled() const { return mEnabled; }
    /// Switches the component; OnEnable / OnDisable follow when its object is active in a loaded scene.
    void SetEnabled(bool enabled);
    /// True while the component runs: enabled, its object active in a loaded scene, and OnEnable called.
    bool IsActiveAndEnabled() const { return mRunning; }
    /// True once Start ran.
    bool HasStarted() const { return mStarted; }

    /// Same as GetGameObject()->GetComponent<T>() and friends (defined in GameObject.h).
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

    /// Starts `task` on the frame loop's scheduler, owned by this component. Answers an empty handle (and logs an
    /// error) when the component is not in a loaded scene of a loop with a scheduler.
    template <class T> TaskHandle StartTask(Task<T> task)
    {
        Scheduler* scheduler = FindScheduler("StartTask");
        if (scheduler == nullptr)
        {
            return TaskHandle{};
        }
        return scheduler->Start(std::move(task), mTasks);
    }
    /// Cancels every task this component started.
    void StopAllTasks() { mTasks.CancelAll(); }
    /// The scope owning this component's tasks.
    TaskScope& Tasks() { return mTasks; }

    /// A member-wise copy of this component, not attached to anything (see KV_COMPONENT_CLONE). The default answers
    /// nullptr: Instantiate then logs an error and leaves the component out of the copy.
    virtual std::unique_ptr<Component> Clone() const;
    /// Called on a fresh copy after the whole tree was copied: replace references into the source tree by the
    /// copies (context.Remap(field)). References outside the tree stay as they are.
    virtual void RemapReferences(const CloneContext& context);

    /// Readable type name for log lines.
    virtual std::string TypeName() const;

protected:
    Component() = default;
    /// Copies the enabled flag only; the copy is unattached, not awoken, not started, with no tasks.
    Component(const Component& other);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class SceneManager;
    friend class Transform;

    Scheduler* FindScheduler(const char* what) const;

    GameObject* mGameObject = nullptr;
    /// Scene whose update list holds this component (set from Awake on), or null.
    Scene* mListedIn = nullptr;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mRunning = false;
    bool mStarted = false;
    bool mQueuedForStart = false;
    TaskScope mTasks;
};

} // namespace korveld::engine

/// Inside a component class: member-wise Clone() through the copy constructor.
#define KV_COMPONENT_CLONE(Type)                                                                                       \
    std::unique_ptr<::korveld::engine::Component> Clone() const override                                               \
    {                                                                                                                  \
        return std::unique_ptr<::korveld::engine::Component>(new Type(*this));                                         \
    }
