#pragma once

#include "engine/physics/Collider.h"

namespace korveld::engine
{

/// Box collider: a box of full edge lengths `size` around `center`, both in the object's local space.
class BoxCollider : public Collider
{
public:
    BoxCollider() = default;
    KV_COMPONENT_CLONE(BoxCollider)

    ColliderKind GetKind() const override { return ColliderKind::Box; }
    std::string TypeName() const override { return "BoxCollider"; }

    const Vector3& GetCenter() const { return mCenter; }
    void SetCenter(const Vector3& center);
    /// Full edge lengths, metres (default 1, 1, 1); negative values count as their magnitude.
    const Vector3& GetSize() const { return mSize; }
    void SetSize(const Vector3& size);

    Bounds GetLocalBounds() const override { return Bounds(mCenter, mSize); }

private:
    Vector3 mCenter = Vector3::Zero();
    Vector3 mSize = Vector3::One();
};

} // namespace korveld::engine
