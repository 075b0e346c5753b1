/*
 * Reads the transform on each call, so a moved object moves the view.
 */
#include "game/world/CameraPoint.h"

#include "engine/scene/Transform.h"

namespace korveld
{

engine::Vector3 CameraPoint::GetPosition(float /*t*/)
{
    return GetTransform()->GetPosition();
}

} // namespace korveld
