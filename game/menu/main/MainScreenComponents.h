#pragma once

namespace korveld::menu
{

/// Registers the main screens and their parts, and the account and settings screens, with their scene-file fields.
void RegisterMainScreenComponents();

} // namespace korveld::menu
