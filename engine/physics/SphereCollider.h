#pragma once

#include "engine/physics/Collider.h"

namespace korveld::engine
{

/// Sphere collider of `radius` around `center` (local space). Under a non-uniform scale the radius is scaled by the
/// largest scale component.
class SphereCollider : public Collider
{
public:
    SphereCollider() = default;
    KV_COMPONENT_CLONE(SphereCollider)

    ColliderKind GetKind() const override { return ColliderKind::Sphere; }
    std::string TypeName() const override { return "SphereCollider"; }

    const Vector3& GetCenter() const { return mCenter; }
    void SetCenter(const Vector3& center);
    /// Metres, default 0.5; negative values count as their magnitude.
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius);

    Bounds GetLocalBounds() const override { return Bounds(mCenter, Vector3::One() * (2.0f * mRadius)); }

private:
    Vector3 mCenter = Vector3::Zero();
    float mRadius = 0.5f;
};

} // namespace korveld::engine
