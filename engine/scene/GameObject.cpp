/*
 * Builds scene nodes and turns changes to them into lifecycle work. A node starts with its
 * Transform in component slot 0, and its children are owned through that Transform, so a subtree
 * is freed with its top node. SetActive and Attach change the state first and then call
 * SceneManager, which makes the calls that are now due. Attach takes no component once destruction
 * has begun.
 */
#include "engine/scene/GameObject.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace korveld::engine
{
namespace
{

std::atomic<std::uint64_t>& LayerChanges()
{
    static std::atomic<std::uint64_t> changes{0};
    return changes;
}

} // namespace

GameObject::GameObject(std::string name) : mName(std::move(name))
{
    auto transform = std::unique_ptr<Transform>(new Transform());
    mTransform = transform.get();
    mTransform->mGameObject = this;
    mComponents.push_back(std::move(transform));
}

GameObject::~GameObject()
{
    // Components go latest first, the Transform (and with it the children) last, so a component's destructor can
    // still reach its transform.
    while (mComponents.size() > 1)
    {
        mComponents.pop_back();
    }
    mComponents.clear();
}

void GameObject::SetLayer(int layer)
{
    KV_GUARD_VOID(layer >= 0 && layer <= 31,
                  "layer " + std::to_string(layer) + " of '" + mName + "' out of range 0..31");
    if (mLayer != layer)
    {
        mLayer = layer;
        // Relaxed order keeps the count exact but publishes no other data to a reading thread.
        LayerChanges().fetch_add(1, std::memory_order_relaxed);
    }
}

std::uint64_t GameObject::LayerChangeCount()
{
    return LayerChanges().load(std::memory_order_relaxed);
}

bool GameObject::IsActiveInHierarchy() const
{
    for (const GameObject* o = this; o != nullptr; o = o->ParentObject())
    {
        if (!o->mActiveSelf)
        {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active)
{
    if (mActiveSelf == active)
    {
        return;
    }
    mActiveSelf = active;
    SceneManager::Refresh(*this);
}

GameObject* GameObject::CreateChild(std::string name)
{
    auto child = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = child.get();
    // Scene and parent are set before the child is stored. No refresh is needed, as its one
    // component is a Transform, which gets no lifecycle calls.
    raw->mScene = mScene;
    raw->mTransform->mParent = mTransform;
    mTransform->mChildren.push_back(std::move(child));
    return raw;
}

bool GameObject::Attach(std::unique_ptr<Component> component)
{
    if (mDestroying || !IsAlive())
    {
        Log::Error("AddComponent: '" + mName + "' is being destroyed; " + component->TypeName() + " not added");
        return false;
    }
    Component* raw = component.get();
    // Owner and list entry come first: RefreshComponent reads the owner, and an Awake may look the
    // component up through its object.
    raw->mGameObject = this;
    mComponents.push_back(std::move(component));
    SceneManager::RefreshComponent(*raw);
    return true;
}

void GameObject::RefuseTransform()
{
    Log::Error("AddComponent: every object already has its one Transform");
}

GameObject* GameObject::ParentObject() const
{
    return mTransform->mParent != nullptr ? mTransform->mParent->mGameObject : nullptr;
}

} // namespace korveld::engine
