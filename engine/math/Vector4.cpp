/*
 * Steps one 4D point straight toward another, with w counting toward the distance, and returns the
 * exact target once within reach; a negative step moves away.
 */
#include "engine/math/Vector4.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

Vector4 Vector4::MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta)
{
    Vector4 delta = target - current;
    float sqrDistance = delta.SqrMagnitude();
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    float distance = std::sqrt(sqrDistance);
    return current + delta / distance * maxDistanceDelta;
}

} // namespace korveld::engine
