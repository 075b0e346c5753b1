#pragma once

#include "game/model/ModelEnums.h"

#include <cstdint>
#include <vector>

namespace korveld
{

class PlayerItem;
class PlayerItemDB;

/// The items a player owns: item ids with counts (one for an outfit item, a balance for points). Everything else
/// about an item is looked up in the catalogue (`PlayerItemDB::Get()`, or the catalogue passed in).
class PlayerInventory
{
public:
    struct Entry
    {
        std::int32_t ItemId = 0;
        std::int32_t Count = 0;
        /// The catalogue item of this id, or null when the catalogue (or the item) is missing.
        const PlayerItem* Item() const;
    };

    /// The first entry with that item id, or null.
    Entry* GetEntry(std::int32_t itemId);
    const Entry* GetEntry(std::int32_t itemId) const;
    bool HasItem(std::int32_t itemId) const { return GetEntry(itemId) != nullptr; }
    /// Adds `count` to the entry of that id, or appends a new entry.
    void AddItem(std::int32_t itemId, std::int32_t count);
    void Clear() { Entries.clear(); }

    /// Catalogue items of the owned entries whose type is `itemType`, in inventory order (unknown ids skipped).
    std::vector<const PlayerItem*> GetItemsOfType(EPlayerItemType itemType) const;
    std::vector<const PlayerItem*> GetItemsOfType(EPlayerItemType itemType, const PlayerItemDB* catalogue) const;
    /// The same selection as the entries themselves.
    std::vector<Entry*> GetInventoryEntriesOfItemType(EPlayerItemType itemType);
    std::vector<Entry*> GetInventoryEntriesOfItemType(EPlayerItemType itemType, const PlayerItemDB* catalogue);
    /// The item id an outfit may use for a part: the id itself when owned; -1 (logged) when the catalogue knows
    /// it as another type; otherwise the first owned item of that type, or -1 when none is owned.
    std::int32_t AssertItem(std::int32_t itemId, EPlayerItemType itemType) const;
    std::int32_t AssertItem(std::int32_t itemId, EPlayerItemType itemType, const PlayerItemDB* catalogue) const;

    std::vector<Entry> Entries;
};

} // namespace korveld
