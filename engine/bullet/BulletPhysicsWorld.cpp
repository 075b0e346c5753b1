/*
 * Mirrors registered colliders, rigidbodies and joints into a Bullet world and carries poses,
 * velocities and contacts back. SyncBackend compares the components with per-id entries and
 * rebuilds what changed: colliders first, then the bodies made of their shapes, then the joints
 * between bodies. StepBackend works on those entries: it pushes input in, runs one Bullet step,
 * writes the results to the transforms and gathers contact pairs. Entries own the Bullet objects
 * while the world keeps raw pointers, so an object must leave the world before it is freed. An
 * ObjectTag behind each user pointer leads from Bullet back to the components.
 */
#include "engine/bullet/BulletPhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ColliderPose.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/RayGeometry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{
namespace
{

/// Contacts deeper than this (metres of gap) count as touching.
constexpr float CONTACT_OFFSET = 0.005f;

btVector3 ToBt(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}
Vector3 FromBt(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quaternion& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quaternion FromBt(const btQuaternion& q)
{
    return Quaternion(q.x(), q.y(), q.z(), q.w());
}

using Pose = ColliderPose;

Pose ReadPose(const Transform& t)
{
    return ColliderPose::Read(t);
}

// Takes no scale, because Bullet treats a btTransform as rigid; BuildShape puts the scale into the
// shapes and their offsets instead.
btTransform ToBtTransform(const Vector3& p, const Quaternion& q)
{
    return btTransform(ToBt(q), ToBt(p));
}

float MaxAbs(const Vector3& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

/// Tag on every Bullet collision object, read by the pair filter and the contact report.
struct ObjectTag
{
    std::uint64_t colliderId = 0; ///< static or trigger object: its collider; 0 for a body's compound
    std::uint64_t bodyId = 0;     ///< owning rigid body, 0 for static colliders
    int layer = 0;
    bool isStatic = true;
    bool isKinematic = false;
    bool detect = true;
    float friction = 0.6f;
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    // Uses `dynamicFriction` as the one friction value of a contact. A null material gives the
    // values of a default-built PhysicMaterial.
    void SetMaterial(const std::shared_ptr<PhysicMaterial>& material)
    {
        const PhysicMaterial defaults;
        const PhysicMaterial& m = material ? *material : defaults;
        friction = m.dynamicFriction;
        bounciness = m.bounciness;
        frictionCombine = m.frictionCombine;
        bounceCombine = m.bounceCombine;
    }
};

/// Friction and bounce of a contact from the two colliders' materials and combine modes.
btScalar CombinedFriction(const btCollisionObject* o0, const btCollisionObject* o1)
{
    const auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    const auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    // Both tags are needed to combine by mode; otherwise the plain product of the objects' own
    // values is used.
    if (t0 == nullptr || t1 == nullptr)
    {
        return o0->getFriction() * o1->getFriction();
    }
    return PhysicMaterial::Combine(t0->friction, t0->frictionCombine, t1->friction, t1->frictionCombine);
}

btScalar CombinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1)
{
    const auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    const auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    if (t0 == nullptr || t1 == nullptr)
    {
        return o0->getRestitution() * o1->getRestitution();
    }
    return PhysicMaterial::Combine(t0->bounciness, t0->bounceCombine, t1->bounciness, t1->bounceCombine);
}

// Triangle data in the layout Bullet reads. `array` points into `vertices` and `indices`, and
// `bvh` points at `array`, so none of the earlier members may change or go while a later one is in
// use. The declaration order makes destruction run from `bvh` backwards.
struct MeshGeometry
{
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

// Everything kept for one collider between syncs: the state it was last built and placed with,
// which SyncColliders compares against, and the Bullet shape and object made from it. Members are
// destroyed in reverse order, so the object goes before its shape, and the shape before the mesh
// or heights it reads.
struct ColliderEntry
{
    Collider* collider = nullptr;
    std::uint64_t id = 0;
    ColliderKind kind = ColliderKind::Box;
    std::uint64_t shapeVersion = 0;
    std::uint64_t geometryVersion = 0;
    // New value from the shared counter at each BuildShape; a body compares it through its
    // signature to notice that a child shape was replaced.
    std::uint64_t buildSerial = 0;
    /// Layer the Bullet object was placed with.
    int layer = 0;
    bool trigger = false;
    bool kinematic = false;
    Rigidbody* body = nullptr;
    std::uint64_t bodyId = 0;
    std::uint64_t seenInPass = 0;

    Pose pose;
    bool hasPose = false;

    std::unique_ptr<MeshGeometry> mesh;
    // Bullet's heightfield shape reads this array in place, so it must stay unchanged while that
    // shape is in use.
    std::vector<float> heightsMetres; ///< for Bullet's grid

    std::unique_ptr<btCollisionShape> shape;              ///< box / sphere / capsule / heightfield / mesh wrapper
    btTransform shapeOffset = btTransform::getIdentity(); ///< collider frame (no scale) -> shape frame
    std::unique_ptr<btCollisionObject> object;            ///< static or trigger object
    /// On the heap: Bullet keeps its address while entries move between maps.
    std::unique_ptr<ObjectTag> tag = std::make_unique<ObjectTag>();
};

// Everything kept for one rigidbody: the settings it was last built with, checked by SyncBodies,
// and the Bullet compound and body. `compound` is declared before `body` so that the body, which
// points at it, is destroyed first.
struct BodyEntry
{
    Rigidbody* rb = nullptr;
    std::uint64_t id = 0;
    // Filled in the order of the collider map, so two signatures compare equal exactly when the
    // same colliders with the same builds belong to the body.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> signature; ///< (collider id, build serial)
    bool kinematic = false;
    float mass = 1.0f;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    bool customCenter = false;
    Vector3 customCenterValue;
    bool detect = true;
    std::uint64_t buildSerial = 0;

    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<std::uint64_t> childColliders;          ///< collider id per compound child
    btTransform principal = btTransform::getIdentity(); ///< object frame -> body (centre of mass) frame
    Pose written;                                       ///< object pose last written or read
    std::unique_ptr<ObjectTag> tag = std::make_unique<ObjectTag>();
};

// Constraint of one joint with the joint version and the body build serials it was made from. A
// differing serial means the constraint would refer to a btRigidBody that has been replaced.
struct JointEntry
{
    Joint* joint = nullptr;
    std::uint64_t version = 0;
    std::uint64_t bodyA = 0;
    std::uint64_t serialA = 0;
    std::uint64_t bodyB = 0;
    std::uint64_t serialB = 0;
    std::unique_ptr<btTypedConstraint> constraint;
};

// Decides which pairs the broadphase may create. Once installed it takes the place of Bullet's own
// group and mask test, so the DefaultFilter and AllFilter values given when objects are added have
// no say in pair creation.
class PairFilter final : public btOverlapFilterCallback
{
public:
    explicit PairFilter(const PhysicsWorld& world) : mWorld(world) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
        const auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
        // Collision detection has to be on for both sides; an object without a tag is never
        // paired.
        if (t0 == nullptr || t1 == nullptr || !t0->detect || !t1->detect)
        {
            return false;
        }
        if (t0->isStatic && t1->isStatic)
        {
            return false;
        }
        // Kinematic bodies report contacts with static colliders and simulated bodies, not with each other (a
        // skier's ragdoll bones ride along its body while it races).
        if (t0->isKinematic && t1->isKinematic)
        {
            return false;
        }
        // A body's trigger objects carry the same `bodyId` as its compound, so a body does not
        // meet its own triggers. Static colliders have 0 and are not matched here.
        if (t0->bodyId != 0 && t0->bodyId == t1->bodyId)
        {
            return false;
        }
        // Bit n of the mask stands for layer n, so layer 8 tests 0x100. Only the first proxy's
        // mask is read and Bullet picks the proxy order, so the masks must be symmetric and layers
        // lie in 0..31.
        if ((mWorld.GetLayerCollisionMask(t0->layer) & (1u << static_cast<unsigned>(t1->layer))) == 0u)
        {
            return false;
        }
        return true;
    }

private:
    const PhysicsWorld& mWorld;
};

} // namespace

struct BulletPhysicsWorld::Impl
{
    // `owner` is still under construction here, so its reference may be stored but the object not
    // yet used.
    explicit Impl(BulletPhysicsWorld& owner) : self(owner), pairFilter(owner)
    {
        dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &configuration);
        world->getPairCache()->setOverlapFilterCallback(&pairFilter);
        // Bullet then refreshes the boxes of active objects only. Code that moves any object by
        // hand therefore has to call `updateSingleAabb`, or the broadphase keeps searching at the
        // old place.
        world->setForceUpdateAllAabbs(false);
        // The broadphase reports its pairs in an order that depends on what it held before (bodies added and
        // removed by earlier races), and the contacts are solved in that order; sorted by their proxies' ids the
        // pairs come in the same order whatever came before, so a body's run does not depend on the world's history.
        world->getDispatchInfo().m_deterministicOverlappingPairs = true;
        // These hooks are globals of Bullet, shared by all dynamics worlds in the process, which
        // is why the functions also handle objects without a tag.
        gCalculateCombinedFrictionCallback = &CombinedFriction;
        gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    }

