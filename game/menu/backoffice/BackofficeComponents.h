#pragma once

namespace korveld
{

/// Registers the back-office popups and their rows with the scene loader.
void RegisterBackofficeComponents();

} // namespace korveld
