#pragma once

namespace korveld
{

/// Registers the menu framework's components (menu manager, 3D menu scene, popups, transitions) with their
/// scene-file fields. Called by RegisterCoreComponents.
void RegisterMenuComponents();

} // namespace korveld
