#pragma once

#include "engine/async/Task.h"

#include <functional>

namespace korveld
{

class MenuManager;

/// Runs `step` (a page change) once the menu's running page transition is over: a transition asked for while
/// another runs would be refused, and race events and controller answers can arrive while a page still opens.
engine::Task<void> AfterTransition(const MenuManager& menu, std::function<void()> step);

} // namespace korveld
