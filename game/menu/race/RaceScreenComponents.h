#pragma once

namespace korveld
{

/// Registers the race screens' pages, popup and elements with the scene loader and routes the menu's race start
/// and rankings requests to them. Idempotent; call after the core components.
void RegisterRaceScreenComponents();

} // namespace korveld
