/*
 * Drops a transform vertically onto the first surface below a point far above it, so an anchor
 * buried under the ground is lifted onto it too.
 */
#include "game/course/AnchorGround.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"

namespace korveld
{

bool MoveAnchorToGround(engine::Transform& transform)
{
    const engine::Vector3 origin = transform.GetPosition() + engine::Vector3(0.0f, 10000.0f, 0.0f);
    if (auto hit = engine::Physics::Raycast(origin, engine::Vector3::Down(), engine::Physics::INFINITY_DISTANCE, ~0u))
    {
        transform.SetPosition(hit->point);
        return true;
    }
    return false;
}

} // namespace korveld
