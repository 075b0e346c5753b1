#pragma once

namespace korveld::menu
{

/// Registers the competition screens' pages, popups, rows and panels with their scene-file fields.
void RegisterCompetitionComponents();

} // namespace korveld::menu
