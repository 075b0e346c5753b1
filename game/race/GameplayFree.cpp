/*
 * Makes the racer for a Free race, handing it this driver and the whole setup.
 */
#include "game/race/GameplayFree.h"

#include "game/race/PlayerLogicFree.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

std::unique_ptr<PlayerLogicBase> GameplayFree::CreatePlayer(RacerSetup setup)
{
    return std::make_unique<PlayerLogicFree>(*this, std::move(setup));
}

} // namespace korveld
