/*
 * Keeps one registry per scene manager in a process-wide map and maintains its sorted lists of
 * physics components. A component finds its registry by going from its object to the scene and on
 * to the manager. List changes raise a version counter, which a physics world compares with the
 * value it saw last. The mutex guards the map but not the lists.
 */
#include "engine/physics/PhysicsRegistry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace korveld::engine
{
namespace
{

struct Registries
{
    std::mutex mutex;
    // Entries are not erased, so a registry pointer held by a link or a world stays valid;
    // ResetAll only empties the lists.
    std::map<const SceneManager*, std::unique_ptr<PhysicsRegistry>> byManager;
};

Registries& All()
{
    static Registries registries;
    return registries;
}

template <class T> bool InsertSorted(std::vector<T*>& list, T* item)
{
    auto it = std::lower_bound(list.begin(), list.end(), item,
                               [](const T* a, const T* b) { return a->GetInstanceId() < b->GetInstanceId(); });
    // With unique ids, an item already listed sits exactly at this position, so a repeated insert
    // is detected without a second search.
    if (it != list.end() && *it == item)
    {
        return false;
    }
    list.insert(it, item);
    return true;
}

template <class T> bool Erase(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
    {
        return false;
    }
    list.erase(it);
    return true;
}

} // namespace

void PhysicsRegistry::Add(Collider* collider)
{
    // Only a real insertion counts, so a repeated Add does not cause another sync.
    mVersion += InsertSorted(mColliders, collider) ? 1u : 0u;
}
void PhysicsRegistry::Remove(Collider* collider)
{
    mVersion += Erase(mColliders, collider) ? 1u : 0u;
}
void PhysicsRegistry::Add(Rigidbody* body)
{
    mVersion += InsertSorted(mBodies, body) ? 1u : 0u;
}
void PhysicsRegistry::Remove(Rigidbody* body)
{
    mVersion += Erase(mBodies, body) ? 1u : 0u;
}
void PhysicsRegistry::Add(Joint* joint)
{
    mVersion += InsertSorted(mJoints, joint) ? 1u : 0u;
}
void PhysicsRegistry::Remove(Joint* joint)
{
    mVersion += Erase(mJoints, joint) ? 1u : 0u;
}

Rigidbody* PhysicsRegistry::RegisteredBodyOf(const Collider& collider) const
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    // The search relies on the id order that InsertSorted keeps.
    if (body != nullptr && !std::binary_search(mBodies.begin(), mBodies.end(), body,
                                               [](const Rigidbody* x, const Rigidbody* y)
                                               { return x->GetInstanceId() < y->GetInstanceId(); }))
    {
        return nullptr;
    }
    return body;
}

bool PhysicsRegistry::IsReadable(const Collider* collider)
{
    return collider != nullptr && collider->IsAlive() && collider->GetTransform() != nullptr;
}

void PhysicsRegistry::Clear()
{
    mColliders.clear();
    mBodies.clear();
    mJoints.clear();
    // Unconditional, unlike in Add and Remove: clearing empty lists also makes a world sync again.
    ++mVersion;
}

PhysicsRegistry& PhysicsRegistry::Of(const SceneManager* manager)
{
    Registries& all = All();
    std::lock_guard<std::mutex> lock(all.mutex);
    // An unknown manager gets an empty slot here; the lock is held until the return, so two
    // threads cannot both fill it.
    std::unique_ptr<PhysicsRegistry>& slot = all.byManager[manager];
    if (!slot)
    {
        slot = std::make_unique<PhysicsRegistry>();
    }
    return *slot;
}

PhysicsRegistry* PhysicsRegistry::For(const Component& component)
{
    const GameObject* object = component.GetGameObject();
    const Scene* scene = object != nullptr ? object->GetScene() : nullptr;
    const SceneManager* manager = scene != nullptr ? scene->GetManager() : nullptr;
    return manager != nullptr ? &Of(manager) : nullptr;
}

void PhysicsRegistry::ResetAll()
{
    Registries& all = All();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (auto& [manager, registry] : all.byManager)
    {
        registry->Clear();
    }
}

} // namespace korveld::engine
