#pragma once

#include <cstdint>
#include <memory>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RayGeometry.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

class Mesh;
class Rigidbody;
struct RaycastHit;

/// Base of every collider component. A collider takes part in queries and contacts while it is enabled and its
/// object is active in a loaded scene; its layer is its object's layer. It belongs to the nearest Rigidbody on its
/// object or an ancestor (then it moves with that body), otherwise it is static and follows its transform.
///
/// Shape parameters live in the subclasses; every change bumps GetShapeVersion() so the physics world rebuilds
/// its copy before the next query or step. Transforms of static colliders are read at each step and whenever a
/// collider was added, removed or reshaped; call Physics::SyncTransforms() after moving one between steps.
/// It takes part in the physics of its scene manager (PhysicsRegistry).
class Collider : public Component
{
public:
    ~Collider() override;

    virtual ColliderKind GetKind() const = 0;

    /// A trigger reports overlaps (OnTriggerEnter/Exit) and never pushes bodies.
    bool IsTrigger() const { return mIsTrigger; }
    void SetTrigger(bool isTrigger);

    /// Surface material; nullptr uses the PhysicMaterial defaults.
    const std::shared_ptr<PhysicMaterial>& GetSharedMaterial() const { return mMaterial; }
    void SetSharedMaterial(std::shared_ptr<PhysicMaterial> material);

    /// The object's layer 0..31.
    int GetLayer() const;
    /// The rigid body this collider moves with, or nullptr for a static collider.
    Rigidbody* GetAttachedRigidbody() const;

    /// World axis-aligned box around the collider (its shape under the current transform).
    virtual Bounds GetBounds() const;
    /// Box around the shape in the collider's local space (before the transform).
    virtual Bounds GetLocalBounds() const = 0;

    /// Bumped on every change of shape, trigger flag or material.
    std::uint64_t GetShapeVersion() const { return mShapeVersion; }

    /// Fills the surface attributes of a hit on this collider (texture and light-map coordinates) from its
    /// triangle index and barycentric coordinate. The base leaves them zero.
    virtual void CompleteHit(RaycastHit& hit) const;

    /// Height grid of a terrain collider in its local space; invalid (resolution 0) for every other kind.
    virtual HeightfieldView GetHeightfield() const { return {}; }
    /// Change counter of the height grid (terrain colliders).
    virtual std::uint64_t GetHeightfieldVersion() const { return 0; }
    /// Mesh of a mesh collider; nullptr for every other kind.
    virtual const Mesh* GetMeshGeometry() const { return nullptr; }

    /// True when the collider takes part in the world (enabled and running).
    bool IsInWorld() const { return IsActiveAndEnabled(); }

protected:
    Collider() = default;
    Collider(const Collider& other);

    void OnEnable() override;
    void OnDisable() override;
    /// Call after changing a shape parameter.
    void MarkShapeChanged();

private:
    bool mIsTrigger = false;
    std::shared_ptr<PhysicMaterial> mMaterial;
    std::uint64_t mShapeVersion = 1;
    PhysicsRegistryLink mRegistry;
};

} // namespace korveld::engine
