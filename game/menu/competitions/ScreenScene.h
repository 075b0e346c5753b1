#pragma once

#include "engine/async/Task.h"
#include "game/core/ResourceService.h"

namespace korveld::menu
{

/// Switches the scene state to the 2D menu with the loading display and no ski area, as the competition and
/// collection pages do when they open; answers the switch's result (empty without the scene or resource service).
engine::Task<ResourceService::LoadingResult> SwitchToMenu2d();

} // namespace korveld::menu
