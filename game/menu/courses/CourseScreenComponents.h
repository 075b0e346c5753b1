#pragma once

namespace korveld::menu
{

/// Registers the course screens' components (browser, rows, option popups, course picker, area selection, area
/// preview) with their scene-file fields. Safe to call more than once.
void RegisterCourseScreenComponents();

} // namespace korveld::menu
