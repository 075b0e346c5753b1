#pragma once

#include "engine/scene/Object.h"

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace korveld::engine
{

/// Weak reference to an engine object (a GameObject, a component, or an interface a component implements).
/// Reads as absent (Get() == nullptr, false in a condition) once the object is destroyed; while a Destroy() is
/// pending until the end of the frame it still reads as present. Copying costs one reference-count increment.
template <class T> class Handle
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    /// Handle to `object`; a null pointer gives an empty handle. An interface pointer must belong to an Object.
    Handle(T* object) : mObject(object)
    {
        if (object == nullptr)
        {
            return;
        }
        if constexpr (std::is_base_of_v<Object, T>)
        {
            mLife = static_cast<const Object*>(object)->Life();
        }
        else
        {
            if (const Object* owner = dynamic_cast<const Object*>(object))
            {
                mLife = owner->Life();
            }
            else
            {
                mObject = nullptr;
            }
        }
    }
    /// Conversion from a handle of a derived type.
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Handle(const Handle<U>& other)
        : mObject(other.mObject), mLife(other.mLife)
    {
    }

    /// The object, or nullptr when empty or destroyed.
    T* Get() const { return (mLife && mLife->alive) ? mObject : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    /// True when the object still exists.
    bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    /// Forgets the object.
    void Reset()
    {
        mObject = nullptr;
        mLife.reset();
    }

    /// Same target (two empty or dead-and-same handles compare equal too).
    template <class U> bool operator==(const Handle<U>& other) const { return mObject == other.mObject; }
    bool operator==(std::nullptr_t) const { return !IsAlive(); }

    /// The pointer as stored, even when destroyed (for identity and remapping only; never dereference).
    T* RawPointer() const { return mObject; }

private:
    template <class U> friend class Handle;

    T* mObject = nullptr;
    std::shared_ptr<detail::ObjectLife> mLife;
};

/// Handle to `object` with its type deduced.
template <class T> Handle<T> MakeHandle(T* object)
{
    return Handle<T>(object);
}

} // namespace korveld::engine
