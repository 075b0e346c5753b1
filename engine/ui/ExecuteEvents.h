#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

#include <vector>

namespace korveld::engine
{

/// Delivery of events to handler interfaces on objects.
namespace ExecuteEvents
{

/// Whether `object` has an enabled, running component implementing H.
template <class H> bool CanHandle(const GameObject* object)
{
    if (object == nullptr || !object->IsActiveInHierarchy())
    {
        return false;
    }
    for (std::size_t i = 1; i < object->ComponentCount(); ++i)
    {
        Component* component = object->ComponentAt(i);
        if (component != nullptr && component->IsAlive() && component->IsActiveAndEnabled() &&
            dynamic_cast<H*>(component) != nullptr)
        {
            return true;
        }
    }
    return false;
}

/// The first object from `object` upwards that can handle H, or null.
template <class H> GameObject* GetEventHandler(GameObject* object)
{
    for (GameObject* o = object; o != nullptr;)
    {
        if (CanHandle<H>(o))
        {
            return o;
        }
        Transform* parent = o->GetTransform()->GetParent();
        o = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return nullptr;
}

/// Calls `call(handler)` on every enabled handler H of `object` (in component order); answers whether any ran.
/// Handlers may destroy the object or other handlers meanwhile: each is reached through a handle.
template <class H, class F> bool Execute(GameObject* object, F&& call)
{
    if (object == nullptr || !object->IsActiveInHierarchy())
    {
        return false;
    }
    std::vector<Handle<Component>> handlers;
    for (std::size_t i = 1; i < object->ComponentCount(); ++i)
    {
        Component* component = object->ComponentAt(i);
        if (component != nullptr && component->IsAlive() && component->IsActiveAndEnabled() &&
            dynamic_cast<H*>(component) != nullptr)
        {
            handlers.emplace_back(component);
        }
    }
    bool ran = false;
    for (const Handle<Component>& handle : handlers)
    {
        Component* component = handle.Get();
        if (component != nullptr && component->IsActiveAndEnabled())
        {
            call(*dynamic_cast<H*>(component));
            ran = true;
        }
    }
    return ran;
}

/// Execute on the first object from `object` upwards that handles H; answers that object (empty when none; dead
/// when a handler destroyed it).
template <class H, class F> Handle<GameObject> ExecuteHierarchy(GameObject* object, F&& call)
{
    Handle<GameObject> handler(GetEventHandler<H>(object));
    if (handler)
    {
        Execute<H>(handler.Get(), call);
    }
    return handler;
}

} // namespace ExecuteEvents

} // namespace korveld::engine
