/*
 * Fills the race and course-list slots of the controller catalogue with factories; the lambdas
 * capture nothing, and a controller is built when its factory runs, not at registration.
 */
#include "game/controllers/RaceControllers.h"

#include "game/controllers/RaceControllerNakamaV1.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/ControllerCatalogue.h"

namespace korveld
{

void RegisterRaceController()
{
    ControllerCatalogue::SetFactory(EControllerSlot::Race, [] { return std::make_unique<RaceControllerNakamaV1>(); });
}

void RegisterTracksController()
{
    ControllerCatalogue::SetFactory(EControllerSlot::Tracks,
                                    [] { return std::make_unique<TracksControllerNakamaV1>(); });
}

} // namespace korveld
