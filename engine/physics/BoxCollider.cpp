/*
 * Stores the box's local centre and edge lengths; each setter ends in MarkShapeChanged, which
 * raises the shape version.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

namespace korveld::engine
{

void BoxCollider::SetCenter(const Vector3& center)
{
    mCenter = center;
    MarkShapeChanged();
}

void BoxCollider::SetSize(const Vector3& size)
{
    mSize = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
    MarkShapeChanged();
}

} // namespace korveld::engine
