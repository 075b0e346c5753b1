#pragma once

namespace korveld
{

/// Sets the factory of the race slot in the controller catalogue: the race controller on the game server. The menu
/// bootstrap registers it in the catalogue's order, which hands it the backend service and the state holder. Called
/// once at start-up, like the folders' component registration functions.
void RegisterRaceController();

/// Sets the factory of the course-list slot: the course lists, course data and previews of the game server.
void RegisterTracksController();

} // namespace korveld
