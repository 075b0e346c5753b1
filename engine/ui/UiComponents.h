#pragma once

namespace korveld::engine
{

/// Registers the interface toolkit's component types with the scene file registry (rect transforms, canvases,
/// graphics, layout, controls, the event system and raycasters). Called once at start-up, before any scene is
/// read; calling it again is harmless.
void RegisterUiComponents();

} // namespace korveld::engine
