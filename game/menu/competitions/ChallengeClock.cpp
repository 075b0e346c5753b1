/*
 * Reads the system clock as milliseconds since the Unix epoch and turns the count into a DateTime.
 */
#include "game/menu/competitions/ChallengeClock.h"

#include <chrono>

namespace korveld::menu
{

DateTime ChallengeClockNow()
{
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime::FromUnixMilliseconds(now.count());
}

} // namespace korveld::menu
