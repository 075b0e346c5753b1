/*
 * Makes the racer for a Slalom race; ownership of the racer passes to the caller.
 */
#include "game/race/GameplaySlalom.h"

#include "game/race/PlayerLogicSlalom.h"
#include "game/race/input/InputStream.h"

namespace korveld
{

std::unique_ptr<PlayerLogicBase> GameplaySlalom::CreatePlayer(RacerSetup setup)
{
    return std::make_unique<PlayerLogicSlalom>(*this, std::move(setup));
}

} // namespace korveld
