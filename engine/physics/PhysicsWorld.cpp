/*
 * Answers ray queries and turns the touching pairs reported by a backend into enter, stay and exit
 * callbacks. A step syncs backend and query scene from the registry, lets the backend integrate,
 * refreshes the colliders on bodies and then compares the new pairs with those of the previous
 * dispatch. Queries check their input, sync first if the registry version has moved, collect raw
 * hits, put them in order and let the colliders complete them. A frame loop drives the world
 * through two hooks.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace korveld::engine
{
namespace
{

// Returns a reference so that callers can both read and replace the slot.
PhysicsWorld*& CurrentSlot()
{
    // Per thread: a world on a worker thread never becomes the main thread's.
    thread_local PhysicsWorld* current = nullptr;
    return current;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The unit direction of a query, or zero when the query cannot hit anything (zero or non-finite input).
Vector3 QueryDirection(const Vector3& origin, const Vector3& direction, float maxDistance)
{
    // The distance test is written as a negated >= so that NaN is rejected too. Infinity passes
    // and is capped by the callers at MAX_QUERY_DISTANCE.
    if (!IsFinite(origin) || !IsFinite(direction) || !(maxDistance >= 0.0f))
    {
        return Vector3::Zero();
    }
    return direction.Normalized();
}

// The id breaks ties, so the order of equally distant hits does not depend on the order in which
// they were collected.
bool HitLess(const RaycastHit& a, const RaycastHit& b)
{
    if (a.distance != b.distance)
    {
        return a.distance < b.distance;
    }
    return a.colliderId < b.colliderId;
}

enum class ContactEvent
{
    Enter,
    Stay,
    Exit,
};

/// A listener with a handle on its component: a callback may destroy other listeners.
struct Listener
{
    Handle<Component> owner;
    ICollisionListener* listener = nullptr;

    ICollisionListener* Get() const
    {
        // Checked anew at each call, because an earlier callback may have destroyed or disabled
        // the owner. The raw interface pointer is handed out only while the handle still resolves.
        const Component* c = owner.Get();
        return c != nullptr && c->IsActiveAndEnabled() ? listener : nullptr;
    }
};

void CollectListeners(GameObject* object, std::vector<Listener>& out)
{
    if (object == nullptr)
    {
        return;
    }
    for (ICollisionListener* l : object->GetComponents<ICollisionListener>())
    {
        // The cross-cast reaches the component that a handle can track; a listener that is not a
        // component is left out.
        Component* c = dynamic_cast<Component*>(l);
        if (c != nullptr && c->IsActiveAndEnabled())
        {
            out.push_back(Listener{Handle<Component>(c), l});
        }
    }
}

/// Listeners of one side: the collider's object, then its rigid body's object when that is another one.
std::vector<Listener> ListenersOf(Collider& collider)
{
    std::vector<Listener> listeners;
    GameObject* own = collider.GetGameObject();
    CollectListeners(own, listeners);
    Rigidbody* body = collider.GetAttachedRigidbody();
    // Comparing the objects keeps listeners from being collected twice when collider and body sit
    // on the same object.
    if (body != nullptr && body->GetGameObject() != own)
    {
        CollectListeners(body->GetGameObject(), listeners);
    }
    return listeners;
}

// Sends one event to the listeners on the side of `self`. DispatchCallbacks calls it twice per
// pair with the roles swapped, setting `flipNormals` for the second side and passing null `points`
// for an exit.
void Deliver(Collider* self, Collider* other, const std::vector<ContactPoint>* points, bool flipNormals, bool trigger,
             ContactEvent event)
{
    if (self == nullptr || !self->IsAlive())
    {
        return;
    }
    const std::vector<Listener> listeners = ListenersOf(*self);
    if (listeners.empty())
    {
        return;
    }
    if (trigger)
    {
        // Triggers have no stay event. Their callbacks take a reference, so when the other
        // collider is gone there is no call, not even an exit.
        if (other == nullptr || event == ContactEvent::Stay)
        {
            return;
        }
        for (const Listener& entry : listeners)
        {
            ICollisionListener* l = entry.Get();
            if (l == nullptr || !other->IsAlive())
            {
                continue;
            }
            if (event == ContactEvent::Enter)
            {
                l->OnTriggerEnter(*other);
            }
            else
            {
                l->OnTriggerExit(*other);
            }
        }
        return;
    }
    Collision collision;
    // Unlike a trigger exit, a collision exit is still delivered when the other collider is gone;
    // this pointer is then null.
    collision.collider = other;
    if (other != nullptr)
    {
        collision.gameObject = other->GetGameObject();
        collision.rigidbody = other->GetAttachedRigidbody();
    }
    const Rigidbody* selfBody = self->GetAttachedRigidbody();
    const Vector3 selfVelocity = selfBody != nullptr ? selfBody->GetVelocity() : Vector3::Zero();
    const Vector3 otherVelocity = collision.rigidbody != nullptr ? collision.rigidbody->GetVelocity() : Vector3::Zero();
    // Velocity of the other side as seen from `self`: with self at 5 and other at 2 along x it is
    // -3, and the opposite delivery gets +3.
    collision.relativeVelocity = otherVelocity - selfVelocity;
    if (points != nullptr)
    {
        collision.contacts.reserve(points->size());
        for (const ContactPoint& p : *points)
        {
            ContactPoint c = p;
            // Records store normals pointing from b towards a. Flipping them for b makes the
            // normal point towards `self` in both deliveries.
            c.normal = flipNormals ? -p.normal : p.normal;
            c.thisCollider = self;
            c.otherCollider = other;
            collision.contacts.push_back(c);
        }
    }
    for (const Listener& entry : listeners)
    {
        ICollisionListener* l = entry.Get();
        if (l == nullptr)
        {
            continue;
        }
        switch (event)
        {
        case ContactEvent::Enter:
            l->OnCollisionEnter(collision);
            break;
        case ContactEvent::Stay:
            l->OnCollisionStay(collision);
            break;
        case ContactEvent::Exit:
            l->OnCollisionExit(collision);
            break;
        }
    }
}

} // namespace

// `mRegistry` is declared before `mQueries`, so it is already set when the second initializer
// dereferences it. The lambda captures `this`, which ties the query scene to this very object.
PhysicsWorld::PhysicsWorld()
    : mRegistry(&PhysicsRegistry::Of(SceneManager::Current())),
      mQueries(std::make_unique<QueryScene>(*mRegistry, [this]() { SyncAll(); }))
{
    // All bits set: each layer collides with each other layer until IgnoreLayerCollision clears a
    // bit.
    mLayerMasks.fill(0xffffffffu);
    if (CurrentSlot() == nullptr)
    {
        CurrentSlot() = this;
    }
}

PhysicsWorld::~PhysicsWorld()
{
    // The hooks capture `this`, so they must be gone before the object is.
    Detach();
    if (CurrentSlot() == this)
    {
        CurrentSlot() = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current()
{
    return CurrentSlot();
}

void PhysicsWorld::MakeCurrent()
{
    CurrentSlot() = this;
}

void PhysicsWorld::BindScenes(const SceneManager& manager)
{
    PhysicsRegistry* registry = &PhysicsRegistry::Of(&manager);
    if (registry == mRegistry)
    {
        return;
    }
    mRegistry = registry;
    mQueries = std::make_unique<QueryScene>(*mRegistry, [this]() { SyncAll(); });
    // Registry versions start at 1, so 0 forces a sync on the next query even if the new
    // registry's version happens to equal the old one's.
    mSyncedVersion = 0;
}

void PhysicsWorld::Attach(FrameLoop& loop)
{
    // Without this, the hooks of an earlier loop would keep stepping the world and their ids would
    // be overwritten below.
    Detach();
    BindScenes(loop.GetScenes());
    mLoop = &loop;
    mStepHook = loop.PhysicsStepHooks().Add([this](float dt) { Simulate(dt); });
    mCollisionHook = loop.CollisionHooks().Add([this]() { DispatchCallbacks(); });
}

void PhysicsWorld::Detach()
{
    // `mLoop` doubles as the attached flag, so a second call does nothing.
    if (mLoop != nullptr)
    {
        mLoop->PhysicsStepHooks().Remove(mStepHook);
        mLoop->CollisionHooks().Remove(mCollisionHook);
        mLoop = nullptr;
    }
}

void PhysicsWorld::Step(float dt)
{
    Simulate(dt);
    DispatchCallbacks();
}

void PhysicsWorld::Simulate(float dt)
{
    // The negated form also rejects NaN, which a dt <= 0 test would let through.
    if (!(dt > 0.0f))
    {
        return;
    }
    SyncAll();
    StepBackend(dt);
    // Colliders that moved with their bodies: the queries see where the step left them.
    mQueries->UpdateBodyColliders();
}

void PhysicsWorld::SyncTransforms()
{
    SyncAll();
}

void PhysicsWorld::SyncAll()
{
    SyncBackend();
    mQueries->Sync();
    // Read after both syncs, so version changes made while they run count as seen.
    mSyncedVersion = mRegistry->Version();
}

void PhysicsWorld::CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance,
                                  const QueryFilter& filter, bool nearestOnly, std::vector<RaycastHit>& out)
{
    // Structural changes are picked up lazily: many of them between two queries cost a single
    // sync.
    if (mRegistry->Version() != mSyncedVersion)
    {
        SyncAll();
    }
    mQueries->Collect(origin, dir, maxDistance, filter, nearestOnly, out);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    // Besides indexing past the array, a shift by 32 or more would be undefined.
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32)
    {
        return;
    }
    const std::uint32_t bitA = 1u << static_cast<unsigned>(layerA);
    const std::uint32_t bitB = 1u << static_cast<unsigned>(layerB);
    auto& ma = mLayerMasks[static_cast<std::size_t>(layerA)];
    auto& mb = mLayerMasks[static_cast<std::size_t>(layerB)];
    if (ignore)
    {
        // Both rows change so the matrix stays symmetric: ignoring layers 3 and 5 clears bit 5 in
        // row 3 and bit 3 in row 5.
        ma &= ~bitB;
        mb &= ~bitA;
    }
    else
    {
        ma |= bitB;
        mb |= bitA;
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32)
    {
        return false;
    }
    return (mLayerMasks[static_cast<std::size_t>(layerA)] & (1u << static_cast<unsigned>(layerB))) == 0u;
}

std::uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const
{
    if (layer < 0 || layer >= 32)
    {
        return 0u;
    }
    return mLayerMasks[static_cast<std::size_t>(layer)];
}

QueryFilter PhysicsWorld::MakeFilter(std::uint32_t layerMask) const
{
    QueryFilter f;
    f.layerMask = layerMask;
    f.hitTriggers = mQueriesHitTriggers;
    f.hitBackFaces = mQueriesHitBackfaces;
    return f;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                std::uint32_t layerMask)
{
    const Vector3 dir = QueryDirection(origin, direction, maxDistance);
    if (dir == Vector3::Zero())
    {
        return std::nullopt;
    }
    // Raycast and RaycastNonAlloc share this buffer, whose capacity survives between calls. Two
    // threads must therefore not query the same world at once.
    mScratch.clear();
    CollectRayHits(origin, dir, std::min(maxDistance, MAX_QUERY_DISTANCE), MakeFilter(layerMask), true, mScratch);
    if (mScratch.empty())
    {
        return std::nullopt;
    }
    // `nearestOnly` merely permits skipping colliders, so several candidates can arrive, in any
    // order.
    const auto best = std::min_element(mScratch.begin(), mScratch.end(), HitLess);
    RaycastHit hit = *best;
    if (Collider* c = hit.GetCollider())
    {
        c->CompleteHit(hit);
    }
    return hit;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::uint32_t layerMask)
{
    std::vector<RaycastHit> hits;
    const Vector3 dir = QueryDirection(origin, direction, maxDistance);
    if (dir == Vector3::Zero())
    {
        return hits;
    }
    CollectRayHits(origin, dir, std::min(maxDistance, MAX_QUERY_DISTANCE), MakeFilter(layerMask), false, hits);
    std::sort(hits.begin(), hits.end(), HitLess);
    for (RaycastHit& hit : hits)
    {
        if (Collider* c = hit.GetCollider())
        {
            c->CompleteHit(hit);
        }
    }
    return hits;
}

int PhysicsWorld::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                                  float maxDistance, std::uint32_t layerMask)
{
    const Vector3 dir = QueryDirection(origin, direction, maxDistance);
    if (results.empty() || dir == Vector3::Zero())
    {
        return 0;
    }
    mScratch.clear();
    CollectRayHits(origin, dir, std::min(maxDistance, MAX_QUERY_DISTANCE), MakeFilter(layerMask), false, mScratch);
    const std::size_t count = std::min(results.size(), mScratch.size());
    // Only the part that is returned gets sorted: with 10 hits and room for 4, the 4 nearest come
    // first in order and the other 6 stay unsorted.
    std::partial_sort(mScratch.begin(), mScratch.begin() + static_cast<std::ptrdiff_t>(count), mScratch.end(), HitLess);
    for (std::size_t i = 0; i < count; ++i)
    {
        results[i] = mScratch[i];
        if (Collider* c = results[i].GetCollider())
        {
            c->CompleteHit(results[i]);
        }
    }
    return static_cast<int>(count);
}

// Merges two lists sorted by id pair, the new pairs and those of the last dispatch. A key in both
// is a stay, one only in the new list an enter, one only in the old list an exit. Old (1,2), (1,4)
// and new (1,2), (3,5) give stay for (1,2), exit for (1,4), then enter for (3,5). The merge
// depends on the backend having sorted `mContactPairs`.
void PhysicsWorld::DispatchCallbacks()
{
    // Snapshot the new pairs with handles first: callbacks may destroy colliders.
    std::vector<PairState> now;
    now.reserve(mContactPairs.size());
    for (const ContactPairRecord& r : mContactPairs)
    {
        now.push_back(PairState{r.a->GetInstanceId(), r.b->GetInstanceId(), Handle<Collider>(r.a),
                                Handle<Collider>(r.b), r.trigger});
    }
    // `records` and `now` share their indices, which is how the contact points are found below.
    // The clear() gives the moved-from vector a defined, empty state.
    std::vector<ContactPairRecord> records = std::move(mContactPairs);
    mContactPairs.clear();

    auto keyLess = [](const PairState& x, const PairState& y)
    { return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB; };

    std::size_t i = 0;
    std::size_t j = 0;
    while (i < now.size() || j < mTouching.size())
    {
        // Also true for equal keys, so a pair in both lists is handled once, by the branch that
        // advances both indices.
        const bool takeNew = j >= mTouching.size() || (i < now.size() && !keyLess(mTouching[j], now[i]));
        if (takeNew)
        {
            const bool existed = j < mTouching.size() && !keyLess(now[i], mTouching[j]);
            const PairState& p = now[i];
            const std::vector<ContactPoint>* points = &records[i].points;
            const ContactEvent ev = existed ? ContactEvent::Stay : ContactEvent::Enter;
            // The handles are resolved again for the second side, because callbacks of the first
            // may have destroyed either collider.
            Deliver(p.a.Get(), p.b.Get(), points, false, p.trigger, ev);
            Deliver(p.b.Get(), p.a.Get(), points, true, p.trigger, ev);
            ++i;
            if (existed)
            {
                ++j;
            }
        }
        else
        {
            const PairState& p = mTouching[j];
            // An ended pair has no new record, so the trigger flag comes from the stored state and
            // there are no contact points to pass.
            Deliver(p.a.Get(), p.b.Get(), nullptr, false, p.trigger, ContactEvent::Exit);
            Deliver(p.b.Get(), p.a.Get(), nullptr, true, p.trigger, ContactEvent::Exit);
            ++j;
        }
    }
    // Built in record order, so it is already sorted for the next merge.
    mTouching = std::move(now);
}

// Goes through the handle, so a hit kept longer than its collider answers null.
GameObject* RaycastHit::GetGameObject() const
{
    const Collider* c = collider.Get();
    return c != nullptr ? c->GetGameObject() : nullptr;
}

// Null can mean a vanished collider or one without a body, so it does not tell the two apart.
Rigidbody* RaycastHit::GetRigidbody() const
{
    const Collider* c = collider.Get();
    return c != nullptr ? c->GetAttachedRigidbody() : nullptr;
}

} // namespace korveld::engine
