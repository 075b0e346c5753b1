#pragma once

#include "engine/async/Task.h"
#include "game/backend/api/BackendReply.h"
#include "game/model/BackofficeRecords.h"
#include "game/model/IController.h"
#include "game/model/ModelEnums.h"
#include "game/model/PlayerInventory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{

class PlayerItem;

/// The player's inventory and outfit: loads both from the server, repairs outfit parts the inventory does not
/// back, stores the outfit, answers the screens' item questions, consumes creation points, and refuses the
/// back-office operations (this client lists and changes no other player).
///
/// Every callback is called at most once per call and, when given, exactly once. A failure leaves the inventory
/// and the outfit as they were.
class IPlayerController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    template <class T> using ListCallback = std::function<void(std::optional<std::vector<T>>, const std::string&)>;
    using InventoryCallback = std::function<void(std::optional<PlayerInventory>, const std::string&)>;

    /// The catalogue item, or null.
    virtual const PlayerItem* GetItem(std::int32_t itemId) = 0;
    /// The owned entries whose catalogue item has that type, in inventory order.
    virtual std::vector<PlayerInventory::Entry> GetInventoryItemsOfType(EPlayerItemType itemType) = 0;
    /// The owned item worn for that part, or null (logged) when the player owns none of that type.
    virtual const PlayerItem* GetEquippedItemOfType(EPlayerItemType itemType) = 0;
    /// Wears `itemId` for that part when the inventory holds it; otherwise nothing.
    virtual void SetEquippedItemType(EPlayerItemType itemType, std::int32_t itemId) = 0;
    /// Asks the server to consume items; the local inventory is not changed.
    virtual void ConsumeItem(std::int32_t itemId, std::int32_t count, ResultCallback callback) = 0;
    /// Reloads the inventory and the stored outfit, repairs and stores the outfit; `callback` may be empty.
    virtual engine::Task<void> UpdatePlayerInventory(ResultCallback callback) = 0;
    /// Stores the edited outfit (not for the guest account); failures are logged.
    virtual engine::Task<void> SavePlayerOutfit() = 0;
    /// Consumes one creation point: (true, the count left) or (false, reason).
    virtual void UseCreationpoint(ResultCallback callback) = 0;
    /// The creation points the player holds; 0 for the guest account.
    virtual std::int32_t Creationpoints() = 0;
    /// True when the inventory holds the tester token.
    virtual bool IsTester() = 0;

    // Back-office operations: refused.
    virtual void GetPlayerList(std::int32_t offset, std::int32_t count,
                               ListCallback<PlayerBackofficeData> callback) = 0;
    virtual void SearchForPlayer(std::string name, ListCallback<PlayerBackofficeData> callback) = 0;
    virtual void GetTrackList(std::string playerId, ListCallback<PlayerBackofficeTracks> callback) = 0;
    virtual void GetReplaysList(std::string playerId, ListCallback<PlayerBackofficeReplays> callback) = 0;
    virtual void ExecutePlayerAction(std::string playerId, std::string action, std::string reason,
                                     ResultCallback callback) = 0;
    virtual engine::Task<void> GetInventory(std::string playerId, InventoryCallback callback) = 0;
    virtual engine::Task<DefaultResult> CreditItem(std::string playerId, std::int32_t itemId,
                                                   std::int32_t count) = 0;
    virtual engine::Task<DefaultResult> DeleteItem(std::string playerId, std::int32_t itemId) = 0;
};

} // namespace korveld
