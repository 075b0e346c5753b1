#pragma once

namespace korveld
{

/// Registers the backend's scene components (NakamaV2Service) with the scene-file registry, so scenes can hold
/// them. Called once at start-up, like the other folders' registration functions.
void RegisterBackendComponents();

} // namespace korveld
