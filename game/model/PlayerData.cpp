/*
 * Sums saved and unsaved statistics on each call, so 5 saved and 2 unsaved give 7, and removes
 * notifications by id.
 */
#include "game/model/PlayerData.h"

namespace korveld
{

PlayerStats PlayerData::Stats() const
{
    PlayerStats sum;
    for (PlayerStats::EStat stat : PlayerStats::ALL)
    {
        sum.Set(stat, SavedStats.Get(stat) + UnsavedStats.Get(stat));
    }
    return sum;
}

void PlayerData::DeleteNotification(std::string_view id)
{
    for (auto it = Notifications.begin(); it != Notifications.end(); ++it)
    {
        if (it->Id == id)
        {
            // erase invalidates the iterator, so the loop must end here.
            Notifications.erase(it);
            return;
        }
    }
}

} // namespace korveld
