/*
 * Picks the tower's camera position, reading the chosen transform afresh on each call.
 */
#include "game/world/CameraTower.h"

#include "engine/scene/Transform.h"

namespace korveld
{

engine::Vector3 CameraTower::CamPivot() const
{
    return CamPivotTransform != nullptr ? CamPivotTransform->GetPosition() : GetTransform()->GetPosition();
}

} // namespace korveld
