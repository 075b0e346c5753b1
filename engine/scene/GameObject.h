#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korveld::engine
{

class Scene;

/// A node of a scene: name, optional tag, layer, active switch, a Transform and components in the order they were
/// added. Created by Scene::CreateGameObject, GameObject::CreateChild or Instantiate; owned by its parent or, for
/// a root, by its scene; destroyed by Destroy / DestroyImmediate (or with its scene).
class GameObject final : public Object
{
public:
    ~GameObject() override;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    /// Tag text; empty when none.
    const std::string& GetTag() const { return mTag; }
    void SetTag(std::string tag) { mTag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return mTag == tag; }
    /// Layer 0..31.
    int GetLayer() const { return mLayer; }
    /// Sets the layer; values outside 0..31 are refused (logged).
    void SetLayer(int layer);
    /// Increases whenever any object's layer changes (SetLayer with a different value), so caches of layers (the
    /// physics world's) notice a change without asking every object.
    static std::uint64_t LayerChangeCount();

    /// The object's own switch.
    bool IsActiveSelf() const { return mActiveSelf; }
    /// Own switch on and every ancestor's too.
    bool IsActiveInHierarchy() const;
    /// Switches the object; in a loaded scene OnEnable / OnDisable (and first Awake) follow for the subtree whose
    /// activity changes, in hierarchy order.
    void SetActive(bool active);

    Transform* GetTransform() const { return mTransform; }
    /// The scene holding this object's tree.
    Scene* GetScene() const { return mScene; }

    /// New child object (last child), active, on this object's layer 0.
    GameObject* CreateChild(std::string name);

    /// Adds a component constructed from `args`. In a loaded scene on an active object its Awake (and OnEnable)
    /// run before this returns. Adding a Transform, or adding to an object being destroyed, is refused (nullptr,
    /// logged). Answers nullptr too when the component's own Awake destroyed it.
    template <class T, class... Args> T* AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        if constexpr (std::is_same_v<T, Transform>)
        {
            RefuseTransform();
            return nullptr;
        }
        else
        {
            auto owned = std::make_unique<T>(std::forward<Args>(args)...);
            // Awake may destroy the new component (or its object) before this returns: answer through a handle.
            Handle<T> handle(owned.get());
            return Attach(std::move(owned)) ? handle.Get() : nullptr;
        }
    }

    /// First component of type T (a class or an interface) in order, or nullptr. Destroyed components are skipped.
    template <class T> T* GetComponent() const
    {
        for (const auto& c : mComponents)
        {
            if (c && c->IsAlive())
            {
                if (T* match = dynamic_cast<T*>(c.get()))
                {
                    return match;
                }
            }
        }
        return nullptr;
    }
    /// Every component of type T in order.
    template <class T> std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        AppendComponents(out);
        return out;
    }
    /// First T on this object or a descendant, depth-first pre-order; inactive objects only with includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !IsActiveInHierarchy())
        {
            return nullptr;
        }
        return FindInSubtree<T>(includeInactive);
    }
    /// Every T on this object and its descendants, depth-first pre-order.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        CollectInSubtree(out, includeInactive);
        return out;
    }
    /// First T on this object or an ancestor, nearest first; inactive objects only with includeInactive.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const
    {
        for (const GameObject* o = this; o != nullptr; o = o->ParentObject())
        {
            if (includeInactive || o->IsActiveInHierarchy())
            {
                if (T* match = o->GetComponent<T>())
                {
                    return match;
                }
            }
        }
        return nullptr;
    }

    /// Number of components, the Transform included (index 0).
    std::size_t ComponentCount() const { return mComponents.size(); }
    /// Component number `index`, or nullptr when out of range.
    Component* ComponentAt(std::size_t index) const
    {
        return index < mComponents.size() ? mComponents[index].get() : nullptr;
    }

    /// Depth-first pre-order visit of this object and its descendants (`visit(GameObject&)`).
    template <class F> void VisitSubtree(F&& visit)
    {
        visit(*this);
        for (std::size_t i = 0; i < mTransform->ChildCount(); ++i)
        {
            mTransform->GetChild(i)->GetGameObject()->VisitSubtree(visit);
        }
    }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Transform;
    friend class Component;

    explicit GameObject(std::string name);

    /// Takes the component; false (and the component dropped, logged) while this object is being destroyed.
    bool Attach(std::unique_ptr<Component> component);
    static void RefuseTransform();
    GameObject* ParentObject() const;

    template <class T> void AppendComponents(std::vector<T*>& out) const
    {
        for (const auto& c : mComponents)
        {
            if (c && c->IsAlive())
            {
                if (T* match = dynamic_cast<T*>(c.get()))
                {
                    out.push_back(match);
                }
            }
        }
    }
    template <class T> T* FindInSubtree(bool includeInactive) const
    {
        if (T* match = GetComponent<T>())
        {
            return match;
        }
        for (std::size_t i = 0; i < mTransform->ChildCount(); ++i)
        {
            const GameObject* child = mTransform->GetChild(i)->GetGameObject();
            if (includeInactive || child->mActiveSelf)
            {
                if (T* match = child->FindInSubtree<T>(includeInactive))
                {
                    return match;
                }
            }
        }
        return nullptr;
    }
    template <class T> void CollectInSubtree(std::vector<T*>& out, bool includeInactive) const
    {
        if (!includeInactive && !IsActiveInHierarchy())
        {
            return;
        }
        CollectInSubtreeBelow(out, includeInactive);
    }
    template <class T> void CollectInSubtreeBelow(std::vector<T*>& out, bool includeInactive) const
    {
        AppendComponents(out);
        for (std::size_t i = 0; i < mTransform->ChildCount(); ++i)
        {
            const GameObject* child = mTransform->GetChild(i)->GetGameObject();
            if (includeInactive || child->mActiveSelf)
            {
                child->CollectInSubtreeBelow(out, includeInactive);
            }
        }
    }

    std::string mName;
    std::string mTag;
    int mLayer = 0;
    bool mActiveSelf = true;
    Scene* mScene = nullptr;
    Transform* mTransform = nullptr;
    /// Index 0 is the Transform.
    std::vector<std::unique_ptr<Component>> mComponents;
};

template <class T> T* Component::GetComponent() const
{
    return mGameObject->GetComponent<T>();
}
template <class T> std::vector<T*> Component::GetComponents() const
{
    return mGameObject->GetComponents<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const
{
    return mGameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const
{
    return mGameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const
{
    return mGameObject->GetComponentInParent<T>(includeInactive);
}

} // namespace korveld::engine
