#pragma once

#include "game/model/IController.h"
#include "game/model/StoreDB.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// Which in-app store the platform has.
enum class EStoreBackend : std::int32_t
{
    None = 0,
    AppleIos = 1,
    Android = 2,
    WindowsStore = 3,
};

/// The shop catalogue: the scene's catalogue registered with the platform's store after each login; the items the
/// store offers, with its titles and prices, sale marks from the configuration, and a log of the store set-up.
class IPurchaseController : public IController
{
public:
    /// Registers the catalogue with the store and starts its set-up (the answer arrives later).
    virtual void Initialize() = 0;
    virtual EStoreBackend CurrentStoreBackend() = 0;
    /// The offered items with fresh sale marks (the controller's own list).
    virtual const std::vector<StoreItem>& GetAvailableStoreItems() = 0;
    /// The catalogue item, offered or not; null when none.
    virtual const StoreItem* GetStoreItemById(const std::string& id) = 0;
    /// The offered item; null when none.
    virtual const StoreItem* GetAvailableStoreItemById(const std::string& id) = 0;
    /// Ids of the offered items whose inventory item the player owns.
    virtual std::vector<std::string> GetPurchasedStoreItemIds() = 0;
    /// Id of the first offered item that grants that inventory item; "" when none.
    virtual std::string GetStoreItemIdFromInventoryItemId(std::int32_t playerItemId) = 0;
    /// The account changed (nothing to do for this store).
    virtual void UpdateAccountUser() = 0;
    /// The sale banner text when something is on sale; "" otherwise.
    virtual std::string GetSaleText() = 0;
    /// The set-up log, each line followed by a line break.
    virtual std::string GetLog() = 0;
    /// Offered items on sale (fresh marks).
    virtual std::int32_t GetSaleCount() = 0;
};

} // namespace korveld
