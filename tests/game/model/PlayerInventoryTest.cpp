/*
 * Checks how owned items are stored, selected by type and validated against the item catalogue
 * that the fixture sets up. The inventory holds only ids and counts; names and types come from the
 * catalogue, so an entry can exist whose item cannot be resolved.
 */
#include "game/model/PlayerInventory.h"

#include "CatalogueFixture.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using T = EPlayerItemType;

class PlayerInventoryTest : public testing::CatalogueFixture
{
};

TEST_F(PlayerInventoryTest, AddItemAddsToTheExistingEntry)
{
    PlayerInventory inventory;
    inventory.AddItem(22, 3);
    ASSERT_EQ(inventory.Entries.size(), 1u);
    EXPECT_EQ(inventory.Entries[0].Count, 3);
    // A repeated id raises the count, 3 + 2 = 5, so an id keeps a single entry.
    inventory.AddItem(22, 2);
    ASSERT_EQ(inventory.Entries.size(), 1u);
    EXPECT_EQ(inventory.GetEntry(22)->Count, 5);
    EXPECT_TRUE(inventory.HasItem(22));
    EXPECT_FALSE(inventory.HasItem(23));
    inventory.Clear();
    EXPECT_FALSE(inventory.HasItem(22));
}

TEST_F(PlayerInventoryTest, SelectionsByTypeFollowInventoryOrder)
{
    PlayerInventory inventory;
    inventory.AddItem(8, 1);
    inventory.AddItem(50, 1); // unknown to the catalogue
    inventory.AddItem(1, 1);
    inventory.AddItem(0, 1);
    // Helmet 8 comes before helmet 1 because it was added first. The unknown item 50 and the dress
    // 0 are skipped without an error.
    const auto helmets = inventory.GetItemsOfType(T::Helmet);
    ASSERT_EQ(helmets.size(), 2u);
    EXPECT_EQ(helmets[0]->Id, 8);
    EXPECT_EQ(helmets[1]->Id, 1);
    const auto entries = inventory.GetInventoryEntriesOfItemType(T::Helmet);
    ASSERT_EQ(entries.size(), 2u);
    // The result points at the inventory's own entry, not at a copy of it.
    EXPECT_EQ(entries[0], &inventory.Entries[0]);
    EXPECT_EQ(inventory.Entries[1].Item(), nullptr);
    EXPECT_EQ(inventory.Entries[2].Item()->Name, "Red Star");
}

TEST_F(PlayerInventoryTest, AssertItem)
{
    PlayerInventory inventory;
    inventory.AddItem(0, 1); // a dress
    inventory.AddItem(8, 1); // helmets, 8 listed first
    inventory.AddItem(1, 1);

    EXPECT_EQ(inventory.AssertItem(0, T::Helmet), 0);    // owned: answered whatever its type
    EXPECT_EQ(inventory.AssertItem(99, T::Helmet), 8);   // unknown id: the first owned helmet
    EXPECT_EQ(inventory.AssertItem(99, T::Goggles), -1); // none owned
    LogCapture log;
    // Unlike the unknown id 99, item 5 is in the catalogue, so its wrong type is logged and -1
    // comes back even though two helmets are owned.
    EXPECT_EQ(inventory.AssertItem(5, T::Helmet), -1); // item 5 is a dress, not owned
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "category of item 5/Dress does not match Helmet"));
}

} // namespace
} // namespace korveld
