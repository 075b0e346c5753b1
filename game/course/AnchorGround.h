#pragma once

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

/// Moves `transform` onto the first surface hit by a ray cast straight down from 10,000 m above it (any layer);
/// false, and no move, when nothing is hit. Shared by the start and finish anchors' authoring action.
bool MoveAnchorToGround(engine::Transform& transform);

} // namespace korveld
