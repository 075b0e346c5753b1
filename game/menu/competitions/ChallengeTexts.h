#pragma once

#include "game/model/ChallengeReward.h"
#include "game/model/ChallengeState.h"
#include "game/model/util/DateTime.h"

#include <string>

namespace korveld
{
class ChallengeData;
}

namespace korveld::menu
{

/// The texts the competition and collection screens share. Dates are shown in the device's local time with fixed
/// digits (no culture's month names or order).
class ChallengeTexts
{
public:
    /// Local time as day "." month ". " hour ":" minute, only the minute with two digits (5 March, 9:05 gives
    /// "5.3. 9:05").
    static std::string FormatDate(const DateTime& instant);
    /// The translated state name ("Upcoming", "Active", "Finished", "Closed").
    static std::string StateName(ChallengeState state);
    /// The condition line of a competition reward; empty for a type the details page does not list.
    static std::string RewardCondition(const ChallengeReward& reward, int eventCount);
    /// Whether the details page lists rewards of this type.
    static bool IsListedReward(ERewardType type);
};

} // namespace korveld::menu
