#pragma once

#include "game/backend/controllers/OnlineEnvironment.h"

namespace korveld
{

/// Sets the factories of the online controllers' slots in the controller catalogue (player, login, main screen,
/// player screen, scoreboard, competitions, notifications, advert textures, shop); the menu bootstrap then
/// registers them in the catalogue's order. The controllers share one environment (one HTTP client for the page
/// and image requests). Called once at start-up, like the folders' component registration functions.
void RegisterBackendControllers(const OnlineEnvironment& environment = {});

} // namespace korveld
