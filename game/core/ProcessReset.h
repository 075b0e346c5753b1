#pragma once

namespace korveld
{

/// Puts every process-wide registry and singleton of the engine and the application back to its start-up state:
/// the service and controller registries, the state holder, the catalogues, the installation settings, the
/// platform layer, the input, audio and render systems, the layer names and the physics registries. The one reset
/// point of the process: the game calls it when it shuts down (after its window is closed, while the frame loop
/// still exists) and test fixtures call it before and after each test, so both lists never drift apart.
///
/// Main thread only, with no frame running.
void ResetProcessSingletons();

/// Adds the reset of a singleton of a layer above this one (the backend's services), run first by every later
/// ResetProcessSingletons. Adding the same function again has no effect; the singleton adds it when it is first
/// made, so no static registration is needed.
void AddProcessReset(void (*reset)());

} // namespace korveld
