/*
 * Builds a gate racer that keeps the default options, so entry 0 is tested first, and only
 * lengthens the live finish message.
 */
#include "game/race/PlayerLogicDownhill.h"

#include "game/race/input/InputStream.h"

namespace korveld
{

PlayerLogicGates::Options PlayerLogicDownhill::DisciplineOptions()
{
    Options options;
    options.LiveFinishLogWithStreamTime = true;
    return options;
}

PlayerLogicDownhill::PlayerLogicDownhill(GameplayBase& gameplay, RacerSetup setup)
    : PlayerLogicGates(DisciplineOptions(), gameplay, std::move(setup))
{
}

} // namespace korveld
