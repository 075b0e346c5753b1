#pragma once

#include "engine/platform/IStoreClient.h"
#include "game/backend/api/IPurchaseController.h"

#include <string>
#include <vector>

namespace korveld
{

class IBackendService;
class StateService;

/// The online shop controller: after each login it registers the scene's catalogue with the platform's in-app
/// store (every item a non-consumable product); once the store reports ready, the available items are those it
/// offers, with its titles and price texts. Sale marks and the sale banner text come from the configuration values
/// "OnSale" and "SaleText". A text log of the store set-up is kept for the shop popup. Nothing is bought here:
/// the desktop's store is a stand-in.
class PurchaseControllerNakama final : public IPurchaseController, public engine::IStoreListener
{
public:
    /// `store` is the in-app store client (null: the platform's); not owned.
    explicit PurchaseControllerNakama(engine::IStoreClient* store = nullptr) : mStore(store) {}

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void Initialize() override;
    EStoreBackend CurrentStoreBackend() override;
    const std::vector<StoreItem>& GetAvailableStoreItems() override;
    const StoreItem* GetStoreItemById(const std::string& id) override;
    const StoreItem* GetAvailableStoreItemById(const std::string& id) override;
    std::vector<std::string> GetPurchasedStoreItemIds() override;
    std::string GetStoreItemIdFromInventoryItemId(std::int32_t playerItemId) override;
    void UpdateAccountUser() override {}
    std::string GetSaleText() override;
    std::string GetLog() override;
    std::int32_t GetSaleCount() override;

    void OnStoreReady(const std::vector<engine::StoreProduct>& products) override;
    void OnStoreFailed(engine::StoreInitFailure reason) override;

    bool IsInitialized() const { return mInitialized; }
    static const char* StoreBackendName(EStoreBackend backend);

private:
    /// Sets every available item's sale mark from the current "OnSale" value.
    void RefreshSaleMarks();
    std::string ConfigValue(const std::string& key) const;

    engine::IStoreClient* mStore = nullptr;
    IBackendService* mBackendService = nullptr;
    StateService* mStateService = nullptr;
    bool mInitialized = false;
    std::vector<std::string> mLog;
    std::vector<StoreItem> mAvailableStoreItems;
};

} // namespace korveld
