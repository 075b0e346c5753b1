#pragma once

namespace korveld
{

/// Registers the ski-area world's scene components (slope segments, object groups, managers, slope objects,
/// generated placements, lifts) with the scene loader. Call once at start-up, after the engine's components.
void RegisterWorldComponents();

} // namespace korveld
