/*
 * Answers the player and player screen interfaces without a server, from the item catalogue, the
 * shared player state and fields that a test sets. Item queries match inventory entries against
 * the catalogue, while worn items live in a separate map from part to item id. Callbacks run
 * inside the call or its task, with no frame in between. The screen fake logs calls and uses its
 * optional Player pointer to save the outfit and to find out which icons are worn.
 */
#include "tests/support/menu/ScreenFakes.h"

#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"

#include <algorithm>

namespace korveld::menutest
{

namespace
{
PlayerInventory& Inventory()
{
    // Fetched on each use, so entries a test adds later are seen at once.
    return StateService::Get().PlayerState.Inventory;
}
} // namespace

const PlayerItem* FakePlayerController::GetItem(std::int32_t itemId)
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    // Without a catalogue an item counts as unknown, just like an id the catalogue does not hold.
    return catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
}

std::vector<PlayerInventory::Entry> FakePlayerController::GetInventoryItemsOfType(EPlayerItemType itemType)
{
    std::vector<PlayerInventory::Entry> entries;
    for (const PlayerInventory::Entry& entry : Inventory().Entries)
    {
        const PlayerItem* item = GetItem(entry.ItemId);
        // Entries whose item is unknown to the catalogue are left out. The result holds copies, so
        // changing it does not touch the inventory.
        if (item != nullptr && item->OutfitPart == itemType)
        {
            entries.push_back(entry);
        }
    }
    return entries;
}

const PlayerItem* FakePlayerController::GetEquippedItemOfType(EPlayerItemType itemType)
{
    auto worn = Equipped.find(itemType);
    return worn != Equipped.end() ? GetItem(worn->second) : nullptr;
}

void FakePlayerController::SetEquippedItemType(EPlayerItemType itemType, std::int32_t itemId)
{
    // Only an item that the inventory holds for this part can be worn. If 7 is owned and worn and
    // 9 is not owned, asking for 9 leaves 7 in place.
    for (const PlayerInventory::Entry& entry : GetInventoryItemsOfType(itemType))
    {
        if (entry.ItemId == itemId)
        {
            Equipped[itemType] = itemId;
        }
    }
}

void FakePlayerController::ConsumeItem(std::int32_t, std::int32_t, ResultCallback callback)
{
    callback(false, "not supported");
}

engine::Task<void> FakePlayerController::UpdatePlayerInventory(ResultCallback callback)
{
    // Counted before the answer, so refused updates count too.
    ++InventoryUpdates;
    if (callback)
    {
        callback(InventorySucceeds, InventoryMessage);
    }
    co_return;
}

engine::Task<void> FakePlayerController::SavePlayerOutfit()
{
    ++OutfitSaves;
    co_return;
}

void FakePlayerController::UseCreationpoint(ResultCallback callback)
{
    callback(false, "not supported");
}

void FakePlayerController::GetPlayerList(std::int32_t, std::int32_t, ListCallback<PlayerBackofficeData> callback)
{
    // An empty optional means refused, which a caller can tell apart from an empty list.
    callback(std::nullopt, "not allowed");
}

void FakePlayerController::SearchForPlayer(std::string, ListCallback<PlayerBackofficeData> callback)
{
    callback(std::nullopt, "not allowed");
}

void FakePlayerController::GetTrackList(std::string, ListCallback<PlayerBackofficeTracks> callback)
{
    callback(std::nullopt, "not allowed");
}

void FakePlayerController::GetReplaysList(std::string, ListCallback<PlayerBackofficeReplays> callback)
{
    callback(std::nullopt, "not allowed");
}

void FakePlayerController::ExecutePlayerAction(std::string, std::string, std::string, ResultCallback callback)
{
    callback(false, "not allowed");
}

engine::Task<void> FakePlayerController::GetInventory(std::string, InventoryCallback callback)
{
    callback(std::nullopt, "not allowed");
    co_return;
}

engine::Task<DefaultResult> FakePlayerController::CreditItem(std::string, std::int32_t, std::int32_t)
{
    co_return DefaultResult{};
}

engine::Task<DefaultResult> FakePlayerController::DeleteItem(std::string, std::int32_t)
{
    co_return DefaultResult{};
}

engine::Task<void> FakePlayerScreenController::UpdatePlayerVisuals()
{
    Calls.push_back("UpdatePlayerVisuals");
    co_return;
}

engine::Task<void> FakePlayerScreenController::UnloadPlayerScene()
{
    Calls.push_back("UnloadPlayerScene");
    // The outfit is saved before the icons go. ReleaseIcons logs itself as well, so Calls reads
    // "UnloadPlayerScene", then "ReleaseIcons".
    if (Player != nullptr)
    {
        co_await Player->SavePlayerOutfit();
    }
    ReleaseIcons(false);
}

void FakePlayerScreenController::RedeemCode(std::string code, ResultCallback callback)
{
    // Kept whatever the answer, so a test can also check codes that were refused.
    RedeemedCodes.push_back(code);
    callback(RedeemSucceeds, RedeemMessage);
}

void FakePlayerScreenController::GenerateCode(std::int32_t, std::int32_t, std::int32_t, ResultCallback callback)
{
    callback(false, "operation not allowed");
}

void FakePlayerScreenController::GetCodeList(CodeListCallback callback)
{
    callback(std::nullopt, "operation not allowed");
}

void FakePlayerScreenController::UnlockItem(std::int32_t, std::int32_t, ResultCallback callback)
{
    callback(false, "operation not allowed");
}

engine::Sprite* FakePlayerScreenController::GetIconForItem(std::int32_t itemId)
{
    // One reference per cached icon, however often it is asked for.
    HeldIcons.emplace(itemId, 1);
    return nullptr;
}

// With icons 3, 5 and 8 held and 5 worn, keeping player icons leaves only 5. Without the flag, or
// with no Player set, all three go.
void FakePlayerScreenController::ReleaseIcons(bool keepPlayerIcons)
{
    Calls.push_back(keepPlayerIcons ? "ReleaseIcons(keep)" : "ReleaseIcons");
    for (auto it = HeldIcons.begin(); it != HeldIcons.end();)
    {
        bool worn = false;
        if (keepPlayerIcons && Player != nullptr)
        {
            worn = std::any_of(Player->Equipped.begin(), Player->Equipped.end(),
                               [&](const auto& part) { return part.second == it->first; });
        }
        // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
        it = worn ? std::next(it) : HeldIcons.erase(it);
    }
}

} // namespace korveld::menutest
