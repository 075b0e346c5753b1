/*
 * Supplies this discipline's gate options, left at their defaults, and passes them with the setup
 * to the gate logic.
 */
#include "game/race/PlayerLogicSuperG.h"

#include "game/race/input/InputStream.h"

namespace korveld
{

PlayerLogicGates::Options PlayerLogicSuperG::DisciplineOptions()
{
    Options options;

    return options;
}

PlayerLogicSuperG::PlayerLogicSuperG(GameplayBase& gameplay, RacerSetup setup)
    : PlayerLogicGates(DisciplineOptions(), gameplay, std::move(setup))
{
}

} // namespace korveld
