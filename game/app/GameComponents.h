#pragma once

namespace korveld
{

/// Registers every component type the game's scenes hold: the engine's, the interface's and the game's own. A
/// scene read before its types are registered keeps objects without their components (a popup that never hides).
void RegisterGameComponents();

} // namespace korveld
