/*
 * Keeps owned item ids with their counts and answers questions about them by joining entries with
 * the catalogue. Entries hold no type, so selecting by type needs a catalogue lookup per entry;
 * without a catalogue the selections are empty. The overloads without a catalogue argument pass
 * the result of PlayerItemDB::Get to the ones that hold the logic. Id lookups scan the entries
 * from the front.
 */
#include "game/model/PlayerInventory.h"

#include "engine/core/Log.h"
#include "game/model/PlayerItemDB.h"

namespace korveld
{

const PlayerItem* PlayerInventory::Entry::Item() const
{
    const PlayerItemDB* catalogue = PlayerItemDB::Get();
    return catalogue != nullptr ? catalogue->Get(ItemId) : nullptr;
}

PlayerInventory::Entry* PlayerInventory::GetEntry(std::int32_t itemId)
{
    for (Entry& entry : Entries)
    {
        if (entry.ItemId == itemId)
        {
            return &entry;
        }
    }
    return nullptr;
}

const PlayerInventory::Entry* PlayerInventory::GetEntry(std::int32_t itemId) const
{
    // The non-const overload only reads, so casting away const modifies nothing; the return type
    // makes the entry const again.
    return const_cast<PlayerInventory*>(this)->GetEntry(itemId);
}

void PlayerInventory::AddItem(std::int32_t itemId, std::int32_t count)
{
    if (Entry* entry = GetEntry(itemId))
    {
        // A negative count lowers the balance. The entry stays in the list even at 0, since
        // HasItem tests for presence, not for the count.
        entry->Count += count;
        return;
    }
    Entries.push_back(Entry{itemId, count});
}

std::vector<const PlayerItem*> PlayerInventory::GetItemsOfType(EPlayerItemType itemType) const
{
    return GetItemsOfType(itemType, PlayerItemDB::Get());
}

std::vector<const PlayerItem*> PlayerInventory::GetItemsOfType(EPlayerItemType itemType,
                                                               const PlayerItemDB* catalogue) const
{
    std::vector<const PlayerItem*> items;
    if (catalogue == nullptr)
    {
        return items;
    }
    for (const Entry& entry : Entries)
    {
        const PlayerItem* item = catalogue->Get(entry.ItemId);
        if (item != nullptr && item->OutfitPart == itemType)
        {
            items.push_back(item);
        }
    }
    return items;
}

std::vector<PlayerInventory::Entry*> PlayerInventory::GetInventoryEntriesOfItemType(EPlayerItemType itemType)
{
    return GetInventoryEntriesOfItemType(itemType, PlayerItemDB::Get());
}

std::vector<PlayerInventory::Entry*> PlayerInventory::GetInventoryEntriesOfItemType(EPlayerItemType itemType,
                                                                                    const PlayerItemDB* catalogue)
{
    std::vector<Entry*> entries;
    if (catalogue == nullptr)
    {
        return entries;
    }
    for (Entry& entry : Entries)
    {
        const PlayerItem* item = catalogue->Get(entry.ItemId);
        if (item != nullptr && item->OutfitPart == itemType)
        {
            // Points into Entries, so appending an item or clearing the inventory can leave it
            // dangling.
            entries.push_back(&entry);
        }
    }
    return entries;
}

std::int32_t PlayerInventory::AssertItem(std::int32_t itemId, EPlayerItemType itemType) const
{
    // Answered before PlayerItemDB::Get is called, so an owned id needs no catalogue and cannot
    // cause its log about a missing one.
    if (HasItem(itemId))
    {
        return itemId;
    }
    return AssertItem(itemId, itemType, PlayerItemDB::Get());
}

std::int32_t PlayerInventory::AssertItem(std::int32_t itemId, EPlayerItemType itemType,
                                         const PlayerItemDB* catalogue) const
{
    // An owned id is answered as it is; its type is not checked.
    if (HasItem(itemId))
    {
        return itemId;
    }
    if (catalogue == nullptr)
    {
        return -1;
    }
    const PlayerItem* item = catalogue->Get(itemId);
    // An id the catalogue does not know passes this check and goes on to the search for a
    // substitute.
    if (item != nullptr && item->OutfitPart != itemType)
    {
        engine::Log::Error("category of item " + std::to_string(itemId) + "/" + ToString(item->OutfitPart) +
                           " does not match " + ToString(itemType));
        return -1;
    }
    // With helmet 4 owned and helmet 9 asked for but not owned, the answer is 4; the first match
    // in inventory order wins.
    for (const Entry& entry : Entries)
    {
        const PlayerItem* owned = catalogue->Get(entry.ItemId);
        if (owned != nullptr && owned->OutfitPart == itemType)
        {
            return entry.ItemId;
        }
    }
    return -1;
}

} // namespace korveld
