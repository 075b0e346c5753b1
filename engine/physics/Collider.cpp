/*
 * Shared base behaviour of colliders: enabling joins the physics registry, while disabling or
 * destruction leaves it. Shape, trigger and material changes all go through MarkShapeChanged,
 * which raises the version and flags the registry. World bounds come from the subclass's local box
 * and the current transform.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

Collider::~Collider()
{
    mRegistry.Leave(this);
}

// The registry link is not copied and the version restarts at 1, so the copy joins through its own
// OnEnable.
Collider::Collider(const Collider& other)
    : Component(other), mIsTrigger(other.mIsTrigger), mMaterial(other.mMaterial), mShapeVersion(1)
{
}

void Collider::SetTrigger(bool isTrigger)
{
    // Setting the same value again leaves the version alone and so causes no rebuild.
    if (mIsTrigger != isTrigger)
    {
        mIsTrigger = isTrigger;
        MarkShapeChanged();
    }
}

void Collider::SetSharedMaterial(std::shared_ptr<PhysicMaterial> material)
{
    mMaterial = std::move(material);
    MarkShapeChanged();
}

int Collider::GetLayer() const
{
    return GetGameObject() != nullptr ? GetGameObject()->GetLayer() : 0;
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    return GetGameObject() != nullptr ? GetGameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::GetBounds() const
{
    const Bounds local = GetLocalBounds();
    const Transform* t = GetTransform();
    if (t == nullptr)
    {
        return local;
    }
    // World box of the eight transformed corners, taken per axis from the matrix columns.
    const Matrix4x4 m = t->LocalToWorldMatrix();
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    const Vector3 ax = m.MultiplyVector(Vector3(e.x, 0.0f, 0.0f));
    const Vector3 ay = m.MultiplyVector(Vector3(0.0f, e.y, 0.0f));
    const Vector3 az = m.MultiplyVector(Vector3(0.0f, 0.0f, e.z));
    // Absolute values keep the rotated half edges from cancelling: unit extents turned 45 degrees
    // about z give x parts 0.707 and -0.707, which sum to 1.414 instead of 0.
    const Vector3 ext(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                      std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                      std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
    Bounds world;
    world.center = c;
    world.extents = ext;
    return world;
}

void Collider::CompleteHit(RaycastHit& /*hit*/) const {}

void Collider::OnEnable()
{
    mRegistry.Join(this);
}

void Collider::OnDisable()
{
    mRegistry.Leave(this);
}

void Collider::MarkShapeChanged()
{
    ++mShapeVersion;
    mRegistry.MarkChanged();
}

} // namespace korveld::engine
