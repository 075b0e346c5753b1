/*
 * Stores the new centre or radius first, then calls MarkShapeChanged, even when the value is
 * unchanged.
 */
#include "engine/physics/SphereCollider.h"

#include <cmath>

namespace korveld::engine
{

void SphereCollider::SetCenter(const Vector3& center)
{
    mCenter = center;
    MarkShapeChanged();
}

void SphereCollider::SetRadius(float radius)
{
    mRadius = std::fabs(radius);
    MarkShapeChanged();
}

} // namespace korveld::engine
