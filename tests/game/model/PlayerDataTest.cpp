/*
 * Checks the player record as a whole: its initial state, the guest test by name, the sum of its
 * two stat stores and the removal of notifications. Each test builds its own player and sets
 * fields directly, so no order between tests matters.
 */
#include "game/model/PlayerData.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using Stat = PlayerStats::EStat;

TEST(PlayerDataTest, NewPlayerHasDefaults)
{
    const PlayerData player;
    EXPECT_FALSE(player.IsConfirmed);
    EXPECT_TRUE(player.Notifications.empty());
    EXPECT_TRUE(player.Inventory.Entries.empty());
    EXPECT_TRUE(player.Settings.SkiSettings.IsDefault());
    EXPECT_EQ(player.Settings.PlayerOutfit.StartNumber, 1);
    EXPECT_FALSE(player.OutfitInstance.IsLoaded());
}

// The comparison is case-sensitive: "guest" and the initial name both fail, only "Guest" passes.
TEST(PlayerDataTest, GuestIsTheExactName)
{
    PlayerData player;
    EXPECT_FALSE(player.IsGuest());
    player.Name = "guest";
    EXPECT_FALSE(player.IsGuest());
    player.Name = "Guest";
    EXPECT_TRUE(player.IsGuest());
}

TEST(PlayerDataTest, StatsAddSavedAndUnsaved)
{
    PlayerData player;
    player.SavedStats.SetFinishesDownhill(5);
    player.UnsavedStats.SetFinishesDownhill(2);
    player.UnsavedStats.Set(Stat::TimeOnTrack, 30);
    // Each stat is added across both stores, here 5 + 2 = 7. The sum is a separate object, so
    // writing 100 into it below leaves the 5 and the 2 alone.
    PlayerStats sum = player.Stats();
    EXPECT_EQ(sum.FinishesDownhill(), 7);
    EXPECT_EQ(sum.TimeOnTrack(), 30);
    EXPECT_EQ(sum.StartsSuperG(), 0);
    sum.SetFinishesDownhill(100);
    EXPECT_EQ(player.SavedStats.FinishesDownhill(), 5);
    EXPECT_EQ(player.UnsavedStats.FinishesDownhill(), 2);
}

TEST(PlayerDataTest, DeleteNotificationRemovesOnlyTheFirstMatch)
{
    PlayerData player;
    for (const char* id : {"a", "b", "a"})
    {
        Notification n;
        n.Id = id;
        player.Notifications.push_back(n);
    }
    // The list a, b, a becomes b, a: the later duplicate survives and the order of the rest is
    // kept.
    player.DeleteNotification("a");
    ASSERT_EQ(player.Notifications.size(), 2u);
    EXPECT_EQ(player.Notifications[0].Id, "b");
    EXPECT_EQ(player.Notifications[1].Id, "a");
    player.DeleteNotification("zzz");
    EXPECT_EQ(player.Notifications.size(), 2u);
}

} // namespace
} // namespace korveld
