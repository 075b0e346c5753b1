/*
 * Makes the racer for a Downhill race; the racer refers back to this driver throughout its life.
 */
#include "game/race/GameplayDownhill.h"

#include "game/race/PlayerLogicDownhill.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

std::unique_ptr<PlayerLogicBase> GameplayDownhill::CreatePlayer(RacerSetup setup)
{
    return std::make_unique<PlayerLogicDownhill>(*this, std::move(setup));
}

} // namespace korveld