    // Takes everything out of the world while the world still exists; the maps are declared after
    // it and would otherwise be freed with the world still pointing at their objects. Constraints
    // go first because they refer to the bodies.
    ~Impl()
    {
        for (auto& [id, j] : joints)
        {
            if (j.constraint)
            {
                world->removeConstraint(j.constraint.get());
            }
        }
        joints.clear();
        for (auto& [id, b] : bodies)
        {
            RemoveBody(b);
        }
        bodies.clear();
        for (auto& [id, c] : colliders)
        {
            RemoveObject(c);
        }
        colliders.clear();
    }

    // ---------------------------------------------------------------------------------------------------------
    void RemoveObject(ColliderEntry& e)
    {
        if (e.object)
        {
            world->removeCollisionObject(e.object.get());
            e.object.reset();
        }
    }

    // The body goes before the compound because it points at it. Constraints on the body must
    // already be out of the world, which SyncBodies ensures through RemoveAllConstraints.
    void RemoveBody(BodyEntry& b)
    {
        if (b.body)
        {
            world->removeRigidBody(b.body.get());
            b.body.reset();
        }
        b.compound.reset();
    }

    void UpdatePose(ColliderEntry& e, const Transform& t)
    {
        e.pose = ReadPose(t);
        e.hasPose = true;
    }

