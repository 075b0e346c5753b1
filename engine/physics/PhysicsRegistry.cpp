#include "engine/physics/PhysicsRegistry.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace korveld::engine
{
namespace
{

struct Lists
{
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<Joint*> joints;
    std::uint64_t version = 1;
};

Lists& State()
{
    static Lists lists;
    return lists;
}

template <class T> void InsertSorted(std::vector<T*>& list, T* item)
{
    auto it = std::lower_bound(list.begin(), list.end(), item,
                               [](const T* a, const T* b) { return a->GetInstanceId() < b->GetInstanceId(); });
    if (it != list.end() && *it == item)
    {
        return;
    }
    list.insert(it, item);
    ++State().version;
}

template <class T> void Erase(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
    {
        list.erase(it);
        ++State().version;
    }
}

} // namespace

void PhysicsRegistry::Add(Collider* collider)
{
    InsertSorted(State().colliders, collider);
}
void PhysicsRegistry::Remove(Collider* collider)
{
    Erase(State().colliders, collider);
}
void PhysicsRegistry::Add(Rigidbody* body)
{
    InsertSorted(State().bodies, body);
}
void PhysicsRegistry::Remove(Rigidbody* body)
{
    Erase(State().bodies, body);
}
void PhysicsRegistry::Add(Joint* joint)
{
    InsertSorted(State().joints, joint);
}
void PhysicsRegistry::Remove(Joint* joint)
{
    Erase(State().joints, joint);
}

const std::vector<Collider*>& PhysicsRegistry::Colliders()
{
    return State().colliders;
}
const std::vector<Rigidbody*>& PhysicsRegistry::Rigidbodies()
{
    return State().bodies;
}
const std::vector<Joint*>& PhysicsRegistry::Joints()
{
    return State().joints;
}

std::uint64_t PhysicsRegistry::Version()
{
    return State().version;
}
void PhysicsRegistry::MarkChanged()
{
    ++State().version;
}

void PhysicsRegistry::Reset()
{
    Lists& s = State();
    s.colliders.clear();
    s.bodies.clear();
    s.joints.clear();
    ++s.version;
}

} // namespace korveld::engine
