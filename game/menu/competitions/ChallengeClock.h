#pragma once

#include "game/model/util/DateTime.h"

namespace korveld::menu
{

/// The system clock as a UTC date-time: the default "now" of the competition editors (tests hand in their own).
DateTime ChallengeClockNow();

} // namespace korveld::menu
