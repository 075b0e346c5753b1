#pragma once

#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace korveld::engine
{

class Rigidbody;

/// Kind of a joint, for the physics backend.
enum class JointKind
{
    Fixed,
    Hinge,
    Character,
};

/// Base of the joints: ties the Rigidbody on this object to `connectedBody` (or to the world when none) at
/// `anchor` (this object's local space). The anchor's world position at the moment the joint enters the world is
/// where the two bodies are held together. Joints do nothing without a Rigidbody on their own object.
class Joint : public Component
{
public:
    ~Joint() override;

    virtual JointKind GetJointKind() const = 0;

    Rigidbody* GetConnectedBody() const { return mConnectedBody.Get(); }
    void SetConnectedBody(Rigidbody* body);
    /// Local point of this body where the joint sits (default origin).
    const Vector3& GetAnchor() const { return mAnchor; }
    void SetAnchor(const Vector3& anchor);
    /// Local primary axis (hinge axis, twist axis), default +x.
    const Vector3& GetAxis() const { return mAxis; }
    void SetAxis(const Vector3& axis);
    /// Whether the two connected bodies still collide with each other (default false).
    bool GetEnableCollision() const { return mEnableCollision; }
    void SetEnableCollision(bool enable);

    /// A copied ragdoll's joints connect the copied bodies.
    void RemapReferences(const CloneContext& context) override;

    /// Bumped on every change; the world rebuilds the constraint.
    std::uint64_t GetVersion() const { return mVersion; }

protected:
    Joint() = default;
    Joint(const Joint& other) = default;
    void OnEnable() override;
    void OnDisable() override;
    void MarkChanged();

private:
    Handle<Rigidbody> mConnectedBody;
    Vector3 mAnchor;
    Vector3 mAxis = Vector3::Right();
    bool mEnableCollision = false;
    std::uint64_t mVersion = 1;
    PhysicsRegistryLink mRegistry;
};

/// Angle limits of a joint, degrees.
struct JointLimits
{
    float min = 0.0f;
    float max = 0.0f;
};

} // namespace korveld::engine
