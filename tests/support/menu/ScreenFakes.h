#pragma once

// Stand-ins of the online controllers behind the competition, collection and profile screens: they answer from
// the game state and record what the screens asked, so tests can check both sides.

#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPlayerScreenController.h"

#include <map>
#include <string>
#include <vector>

namespace korveld::menutest
{

/// Owns the inventory in StateService::Get().PlayerState; equipping changes the outfit there.
class FakePlayerController final : public IPlayerController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    const PlayerItem* GetItem(std::int32_t itemId) override;
    std::vector<PlayerInventory::Entry> GetInventoryItemsOfType(EPlayerItemType itemType) override;
    const PlayerItem* GetEquippedItemOfType(EPlayerItemType itemType) override;
    void SetEquippedItemType(EPlayerItemType itemType, std::int32_t itemId) override;
    void ConsumeItem(std::int32_t, std::int32_t, ResultCallback callback) override;
    engine::Task<void> UpdatePlayerInventory(ResultCallback callback) override;
    engine::Task<void> SavePlayerOutfit() override;
    void UseCreationpoint(ResultCallback callback) override;
    std::int32_t Creationpoints() override { return CreationPoints; }
    bool IsTester() override { return Tester; }
    void GetPlayerList(std::int32_t, std::int32_t, ListCallback<PlayerBackofficeData> callback) override;
    void SearchForPlayer(std::string, ListCallback<PlayerBackofficeData> callback) override;
    void GetTrackList(std::string, ListCallback<PlayerBackofficeTracks> callback) override;
    void GetReplaysList(std::string, ListCallback<PlayerBackofficeReplays> callback) override;
    void ExecutePlayerAction(std::string, std::string, std::string, ResultCallback callback) override;
    engine::Task<void> GetInventory(std::string, InventoryCallback callback) override;
    engine::Task<DefaultResult> CreditItem(std::string, std::int32_t, std::int32_t) override;
    engine::Task<DefaultResult> DeleteItem(std::string, std::int32_t) override;

    /// Worn item per part (what the outfit record says in a real controller).
    std::map<EPlayerItemType, std::int32_t> Equipped;
    std::int32_t CreationPoints = 0;
    bool Tester = false;
    /// What UpdatePlayerInventory answers.
    bool InventorySucceeds = true;
    std::string InventoryMessage = "ok";
    int InventoryUpdates = 0;
    int OutfitSaves = 0;
};

/// Records the screen's calls; icons are counted per item, as the real icon cache counts references.
class FakePlayerScreenController final : public IPlayerScreenController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void SetPlayerObject(IMenuSkier*) override { Calls.push_back("SetPlayerObject"); }
    engine::Task<void> UpdatePlayerVisuals() override;
    void UpdatePlayerColors() override { Calls.push_back("UpdatePlayerColors"); }
    engine::Task<void> UnloadPlayerScene() override;
    void RedeemCode(std::string code, ResultCallback callback) override;
    void GenerateCode(std::int32_t, std::int32_t, std::int32_t, ResultCallback callback) override;
    void GetCodeList(CodeListCallback callback) override;
    void UnlockItem(std::int32_t, std::int32_t, ResultCallback callback) override;
    void LoadPlayerItemIcons() override { Calls.push_back("LoadPlayerItemIcons"); }
    void LoadCategoryItemIcons(EPlayerItemType) override { Calls.push_back("LoadCategoryItemIcons"); }
    engine::Sprite* GetIconForItem(std::int32_t itemId) override;
    void ReleaseIcons(bool keepPlayerIcons) override;

    /// Calls by name, in order.
    std::vector<std::string> Calls;
    std::vector<std::string> RedeemedCodes;
    /// The answer RedeemCode gives.
    bool RedeemSucceeds = true;
    std::string RedeemMessage = "ok";
    /// Icons asked for and not yet released, per item id.
    std::map<std::int32_t, int> HeldIcons;
    /// Owner of the ReleaseIcons(true) exception set: items worn when released.
    FakePlayerController* Player = nullptr;
};

} // namespace korveld::menutest
