#pragma once

namespace korveld
{

/// Registers the editor and preview scene components (the map-preview course renderers, the slope-segment overlay
/// and its parts) and their fields with the scene loader, so scenes and templates can hold them. Safe to call more
/// than once.
void RegisterEditorComponents();

} // namespace korveld
