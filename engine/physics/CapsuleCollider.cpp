/*
 * Keeps the capsule's local shape and derives its segment and bounds from it; each accepted change
 * ends in MarkShapeChanged.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace korveld::engine
{

void CapsuleCollider::SetCenter(const Vector3& center)
{
    mCenter = center;
    MarkShapeChanged();
}

void CapsuleCollider::SetRadius(float radius)
{
    mRadius = std::fabs(radius);
    MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    mHeight = std::fabs(height);
    MarkShapeChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    KV_GUARD_VOID(direction >= 0 && direction <= 2, "capsule direction must be 0, 1 or 2");
    mDirection = direction;
    MarkShapeChanged();
}

float CapsuleCollider::GetHalfSegment() const
{
    return std::max(0.0f, mHeight * 0.5f - mRadius);
}

Bounds CapsuleCollider::GetLocalBounds() const
{
    Vector3 size = Vector3::One() * (2.0f * mRadius);
    // Built from the clamped half segment, not from mHeight, so a short capsule still bounds its
    // sphere: radius 0.5 and height 0.6 give 2 * (0 + 0.5) = 1.
    size[mDirection] = 2.0f * (GetHalfSegment() + mRadius);
    return Bounds(mCenter, size);
}

} // namespace korveld::engine
