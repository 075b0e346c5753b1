#pragma once

namespace korveld::menu
{

/// Registers the player profile's page and popup with their scene-file fields.
void RegisterProfileComponents();

} // namespace korveld::menu
