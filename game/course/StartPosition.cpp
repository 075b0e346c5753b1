/*
 * Moves a start anchor's transform onto the ground through MoveAnchorToGround.
 */
#include "game/course/StartPosition.h"

#include "game/course/AnchorGround.h"

namespace korveld
{

bool StartPosition::SetToGround()
{
    return MoveAnchorToGround(*GetTransform());
}

} // namespace korveld
