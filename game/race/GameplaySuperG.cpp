/*
 * Makes the racer for a SuperG race, moving the setup and its input stream into it.
 */
#include "game/race/GameplaySuperG.h"

#include "game/race/PlayerLogicSuperG.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

std::unique_ptr<PlayerLogicBase> GameplaySuperG::CreatePlayer(RacerSetup setup)
{
    return std::make_unique<PlayerLogicSuperG>(*this, std::move(setup));
}

} // namespace korveld
