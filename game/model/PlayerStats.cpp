/*
 * Keeps statistics in a map; reading a missing one gives 0 without adding an entry.
 */
#include "game/model/PlayerStats.h"

namespace korveld
{

std::int32_t PlayerStats::Get(EStat stat) const
{
    auto it = mValues.find(stat);
    return it == mValues.end() ? 0 : it->second;
}

void PlayerStats::Set(EStat stat, std::int32_t value)
{
    mValues[stat] = value;
}

} // namespace korveld
