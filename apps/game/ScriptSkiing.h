#pragma once

// What a game script's `ski` and `power-start` read of the real race: the live racer's race, steered from its own
// state and the course the way the headless race tests steer it, and the power start's bar.

#include "apps/game/demo/ClosedLoopDriver.h"
#include "apps/game/script/GameScript.h"

namespace korveld
{

/// The advice for the live racer of the registered race controller: Waiting without a running race or live racer,
/// Over once the live racer's race has ended.
gamescript::SkiAdvice AdviseLiveRacer(ClosedLoopDriver& driver);

/// Whether the start key, pressed now and read `secondsToKeyFrame` of unscaled time later, finds the open power
/// start's bar on its marker with room to spare: the start then takes the full factor however many frames the
/// race took to load.
bool PowerStartOnMark(double secondsToKeyFrame);

} // namespace korveld
