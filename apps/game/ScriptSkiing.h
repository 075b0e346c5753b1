#pragma once

// What a game script's `ski` reads of the real race: the live racer's race, steered from its own state and the
// course the way the headless race tests steer it.

#include "apps/game/demo/ClosedLoopDriver.h"
#include "apps/game/script/GameScript.h"

namespace korveld
{

/// The advice for the live racer of the registered race controller: Waiting without a running race or live racer,
/// Over once the live racer's race has ended.
gamescript::SkiAdvice AdviseLiveRacer(ClosedLoopDriver& driver);

} // namespace korveld
