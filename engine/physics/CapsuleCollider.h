#pragma once

#include "engine/physics/Collider.h"

namespace korveld::engine
{

/// Capsule collider: a cylinder with hemispherical caps along local axis `direction` (0 = x, 1 = y, 2 = z) around
/// `center`. `height` is the full length including both caps; a height below twice the radius makes a sphere.
class CapsuleCollider : public Collider
{
public:
    CapsuleCollider() = default;
    KV_COMPONENT_CLONE(CapsuleCollider)

    ColliderKind GetKind() const override { return ColliderKind::Capsule; }
    std::string TypeName() const override { return "CapsuleCollider"; }

    const Vector3& GetCenter() const { return mCenter; }
    void SetCenter(const Vector3& center);
    /// Metres, default 0.5.
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius);
    /// Metres, default 2.
    float GetHeight() const { return mHeight; }
    void SetHeight(float height);
    /// Axis 0..2 (default 1, y); other values are refused (logged).
    int GetDirection() const { return mDirection; }
    void SetDirection(int direction);

    /// Half the distance between the centres of the two caps (0 for a sphere).
    float GetHalfSegment() const;

    Bounds GetLocalBounds() const override;

private:
    Vector3 mCenter = Vector3::Zero();
    float mRadius = 0.5f;
    float mHeight = 2.0f;
    int mDirection = 1;
};

} // namespace korveld::engine
