/*
 * Puts a finish anchor on the ground through MoveAnchorToGround.
 */
#include "game/course/FinishPosition.h"

#include "game/course/AnchorGround.h"

namespace korveld
{

bool FinishPosition::SetToGround()
{
    return MoveAnchorToGround(*GetTransform());
}

} // namespace korveld
