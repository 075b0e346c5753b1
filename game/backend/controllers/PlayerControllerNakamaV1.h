#pragma once

#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerTasks.h"

#include <cstdint>
#include <string>

namespace korveld
{

class IBackendService;
class StateService;

/// The online player controller: the inventory from "inventory_get", the outfit from player storage (key
/// "outfit"), repaired against the inventory and stored again when the repair changed it, the outfit saved after
/// editing, creation points consumed with "creationpoint_consume", and the back-office operations refused.
///
/// A failed or unreadable inventory reply leaves the inventory as it was; a failed outfit read leaves the outfit
/// as it was; stored outfit text that does not parse is logged and neither read nor written back.
class PlayerControllerNakamaV1 final : public IPlayerController
{
public:
    static constexpr const char* OUTFIT_KEY = "outfit";

    explicit PlayerControllerNakamaV1(engine::Scheduler* scheduler = nullptr) : mTasks(scheduler) {}

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    const PlayerItem* GetItem(std::int32_t itemId) override;
    std::vector<PlayerInventory::Entry> GetInventoryItemsOfType(EPlayerItemType itemType) override;
    const PlayerItem* GetEquippedItemOfType(EPlayerItemType itemType) override;
    void SetEquippedItemType(EPlayerItemType itemType, std::int32_t itemId) override;
    void ConsumeItem(std::int32_t itemId, std::int32_t count, ResultCallback callback) override;
    engine::Task<void> UpdatePlayerInventory(ResultCallback callback) override;
    engine::Task<void> SavePlayerOutfit() override;
    void UseCreationpoint(ResultCallback callback) override;
    std::int32_t Creationpoints() override;
    bool IsTester() override;

    void GetPlayerList(std::int32_t offset, std::int32_t count, ListCallback<PlayerBackofficeData> callback) override;
    void SearchForPlayer(std::string name, ListCallback<PlayerBackofficeData> callback) override;
    void GetTrackList(std::string playerId, ListCallback<PlayerBackofficeTracks> callback) override;
    void GetReplaysList(std::string playerId, ListCallback<PlayerBackofficeReplays> callback) override;
    void ExecutePlayerAction(std::string playerId, std::string action, std::string reason,
                             ResultCallback callback) override;
    engine::Task<void> GetInventory(std::string playerId, InventoryCallback callback) override;
    /// Refused (nothing is sent): (false, "not allowed") at the end of the frame.
    engine::Task<DefaultResult> CreditItem(std::string playerId, std::int32_t itemId, std::int32_t count) override;
    /// Refused (nothing is sent): (false, "not allowed") at the end of the frame.
    engine::Task<DefaultResult> DeleteItem(std::string playerId, std::int32_t itemId) override;

    /// The payload text of "inventory_consume": `{ "itemid": "<id>", "itemcount": "<count>"}`.
    static std::string ConsumePayload(std::int32_t itemId, std::int32_t count);

private:
    engine::Task<void> RunUseCreationpoint(ResultCallback callback);
    template <class T> engine::Task<void> RefuseList(ListCallback<T> callback);

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
