#pragma once

#include <cstdint>
#include <memory>

namespace korveld::engine
{

/// Identity of an engine object: unique in the process, handed out in creation order, never reused.
using ObjectId = std::uint64_t;

namespace detail
{
/// Shared liveness record of one object; handles keep it alive after the object is gone.
struct ObjectLife
{
    bool alive = true;
};
} // namespace detail

/// Base of everything that lives in scenes (game objects and components): an id and a liveness record that
/// Handle<T> reads. Objects are never copied as such; a copy (Instantiate) is a new object with a new id.
class Object
{
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    /// Process-unique id; later objects have larger ids.
    ObjectId GetInstanceId() const { return mId; }
    /// False once the object has been destroyed (DestroyImmediate ran, or the end-of-frame destroy).
    bool IsAlive() const { return mLife->alive; }
    /// True after Destroy() until the end-of-frame pass destroys it.
    bool IsPendingDestroy() const { return mPendingDestroy; }
    /// True while DestroyImmediate runs the object's OnDisable / OnDestroy calls, and after.
    bool IsBeingDestroyed() const { return mDestroying || !mLife->alive; }

    /// Liveness record shared with handles.
    const std::shared_ptr<detail::ObjectLife>& Life() const { return mLife; }

protected:
    Object();
    /// A copy is a new object: fresh id, fresh liveness record.
    Object(const Object& other);

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Component;
    friend class Scene;
    friend class Transform;

    ObjectId mId;
    std::shared_ptr<detail::ObjectLife> mLife;
    bool mPendingDestroy = false;
    bool mDestroying = false;
};

} // namespace korveld::engine