    /// Shape of the collider in Bullet, scale baked in.
    void BuildShape(ColliderEntry& e)
    {
        // A body's compound may still point at the old shape until its body is rebuilt: keep it alive until the
        // end of the sync.
        if (e.shape)
        {
            retiredShapes.push_back(std::move(e.shape));
        }
        if (e.mesh)
        {
            retiredMeshes.push_back(std::move(e.mesh));
        }
        e.shapeOffset = btTransform::getIdentity();
        // The signed scale places centres, while its absolute value sizes the shapes, since a
        // mirrored object has no negative extent.
        const Vector3 s = e.pose.scale;
        const Vector3 absScale(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
        switch (e.kind)
        {
        case ColliderKind::Box:
        {
            const auto* box = static_cast<const BoxCollider*>(e.collider);
            // Size (2, 1, 1) under scale (-3, 1, 1) gives half extents (3, 0.5, 0.5), and a centre
            // at x = 1 lands at x = -3.
            const Vector3 half = Vector3::Scale(box->GetSize() * 0.5f, absScale);
            e.shape = std::make_unique<btBoxShape>(ToBt(half));
            e.shapeOffset.setOrigin(ToBt(Vector3::Scale(box->GetCenter(), s)));
            break;
        }
        case ColliderKind::Sphere:
        {
            const auto* sphere = static_cast<const SphereCollider*>(e.collider);
            // A sphere stays round under uneven scale by taking the largest factor: radius 0.5
            // under (1, -3, 2) becomes 1.5. The floor keeps Bullet from getting a zero radius.
            e.shape = std::make_unique<btSphereShape>(std::max(1e-4f, sphere->GetRadius() * MaxAbs(s)));
            e.shapeOffset.setOrigin(ToBt(Vector3::Scale(sphere->GetCenter(), s)));
            break;
        }
        case ColliderKind::Capsule:
        {
            const auto* capsule = static_cast<const CapsuleCollider*>(e.collider);
            const int direction = capsule->GetDirection();
            // The two axes across the capsule; the wider of their scales sets the radius.
            const int a1 = (direction + 1) % 3;
            const int a2 = (direction + 2) % 3;
            const float radius = capsule->GetRadius() * std::max(absScale[a1], absScale[a2]);
            // Half the length between the cap centres, as Bullet's height leaves out the caps.
            // Along y with height 2, radius 0.5 and scale (1, 2, 3), the radius is 1.5,
            // `halfSegment` is 0.5 and `h` is 1, so the total is 1 + 2 * 1.5 = 4, the scaled
            // height. A height below the diameter leaves a sphere.
            const float halfSegment = std::max(0.0f, capsule->GetHeight() * absScale[direction] * 0.5f - radius);
            const float r = std::max(1e-4f, radius);
            const float h = 2.0f * halfSegment;
            if (direction == 0)
            {
                e.shape = std::make_unique<btCapsuleShapeX>(r, h);
            }
            else if (direction == 2)
            {
                e.shape = std::make_unique<btCapsuleShapeZ>(r, h);
            }
            else
            {
                e.shape = std::make_unique<btCapsuleShape>(r, h);
            }
            e.shapeOffset.setOrigin(ToBt(Vector3::Scale(capsule->GetCenter(), s)));
            break;
        }
        case ColliderKind::Mesh:
        {
            const Mesh* mesh = e.collider->GetMeshGeometry();
            // Recorded before the early exit, so a mesh without triangles is not built again on
            // each sync but only when its change count moves.
            e.geometryVersion = mesh != nullptr ? mesh->GetChangeCount() : 0;
            ++meshBuilds;
            if (mesh == nullptr || mesh->GetTriangleCount() == 0)
            {
                break;
            }
            auto geo = std::make_unique<MeshGeometry>();
            const std::vector<Vector3>& verts = mesh->GetVertices();
            geo->vertices.reserve(verts.size() * 3);
            for (const Vector3& v : verts)
            {
                geo->vertices.push_back(v.x);
                geo->vertices.push_back(v.y);
                geo->vertices.push_back(v.z);
            }
            geo->indices = mesh->GetTriangles();
            // The description holds raw pointers into `geo`'s vectors. They stay valid when `geo`
            // moves into the entry, because only the owning pointer moves.
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(geo->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(geo->indices.data());
            part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(int));
            part.m_numVertices = static_cast<int>(verts.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(geo->vertices.data());
            part.m_vertexStride = 3 * static_cast<int>(sizeof(btScalar));
            part.m_indexType = PHY_INTEGER;
            // Matches the vertex array only while btScalar is a float, that is with a
            // single-precision Bullet.
            part.m_vertexType = PHY_FLOAT;
            geo->array = std::make_unique<btTriangleIndexVertexArray>();
            geo->array->addIndexedMesh(part, PHY_INTEGER);
            geo->bvh = std::make_unique<btBvhTriangleMeshShape>(geo->array.get(), true, true);
            // At unit scale `e.shape` stays empty and BulletShape answers the tree shape itself;
            // otherwise a scaling wrapper is put around it.
            if (!(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f))
            {
                e.shape = std::make_unique<btScaledBvhTriangleMeshShape>(geo->bvh.get(), ToBt(s));
            }
            e.mesh = std::move(geo);
            break;
        }
        case ColliderKind::Terrain:
        {
            const HeightfieldView view = e.collider->GetHeightfield();
            e.geometryVersion = e.collider->GetHeightfieldVersion();
            e.heightsMetres.clear();
            if (!view.IsValid())
            {
                break;
            }
            const std::size_t count =
                static_cast<std::size_t>(view.resolution) * static_cast<std::size_t>(view.resolution);
            e.heightsMetres.resize(count);
            // Both bounds start at 0, so the range takes in height 0 even where the terrain does
            // not. Normalised heights 0.2 to 0.6 with size.y 100 give metres 20 to 60 but bounds 0
            // and 60, and so a vertical offset of 30 below.
            float minH = 0.0f;
            float maxH = 0.0f;
            for (std::size_t i = 0; i < count; ++i)
            {
                e.heightsMetres[i] = view.heights[i] * view.size.y;
                minH = std::min(minH, e.heightsMetres[i]);
                maxH = std::max(maxH, e.heightsMetres[i]);
            }
            auto grid = std::make_unique<btHeightfieldTerrainShape>(view.resolution, view.resolution,
                                                                    e.heightsMetres.data(), minH, maxH, 1, false);
            // A grid of n samples has n - 1 cells: 513 samples over 1024 m are 2 m apart.
            const float cells = static_cast<float>(view.resolution - 1);
            grid->setLocalScaling(btVector3(view.size.x / cells, 1.0f, view.size.z / cells));
            // Bullet centres the grid on its bounding box; our tile starts at its position.
            e.shapeOffset.setOrigin(btVector3(view.size.x * 0.5f, (minH + maxH) * 0.5f, view.size.z * 0.5f));
            e.shape = std::move(grid);
            break;
        }
        }
        // Taken even when no shape came out, so the owning body is rebuilt and drops the old
        // child.
        e.buildSerial = ++serialCounter;
    }

    // The wrapper or primitive in `e.shape` wins over the bare mesh tree, because with a scaled
    // mesh both exist and only the wrapper has the scale. Null means the collider has nothing to
    // collide with.
    btCollisionShape* BulletShape(ColliderEntry& e)
    {
        if (e.shape)
        {
            return e.shape.get();
        }
        if (e.mesh)
        {
            return e.mesh->bvh.get();
        }
        return nullptr;
    }

    btTransform ColliderWorldTransform(const ColliderEntry& e) const
    {
        // Terrain tiles are placed by position only.
        const Quaternion q = e.kind == ColliderKind::Terrain ? Quaternion::Identity() : e.pose.rotation;
        return ToBtTransform(e.pose.position, q) * e.shapeOffset;
    }

    /// Static colliders and triggers get a collision object of their own.
    void PlaceObject(ColliderEntry& e)
    {
        btCollisionShape* shape = BulletShape(e);
        // A solid collider on a rigidbody gets no object of its own, since it takes part through
        // the body's compound; a trigger keeps one even there.
        const bool needsObject = shape != nullptr && (e.body == nullptr || e.trigger);
        if (!needsObject)
        {
            RemoveObject(e);
            return;
        }
        // The tag is refreshed before the object is touched, because the pair filter may read it
        // as soon as the object enters the broadphase.
        e.tag->colliderId = e.id;
        e.tag->bodyId = e.body != nullptr ? e.body->GetInstanceId() : 0;
        e.tag->layer = e.layer;
        e.tag->isStatic = e.body == nullptr;
        e.tag->isKinematic = e.body != nullptr && e.body->IsKinematic();
        e.tag->detect = e.body == nullptr || e.body->GetDetectCollisions();
        e.tag->SetMaterial(e.collider->GetSharedMaterial());
        // A changed shape gets a new object instead of a swap in place, so no pair data computed
        // for the old shape lives on.
        if (!e.object || e.object->getCollisionShape() != shape)
        {
            RemoveObject(e);
            e.object = std::make_unique<btCollisionObject>();
            e.object->setCollisionShape(shape);
            e.object->setUserPointer(e.tag.get());
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (e.trigger)
            {
                // Contacts with a trigger are still found and reported, but the solver does not
                // push anything apart.
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            }
            e.object->setCollisionFlags(flags);
            // Must precede the insertion, which computes the broadphase box from this transform.
            e.object->setWorldTransform(ColliderWorldTransform(e));
            world->addCollisionObject(e.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        }
        else
        {
            e.object->setWorldTransform(ColliderWorldTransform(e));
            world->updateSingleAabb(e.object.get());
        }
    }

    // ---------------------------------------------------------------------------------------------------------
    void SyncColliders()
    {
        const std::vector<Collider*>& registered = self.Registry().Colliders();
        // Entries not stamped with this number by the end belong to colliders that are gone or
        // unreadable and are erased below.
        const std::uint64_t pass = ++syncPass;
        for (Collider* c : registered)
        {
            if (!PhysicsRegistry::IsReadable(c))
            {
                continue;
            }
            const std::uint64_t id = c->GetInstanceId();
            // Entries stay in place (map nodes never move), so Bullet's pointers to their tags stay valid.
            auto [it, inserted] = colliders.try_emplace(id);
            ColliderEntry& e = it->second;
            e.seenInPass = pass;
            e.collider = c;
            if (inserted)
            {
                e.id = id;
                e.kind = c->GetKind();
            }
            Rigidbody* rb = self.Registry().RegisteredBodyOf(*c);
            const bool kinematic = rb != nullptr && rb->IsKinematic();
            // Compared before the fields below are overwritten with the new state.
            const bool attachmentChanged = inserted || rb != e.body || c->GetLayer() != e.layer ||
                                           c->IsTrigger() != e.trigger || kinematic != e.kinematic;
            e.body = rb;
            e.bodyId = rb != nullptr ? rb->GetInstanceId() : 0;
            e.layer = c->GetLayer();
            e.trigger = c->IsTrigger();
            e.kinematic = kinematic;

            const Pose pose = ReadPose(*c->GetTransform());
            // The stored scale counts as shape input because it is baked into the Bullet shape;
            // position and rotation alone only move the object. A new entry has no pose yet and so
            // is built here.
            const bool rebuild = !e.hasPose || e.shapeVersion != c->GetShapeVersion() ||
                                 !(pose.scale == e.pose.scale) || GeometryVersion(e) != e.geometryVersion;
            const bool moved = !e.hasPose || !(pose == e.pose);
            if (rebuild)
            {
                // The object points at the old shape and has to leave the world before that shape
                // is replaced.
                RemoveObject(e);
                e.shapeVersion = c->GetShapeVersion();
                // Set before BuildShape, which reads the scale from it.
                e.pose = pose;
                BuildShape(e);
            }
            if (rebuild || moved)
            {
                UpdatePose(e, *c->GetTransform());
            }
            if (attachmentChanged)
            {
                // Pairs are filtered once when they appear: a new tag needs a fresh broadphase entry.
                RemoveObject(e);
            }
            if (rebuild || moved || attachmentChanged)
            {
                PlaceObject(e);
            }
        }
        for (auto it = colliders.begin(); it != colliders.end();)
        {
            if (it->second.seenInPass != pass)
            {
                RemoveObject(it->second);
                it = colliders.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Replaces the Bullet body with one built from the current colliders and settings. Bullet
    // wants a body's origin at its centre of mass with axes along the principal inertia axes, so
    // the children are gathered in the object frame and then moved into the frame `principal`
    // describes. Expects SyncColliders to have run and the constraints on the old body to be gone.
    void BuildBody(BodyEntry& b)
    {
        RemoveBody(b);
        Rigidbody* rb = b.rb;
        const Transform* t = rb->GetTransform();
        const Pose objPose = ReadPose(*t);
        const btTransform objFrame = ToBtTransform(objPose.position, objPose.rotation);
        const btTransform objInverse = objFrame.inverse();
        b.kinematic = rb->IsKinematic();

        // Children in the object frame, with a mass share by volume.
        std::vector<std::pair<btTransform, btCollisionShape*>> children;
        std::vector<btScalar> volumes;
        std::vector<Vector3> centres;
        b.childColliders.clear();
        // The map runs in id order, so the child order, and with it the body's result, does not
        // depend on registration order.
        for (auto& [id, e] : colliders)
        {
            if (e.body != rb || e.trigger)
            {
                continue;
            }
            btCollisionShape* shape = BulletShape(e);
            // Bullet's triangle meshes have no volume to simulate, so a mesh collider joins only a
            // kinematic body, and terrain joins none.
            if (shape == nullptr || e.kind == ColliderKind::Terrain || (e.kind == ColliderKind::Mesh && !b.kinematic))
            {
                continue;
            }
            const btTransform local = objInverse * ColliderWorldTransform(e);
            children.emplace_back(local, shape);
            btVector3 mn, mx;
            shape->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 ext = mx - mn;
            // The volume of the shape's bounding box stands in for its real volume; the floor
            // keeps flat shapes from making the total zero.
            volumes.push_back(std::max<btScalar>(1e-6f, ext.x() * ext.y() * ext.z()));
            b.childColliders.push_back(id);
        }

        b.principal = btTransform::getIdentity();
        btVector3 inertia(0, 0, 0);
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(children.size()));
        if (!children.empty() && !b.kinematic)
        {
            btCompoundShape temp(false, static_cast<int>(children.size()));
            btScalar total = 0;
            for (std::size_t i = 0; i < children.size(); ++i)
            {
                temp.addChildShape(children[i].first, children[i].second);
                total += volumes[i];
            }
            std::vector<btScalar> masses(children.size());
            for (std::size_t i = 0; i < children.size(); ++i)
            {
                // Volumes 3 and 1 with a mass of 8 give shares of 6 and 2.
                masses[i] = rb->GetMass() * volumes[i] / total;
            }
            // Fills `principal` with the centre of mass and the principal axes, and `inertia` with
            // the moments about them.
            temp.calculatePrincipalAxisTransform(masses.data(), b.principal, inertia);
        }
        if (rb->HasCustomCenterOfMass())
        {
            // Moves only the origin; axes and inertia stay as computed from the children. The
            // component's value is unscaled: 0.5 on an axis of scale 4 becomes 2 m.
            b.principal.setOrigin(ToBt(Vector3::Scale(rb->GetCenterOfMass(), objPose.scale)));
        }
        else
        {
            const Vector3 com = FromBt(b.principal.getOrigin());
            const Vector3 s = objPose.scale;
            // The reverse step, back to unscaled units: 2 m at scale 4 is reported as 0.5. A zero
            // scale has no inverse and reports 0.
            rb->SetAutomaticCenterOfMass(Vector3(s.x != 0.0f ? com.x / s.x : 0.0f, s.y != 0.0f ? com.y / s.y : 0.0f,
                                                 s.z != 0.0f ? com.z / s.z : 0.0f));
        }
        const btTransform principalInverse = b.principal.inverse();
        for (const auto& [local, shape] : children)
        {
            // Re-expressed relative to the centre of mass, so each shape stays where its collider
            // is once the body stands at `objFrame * principal`.
            compound->addChildShape(principalInverse * local, shape);
        }
        // Bullet reads a zero inertia as unable to turn, so a body without usable shapes gets a
        // tenth of its mass per axis: mass 5 gives 0.5.
        if (children.empty() || inertia.isZero())
        {
            const btScalar k = rb->GetMass() * 0.1f;
            inertia = btVector3(k, k, k);
        }
        b.compound = std::move(compound);

        // Bullet takes mass 0 as not moved by forces, which is also what a kinematic body needs.
        const btScalar mass = b.kinematic ? 0.0f : rb->GetMass();
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(),
                                                      b.kinematic ? btVector3(0, 0, 0) : inertia);
        info.m_startWorldTransform = objFrame * b.principal;
        // Bullet's own damping stays off because PushBodies applies the drag by its own formula;
        // both together would slow the body twice.
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        b.body = std::make_unique<btRigidBody>(info);
        *b.tag = ObjectTag{};
        b.body->setUserPointer(b.tag.get());
        b.tag->bodyId = b.id;
        b.tag->layer = rb->GetGameObject()->GetLayer();
        b.tag->isStatic = false;
        b.tag->isKinematic = b.kinematic;
        // A body without child shapes has nothing to hit and is kept out of pairs.
        b.tag->detect = rb->GetDetectCollisions() && !b.childColliders.empty();
        if (b.kinematic)
        {
            b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Keeps Bullet from putting the body to sleep, so it goes on taking part in contacts
            // while it stands still.
            b.body->setActivationState(DISABLE_DEACTIVATION);
        }
        else
        {
            // Without this flag the world's `setGravity` in StepBackend would overwrite the
            // per-body gravity set by PushBodies, and bodies with gravity switched off would fall.
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            const RigidbodyConstraints c = rb->GetConstraints();
            // A factor of 0 cancels motion along that world axis: freezing X alone gives (0, 1,
            // 1).
            b.body->setLinearFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                              HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                              HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
            b.body->setAngularFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                                               HasConstraint(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                                               HasConstraint(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
            // A new btRigidBody starts at rest, so the component's velocities are carried over and
            // a rebuild in mid-flight does not stop the body.
            b.body->setLinearVelocity(ToBt(rb->GetVelocity()));
            b.body->setAngularVelocity(ToBt(rb->GetAngularVelocity()));
            b.body->setSleepingThresholds(0.05f, 0.05f);
        }
        world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Marks the current pose as known, so the next PushBodies does not take it for a teleport.
        b.written = objPose;
        b.mass = rb->GetMass();
        b.constraints = rb->GetConstraints();
        b.customCenter = rb->HasCustomCenterOfMass();
        // Read after the automatic centre of mass was handed to the component above, so the next
        // sync compares with the value left by this build.
        b.customCenterValue = rb->GetCenterOfMass();
        b.detect = rb->GetDetectCollisions();
        b.buildSerial = ++serialCounter;
    }

    // Runs after BuildBody, which resets the tag and fills `childColliders`. The first child is
    // the collider with the lowest id; a body without children keeps the tag's defaults.
    void ApplyMaterial(BodyEntry& b)
    {
        // A body's surface: its first collider's material.
        if (b.body && !b.childColliders.empty())
        {
            b.tag->SetMaterial(colliders.at(b.childColliders.front()).collider->GetSharedMaterial());
        }
    }

    // Moves each live body's entry from `bodies` to `next`, rebuilding it where an input differs,
    // so what stays in `bodies` afterwards belongs to bodies that are gone. `structureChanged` is
    // set once any body is rebuilt or removed and tells SyncJoints that all constraints were
    // dropped.
    void SyncBodies(bool& structureChanged)
    {
        std::map<std::uint64_t, BodyEntry> next;
        for (Rigidbody* rb : self.Registry().Rigidbodies())
        {
            if (rb == nullptr || !rb->IsAlive() || rb->GetTransform() == nullptr)
            {
                continue;
            }
            const std::uint64_t id = rb->GetInstanceId();
            BodyEntry b;
            auto found = bodies.find(id);
            if (found != bodies.end())
            {
                b = std::move(found->second);
                bodies.erase(found);
            }
            b.rb = rb;
            b.id = id;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> signature;
            // Triggers on the body are counted too, although BuildBody leaves them out of the
            // compound.
            for (const auto& [cid, e] : colliders)
            {
                if (e.body == rb)
                {
                    signature.emplace_back(cid, e.buildSerial);
                }
            }
            const bool changed =
                !b.body || signature != b.signature || b.kinematic != rb->IsKinematic() || b.mass != rb->GetMass() ||
                b.constraints != rb->GetConstraints() || b.customCenter != rb->HasCustomCenterOfMass() ||
                !(b.customCenterValue == rb->GetCenterOfMass()) || b.detect != rb->GetDetectCollisions() ||
                b.tag->layer != rb->GetGameObject()->GetLayer();
            if (changed)
            {
                // The constraints must be gone before the first btRigidBody is destroyed, as they
                // hold references to it. Once is enough, since none is created again before
                // SyncJoints.
                if (!structureChanged)
                {
                    RemoveAllConstraints();
                    structureChanged = true;
                }
                b.signature = std::move(signature);
                BuildBody(b);
                ApplyMaterial(b);
            }
            next.emplace(id, std::move(b));
        }
        // Leftover entries are about to lose their bodies, so the constraints go first here too,
        // unless a rebuild above already dropped them.
        if (!bodies.empty() && !structureChanged)
        {
            RemoveAllConstraints();
            structureChanged = true;
        }
        for (auto& [id, old] : bodies)
        {
            RemoveBody(old);
        }
        bodies = std::move(next);
    }

    // Drops the constraints but keeps the joint entries, whose empty pointer makes SyncJoints
    // build them again.
    void RemoveAllConstraints()
    {
        for (auto& [id, j] : joints)
        {
            if (j.constraint)
            {
                world->removeConstraint(j.constraint.get());
            }
            j.constraint.reset();
        }
    }

    // World-space frame of a joint at its anchor, built from two directions: the joint axis, and a
    // swing direction made perpendicular to it by removing its part along the axis. Their cross
    // product gives the third. A zero joint axis falls back to the object's right.
    btTransform JointFrame(const Joint& joint, const Vector3& anchorWorld, const Quaternion& objRotation,
                           bool hingeOnZ) const
    {
        Vector3 axis = (objRotation * joint.GetAxis()).Normalized();
        if (axis == Vector3::Zero())
        {
            axis = objRotation * Vector3::Right();
        }
        Vector3 swing = objRotation * Vector3::Up();
        if (const auto* cj = dynamic_cast<const CharacterJoint*>(&joint))
        {
            swing = objRotation * cj->GetSwingAxis();
        }
        swing = (swing - axis * Vector3::Dot(swing, axis)).Normalized();
        // The swing direction was parallel to the axis, as with a hinge about the object's up. A
        // helper that is not nearly parallel replaces it: for axis (0, 1, 0) that is right, and
        // the cross product gives (0, 0, -1).
        if (swing == Vector3::Zero())
        {
            swing = Vector3::Cross(axis, std::fabs(axis.y) < 0.9f ? Vector3::Up() : Vector3::Right()).Normalized();
        }
        const Vector3 third = Vector3::Cross(axis, swing);
        // `setValue` takes rows, so the three directions end up as columns. Both layouts are
        // right-handed, as a rotation matrix requires.
        btMatrix3x3 basis;
        if (hingeOnZ)
        {
            // Bullet's hinge turns about the frame's z axis.
            basis.setValue(swing.x, third.x, axis.x, swing.y, third.y, axis.y, swing.z, third.z, axis.z);
        }
        else
        {
            // Cone-twist: twist about x, swing spans about y and z.
            basis.setValue(axis.x, swing.x, third.x, axis.y, swing.y, third.y, axis.z, swing.z, third.z);
        }
        return btTransform(basis, ToBt(anchorWorld));
    }

    // Rebuilds constraints whose joint or bodies changed, or all of them when SyncBodies dropped
    // them. As with the bodies, entries move to `next` and the rest are discarded. Needs the
    // finished body table, since constraints refer straight to the btRigidBody objects.
    void SyncJoints(bool structureChanged)
    {
        std::map<std::uint64_t, JointEntry> next;
        for (Joint* joint : self.Registry().Joints())
        {
            if (joint == nullptr || !joint->IsAlive())
            {
                continue;
            }
            const std::uint64_t id = joint->GetInstanceId();
            JointEntry j;
            auto found = joints.find(id);
            if (found != joints.end())
            {
                j = std::move(found->second);
                joints.erase(found);
            }
            j.joint = joint;
            Rigidbody* own = joint->GetComponent<Rigidbody>();
            auto ia = own != nullptr ? bodies.find(own->GetInstanceId()) : bodies.end();
            Rigidbody* other = joint->GetConnectedBody();
            auto ib = other != nullptr ? bodies.find(other->GetInstanceId()) : bodies.end();
            // The joint's own body, or a named connected body, is not in the world. The entry
            // stays without a constraint, so each sync tries again until both are there.
            if (ia == bodies.end() || !ia->second.body || (other != nullptr && ib == bodies.end()))
            {
                if (j.constraint)
                {
                    world->removeConstraint(j.constraint.get());
                    j.constraint.reset();
                }
                next.emplace(id, std::move(j));
                continue;
            }
            BodyEntry& a = ia->second;
            // 0 stands for no connected body; real build serials start at 1.
            const std::uint64_t serialB = ib != bodies.end() ? ib->second.buildSerial : 0;
            const bool changed =
                !j.constraint || j.version != joint->GetVersion() || j.serialA != a.buildSerial || j.serialB != serialB;
            if (changed || structureChanged)
            {
                // With `structureChanged` set, RemoveAllConstraints has already emptied this
                // pointer.
                if (j.constraint && !structureChanged)
                {
                    world->removeConstraint(j.constraint.get());
                }
                j.constraint.reset();
                const Transform* t = own->GetTransform();
                const Vector3 anchorWorld = t->TransformPoint(joint->GetAnchor());
                const bool hinge = joint->GetJointKind() == JointKind::Hinge;
                const btTransform worldFrame = JointFrame(*joint, anchorWorld, t->GetRotation(), hinge);
                btRigidBody& bodyA = *a.body;
                // A joint without a connected body is held by Bullet's shared immovable body,
                // which pins it to the world.
                btRigidBody& bodyB = ib != bodies.end() ? *ib->second.body : btTypedConstraint::getFixedBody();
                // The same world frame seen from each body, so the constraint is satisfied in the
                // pose the bodies have now and that pose becomes its zero. The transforms used are
                // centre-of-mass frames, as Bullet expects.
                const btTransform frameA = bodyA.getWorldTransform().inverse() * worldFrame;
                const btTransform frameB = bodyB.getWorldTransform().inverse() * worldFrame;
                switch (joint->GetJointKind())
                {
                case JointKind::Fixed:
                    j.constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
                    break;
                case JointKind::Hinge:
                {
                    auto h = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
                    const auto* hj = static_cast<const HingeJoint*>(joint);
                    if (hj->GetUseLimits())
                    {
                        // The component's limits are in degrees and Bullet's in radians: 90
                        // becomes about 1.571. Without limits the hinge turns freely.
                        h->setLimit(hj->GetLimits().min * Mathf::Deg2Rad, hj->GetLimits().max * Mathf::Deg2Rad);
                    }
                    j.constraint = std::move(h);
                    break;
                }
                case JointKind::Character:
                {
                    auto c = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
                    const auto* cj = static_cast<const CharacterJoint*>(joint);
                    // Bullet's twist span is symmetric: the wider of the two twist limits.
                    const float twist = std::max(std::fabs(cj->GetLowTwistLimit()), std::fabs(cj->GetHighTwistLimit()));
                    // Low -20 and high 70 give a twist of 70 degrees to both sides, about 1.222
                    // rad.
                    c->setLimit(cj->GetSwing1Limit() * Mathf::Deg2Rad, cj->GetSwing2Limit() * Mathf::Deg2Rad,
                                twist * Mathf::Deg2Rad);
                    j.constraint = std::move(c);
                    break;
                }
                }
                // The second argument disables collision between the linked bodies, hence the
                // negation.
                world->addConstraint(j.constraint.get(), !joint->GetEnableCollision());
                j.version = joint->GetVersion();
                j.serialA = a.buildSerial;
                j.serialB = serialB;
                j.bodyA = a.id;
                j.bodyB = ib != bodies.end() ? ib->second.id : 0;
            }
            next.emplace(id, std::move(j));
        }
        // Joints that are gone: their constraints must leave the world before the assignment below
        // frees them.
        for (auto& [id, old] : joints)
        {
            if (old.constraint && !structureChanged)
            {
                world->removeConstraint(old.constraint.get());
            }
        }
        joints = std::move(next);
    }

    // The order is fixed: bodies are compared by the build serials SyncColliders hands out, and
    // joints need the final btRigidBody objects.
    void Sync()
    {
        SyncColliders();
        bool structureChanged = false;
        SyncBodies(structureChanged);
        SyncJoints(structureChanged);
        // By now each body that used a retired shape has been rebuilt, because the new serial
        // changed its signature. Shapes go before meshes, as a scaled wrapper points at the tree
        // in its mesh.
        retiredShapes.clear();
        retiredMeshes.clear();
    }

    // ---------------------------------------------------------------------------------------------------------
    void PushBodies(float dt)
    {
        const Vector3 gravity = self.GetGravity();
        for (auto& [id, b] : bodies)
        {
            Rigidbody* rb = b.rb;
            btRigidBody* body = b.body.get();
            if (body == nullptr)
            {
                continue;
            }
            Rigidbody::PendingInput& in = rb->Pending();
            const Transform* t = rb->GetTransform();
            Pose current = ReadPose(*t);
            if (b.kinematic)
            {
                Pose target = current;
                if (in.hasMovePosition)
                {
                    target.position = in.movePosition;
                }
                if (in.hasMoveRotation)
                {
                    target.rotation = in.moveRotation;
                }
                // Measured from the pose of the last step, not from the transform: 0.2 m in a 0.02
                // s step is 10 m/s. A step of zero length gives no velocity.
                const Vector3 v = dt > 0.0f ? (target.position - b.written.position) / dt : Vector3::Zero();
                Quaternion dq = target.rotation * Quaternion::Inverse(b.written.rotation);
                // q and -q are the same turn, but a negative w describes the long way round;
                // flipping it reads 350 degrees as 10 degrees the other way.
                if (dq.w < 0.0f)
                {
                    dq = Quaternion(-dq.x, -dq.y, -dq.z, -dq.w);
                }
                const float sinHalf = std::sqrt(dq.x * dq.x + dq.y * dq.y + dq.z * dq.z);
                Vector3 w;
                // Below this the axis is undefined and the division would blow up, so the angular
                // velocity stays zero.
                if (sinHalf > 1e-7f && dt > 0.0f)
                {
                    const float angle = 2.0f * std::atan2(sinHalf, dq.w);
                    // The vector part divided by `sinHalf` is the unit axis, times the angle per
                    // second: 0.2 rad in 0.02 s is 10 rad/s.
                    w = Vector3(dq.x, dq.y, dq.z) * (angle / sinHalf / dt);
                }
                // The body sits at the target for the contact search; Bullet derives the velocity it pushes
                // simulated bodies with from the step between the previous pose and this one.
                const btTransform frame = ToBtTransform(target.position, target.rotation) * b.principal;
                const btTransform previous = ToBtTransform(b.written.position, b.written.rotation) * b.principal;
                body->setInterpolationWorldTransform(previous);
                body->setWorldTransform(frame);
                body->setLinearVelocity(ToBt(v));
                body->setAngularVelocity(ToBt(w));
                world->updateSingleAabb(body);
                b.written = target;
                b.written.scale = current.scale;
                rb->SetSimulatedState(v, w, false);
                // The transform itself is written in PullBodies, after the step.
                pendingKinematicWrites.emplace_back(rb, target);
                continue;
            }
            // Simulated: a transform moved by game code, or MovePosition / MoveRotation, teleports the body.
            if (in.hasMovePosition)
            {
                current.position = in.movePosition;
            }
            if (in.hasMoveRotation)
            {
                current.rotation = in.moveRotation;
            }
            // `written` holds the pose the last step left, so a difference means that something
            // other than the simulation moved the object.
            if (!(current == b.written))
            {
                const btTransform frame = ToBtTransform(current.position, current.rotation) * b.principal;
                body->setWorldTransform(frame);
                // Both transforms are set, so Bullet sees a jump to the new place and no motion
                // from the old one.
                body->setInterpolationWorldTransform(frame);
                world->updateSingleAabb(body);
                b.written = current;
                body->activate(true);
            }
            // Only values set since the last step are copied; otherwise the velocity Bullet holds
            // stands.
            if (in.velocityDirty)
            {
                body->setLinearVelocity(ToBt(rb->GetVelocity()));
            }
            if (in.angularVelocityDirty)
            {
                body->setAngularVelocity(ToBt(rb->GetAngularVelocity()));
            }
            // A sleep request wins over a wake request, and over the activation by a teleport
            // above.
            if (in.sleepRequest)
            {
                body->setActivationState(ISLAND_SLEEPING);
            }
            else if (in.wakeRequest)
            {
                body->activate(true);
            }
            // Given as an acceleration; Bullet multiplies it by the mass itself.
            body->setGravity(rb->GetUseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
            // Drag as 1 / (1 + drag * dt) per step, applied before the solver.
            if (rb->GetDrag() > 0.0f)
            {
                // Drag 2 over 0.02 s gives 1 / 1.04, about 0.962. The factor stays above 0 however
                // large the drag, so it cannot reverse the motion.
                body->setLinearVelocity(body->getLinearVelocity() * (1.0f / (1.0f + rb->GetDrag() * dt)));
            }
            if (rb->GetAngularDrag() > 0.0f)
            {
                body->setAngularVelocity(body->getAngularVelocity() * (1.0f / (1.0f + rb->GetAngularDrag() * dt)));
            }
            // An acceleration is independent of mass, so it is turned into the force that produces
            // it.
            const btVector3 force = ToBt(in.force + in.acceleration * rb->GetMass());
            if (!force.isZero())
            {
                body->applyCentralForce(force);
            }
            btVector3 torque = ToBt(in.torque);
            if (in.angularAccel.SqrMagnitude() != 0.0f)
            {
                const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
                // Torque is inertia times angular acceleration, and Bullet only keeps the inverse
                // inertia. A body that cannot turn about some axis has no invertible tensor, and
                // the request is dropped.
                if (invI.determinant() != 0.0f)
                {
                    torque += invI.inverse() * ToBt(in.angularAccel);
                }
            }
            if (!torque.isZero())
            {
                body->applyTorque(torque);
            }
            if (in.angularImpulse.SqrMagnitude() != 0.0f)
            {
                // Unlike the torque above, an impulse changes the angular velocity at once, so it
                // has to come before the clamp below.
                body->applyTorqueImpulse(ToBt(in.angularImpulse));
            }
            ClampAngular(*body, rb->GetMaxAngularVelocity());
        }
    }

    // Shortens the vector and keeps its axis: speed 14 with a limit of 7 is scaled by 0.5. The
    // test for a length above 0 avoids a division by zero.
    static void ClampAngular(btRigidBody& body, float maxAngular)
    {
        const btVector3 w = body.getAngularVelocity();
        const btScalar len = w.length();
        if (len > maxAngular && len > 0.0f)
        {
            body.setAngularVelocity(w * (maxAngular / len));
        }
    }

    // Carries the result of the step back: kinematic targets and simulated poses go to the
    // transforms, then the colliders' own objects follow them. Each body's pending input is
    // cleared here, so forces have to be requested again for each step.
    void PullBodies()
    {
        for (auto& [rb, target] : pendingKinematicWrites)
        {
            if (rb->IsAlive())
            {
                rb->GetTransform()->SetPositionAndRotation(target.position, target.rotation);
            }
        }
        pendingKinematicWrites.clear();
        for (auto& [id, b] : bodies)
        {
            Rigidbody* rb = b.rb;
            btRigidBody* body = b.body.get();
            if (body != nullptr && !b.kinematic)
            {
                // Clamped again, because the step added torques and contact impulses after the
                // clamp in PushBodies.
                ClampAngular(*body, rb->GetMaxAngularVelocity());
                // Undoes the `principal` shift: Bullet moves the centre of mass, while the
                // transform stands at the object's origin.
                const btTransform objFrame = body->getWorldTransform() * b.principal.inverse();
                const Vector3 p = FromBt(objFrame.getOrigin());
                const Quaternion q = FromBt(objFrame.getRotation());
                Transform* t = rb->GetTransform();
                t->SetPositionAndRotation(p, q);
                // Read back from the transform instead of kept from `p` and `q`. Any rounding in
                // the transform would otherwise differ from this value in the next PushBodies and
                // look like a teleport, which also wakes the body.
                b.written = ReadPose(*t);
                rb->SetSimulatedState(FromBt(body->getLinearVelocity()), FromBt(body->getAngularVelocity()),
                                      !body->isActive());
            }
            rb->ClearPending();
        }
        // Colliders that moved with their bodies: their objects follow.
        for (auto& [id, e] : colliders)
        {
            if (e.body != nullptr && e.collider->IsAlive())
            {
                // Storing the new pose here keeps the next SyncColliders from treating the
                // simulated motion as a move to be placed again.
                UpdatePose(e, *e.collider->GetTransform());
                if (e.object)
                {
                    e.object->setWorldTransform(ColliderWorldTransform(e));
                    world->updateSingleAabb(e.object.get());
                }
            }
        }
    }

    /// Collider of one side of a manifold point.
    Collider* SideCollider(const btCollisionObject* object, int childIndex)
    {
        const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
        if (tag == nullptr)
        {
            return nullptr;
        }
        // An object of its own names its collider directly; 0 marks a body's compound, where the
        // child index has to tell.
        if (tag->colliderId != 0)
        {
            auto it = colliders.find(tag->colliderId);
            return it != colliders.end() ? it->second.collider : nullptr;
        }
        auto ib = bodies.find(tag->bodyId);
        if (ib == bodies.end())
        {
            return nullptr;
        }
        const auto& children = ib->second.childColliders;
        if (children.empty())
        {
            return nullptr;
        }
        // BuildBody fills `childColliders` in step with the compound's children, so Bullet's child
        // index fits this list. An index outside it falls back to the first child.
        const std::size_t index =
            childIndex >= 0 && static_cast<std::size_t>(childIndex) < children.size() ? childIndex : 0;
        auto it = colliders.find(children[index]);
        return it != colliders.end() ? it->second.collider : nullptr;
    }

    // Turns Bullet's contact manifolds into one record per collider pair. Several manifolds or
    // compound children can touch the same pair, so points are merged through a map keyed by
    // (lower id, higher id), which also gives the output a fixed order. Has to run before the next
    // sync, while the tags and entries still match the manifolds.
    void CollectContacts(std::vector<ContactPairRecord>& out)
    {
        std::map<std::pair<std::uint64_t, std::uint64_t>, ContactPairRecord> pairs;
        const int manifolds = dispatcher->getNumManifolds();
        for (int m = 0; m < manifolds; ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            const btCollisionObject* o0 = manifold->getBody0();
            const btCollisionObject* o1 = manifold->getBody1();
            const auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
            const auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
            if (t0 == nullptr || t1 == nullptr)
            {
                continue;
            }
            for (int p = 0; p < manifold->getNumContacts(); ++p)
            {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                // The distance is negative when the shapes overlap. A gap of 0.003 is kept and one
                // of 0.02 is skipped, since Bullet also stores points for shapes that are merely
                // close.
                if (pt.getDistance() > CONTACT_OFFSET)
                {
                    continue;
                }
                // For a collider's own object the index may be a triangle number of its mesh and
                // not a child, so -1 is passed.
                Collider* c0 = SideCollider(o0, t0->colliderId != 0 ? -1 : pt.m_index0);
                Collider* c1 = SideCollider(o1, t1->colliderId != 0 ? -1 : pt.m_index1);
                if (c0 == nullptr || c1 == nullptr || c0 == c1)
                {
                    continue;
                }
                // Side `a` is the collider with the lower instance id, whichever way Bullet
                // ordered the objects.
                const bool swap = c1->GetInstanceId() < c0->GetInstanceId();
                Collider* a = swap ? c1 : c0;
                Collider* b = swap ? c0 : c1;
                ContactPairRecord& rec = pairs[{a->GetInstanceId(), b->GetInstanceId()}];
                rec.a = a;
                rec.b = b;
                rec.trigger = a->IsTrigger() || b->IsTrigger();
                ContactPoint cp;
                // Halfway between the points on the two surfaces, which differ by the separation.
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // Bullet's normal points from body 1 to body 0; ours from b to a.
                const Vector3 n = FromBt(pt.m_normalWorldOnB);
                // With c0 of id 9 and c1 of id 4, c1 becomes `a` and the normal is flipped to
                // point towards it.
                cp.normal = swap ? -n : n;
                cp.separation = pt.getDistance();
                rec.points.push_back(cp);
            }
        }
        out.clear();
        out.reserve(pairs.size());
        for (auto& [key, rec] : pairs)
        {
            out.push_back(std::move(rec));
        }
    }

    /// Change counter of a mesh's or terrain grid's geometry (other kinds keep the value they were built with).
    static std::uint64_t GeometryVersion(const ColliderEntry& e)
    {
        if (e.kind == ColliderKind::Mesh)
        {
            const Mesh* mesh = e.collider->GetMeshGeometry();
            return mesh != nullptr ? mesh->GetChangeCount() : 0;
        }
        if (e.kind == ColliderKind::Terrain)
        {
            return e.collider->GetHeightfieldVersion();
        }
        return e.geometryVersion;
    }

    // Members are destroyed in reverse order: the entry maps go first, then the world, then the
    // solver, broadphase, dispatcher, configuration and pair filter it uses. Moving `world` above
    // any of these would leave it with dangling pointers during its own destruction.
    BulletPhysicsWorld& self;
    PairFilter pairFilter;
    btDefaultCollisionConfiguration configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::map<std::uint64_t, ColliderEntry> colliders;
    std::map<std::uint64_t, BodyEntry> bodies;
    std::map<std::uint64_t, JointEntry> joints;
    // Targets queued by PushBodies for the transforms; emptied by PullBodies in the same step.
    std::vector<std::pair<Rigidbody*, Pose>> pendingKinematicWrites;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<MeshGeometry>> retiredMeshes;
    std::uint64_t syncPass = 0;
    // Shared by collider and body builds and raised before use, so a serial is never reused and 0
    // means not built yet.
    std::uint64_t serialCounter = 0;
    int meshBuilds = 0;
};

BulletPhysicsWorld::BulletPhysicsWorld() : mImpl(std::make_unique<Impl>(*this)) {}

BulletPhysicsWorld::~BulletPhysicsWorld() = default;

void BulletPhysicsWorld::SyncBackend()
{
    mImpl->Sync();
}

// Works on the tables as the last SyncBackend left them. They hold raw component pointers, so a
// sync has to follow any component coming or going before the next step.
void BulletPhysicsWorld::StepBackend(float dt)
{
    mImpl->PushBodies(dt);
    // Simulated bodies do not take this value, as BuildBody sets BT_DISABLE_WORLD_GRAVITY; theirs
    // was set in PushBodies.
    mImpl->world->setGravity(ToBt(GetGravity()));
    // Exactly one internal step of dt: no sub-steps, no interpolation.
    mImpl->world->stepSimulation(dt, 0, dt);
    mImpl->PullBodies();
    mImpl->CollectContacts(mContactPairs);
}

// Counts each pass through the mesh branch of BuildShape, including meshes without triangles, so
// it shows whether an unchanged mesh is being rebuilt.
int BulletPhysicsWorld::MeshBuildCount() const
{
    return mImpl->meshBuilds;
}

// Counts entries, so it includes colliders without a Bullet object of their own, such as the solid
// ones on a body.
int BulletPhysicsWorld::ColliderCount() const
{
    return static_cast<int>(mImpl->colliders.size());
}

int BulletPhysicsWorld::BodyCount() const
{
    return static_cast<int>(mImpl->bodies.size());
}

} // namespace korveld::engine
