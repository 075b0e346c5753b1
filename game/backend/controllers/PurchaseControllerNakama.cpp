/*
 * Registers the catalogue's ids with an in-app store client and answers the shop's questions from
 * the items that store agrees to sell. Initialize hands over the ids with this object as listener;
 * the outcome comes back through OnStoreReady, which rebuilds mAvailableStoreItems, or
 * OnStoreFailed, which leaves that list alone. Before the first ready report the list is empty, so
 * lookups over it find nothing. Sale marks are derived from configuration and recomputed when the
 * list is rebuilt, fetched or counted. Init has to come first, since ownership is read from the
 * state service it stores.
 */
#include "game/backend/controllers/PurchaseControllerNakama.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "game/core/ConfigService.h"
#include "game/core/IMenuHost.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"

#include <algorithm>

namespace korveld
{

// Resets only the ready flag: items from an earlier store set-up stay listed until the next
// OnStoreReady replaces them.
void PurchaseControllerNakama::Init(IBackendService* backendService, StateService* stateService)
{
    mBackendService = backendService;
    mStateService = stateService;
    mInitialized = false;
}

const char* PurchaseControllerNakama::StoreBackendName(EStoreBackend backend)
{
    switch (backend)
    {
    case EStoreBackend::AppleIos:
        return "AppleIos";
    case EStoreBackend::Android:
        return "Android";
    case EStoreBackend::WindowsStore:
        return "WindowsStore";
    case EStoreBackend::None:
        // None leaves the switch for the shared return below, which also answers for a value
        // outside the enumeration.
        break;
    }
    return "None";
}

EStoreBackend PurchaseControllerNakama::CurrentStoreBackend()
{
    switch (engine::Platform::Get().Identity())
    {
    case engine::RuntimePlatform::IPhonePlayer:
        return EStoreBackend::AppleIos;
    case engine::RuntimePlatform::Android:
        return EStoreBackend::Android;
    case engine::RuntimePlatform::WSAPlayerX86:
    case engine::RuntimePlatform::WSAPlayerX64:
    case engine::RuntimePlatform::WSAPlayerARM:
        return EStoreBackend::WindowsStore;
    // A platform not listed above reports None. Initialize still contacts the store then, because
    // it uses this value only for its log line.
    default:
        return EStoreBackend::None;
    }
}

// The store client receives a reference to this controller, so the controller must stay alive for
// as long as the client may report back. Without a catalogue the store is still called, with an
// empty id list.
void PurchaseControllerNakama::Initialize()
{
    mLog.push_back(std::string("Initializing Store: ") + StoreBackendName(CurrentStoreBackend()));
    const StoreDB* catalogue = StoreDB::Get();
    std::vector<std::string> productIds;
    if (catalogue != nullptr)
    {
        const PlayerItemDB* items = PlayerItemDB::Get();
        // Catalogue problems are logged; the items still go to the store.
        for (const StoreItem& item : catalogue->Items)
        {
            if (item.Id.empty())
            {
                engine::Log::Error("Found store item without Id");
            }
            if (item.ImageName.empty())
            {
                engine::Log::Error("Store Item " + item.Id + " has no image defined");
            }
            // Without an item database this test fails for each item, so each one is logged.
            if (items == nullptr || items->Get(item.PurchasedPlayerItemId) == nullptr)
            {
                engine::Log::Error("Store Item " + item.Id + " referenced inventory item id " +
                                   std::to_string(item.PurchasedPlayerItemId) + " does not exist in PlayerItemDb");
            }
            // Included ids are only checked against the catalogue here; what goes to the store is
            // the item's own id.
            for (const std::string& included : item.IncludedStoreItemIds)
            {
                if (catalogue->GetItemById(included) == nullptr)
                {
                    engine::Log::Error("Store Item " + item.Id + " included item " + included + " does not exist.");
                }
            }
            productIds.push_back(item.Id);
        }
    }
    // A client given to the constructor takes precedence over the platform's.
    engine::IStoreClient& store = mStore != nullptr ? *mStore : engine::Platform::Get().Store();
    store.Initialize(productIds, *this);
}

// Walks the catalogue rather than the products, so the list keeps catalogue order and a product
// unknown to the catalogue is ignored. Rebuilding invalidates pointers handed out by
// GetAvailableStoreItemById.
void PurchaseControllerNakama::OnStoreReady(const std::vector<engine::StoreProduct>& products)
{
    mLog.push_back("store reported ready");
    mInitialized = true;
    // Cleared ahead of the catalogue check, so a ready report without a catalogue leaves nothing
    // on offer.
    mAvailableStoreItems.clear();
    if (const StoreDB* catalogue = StoreDB::Get())
    {
        for (const StoreItem& item : catalogue->Items)
        {
            auto product = std::find_if(products.begin(), products.end(),
                                        [&](const engine::StoreProduct& candidate) { return candidate.id == item.Id; });
            if (product == products.end())
            {
                mLog.push_back("warning: item " + item.Id + " not found in products.");
                continue;
            }
            if (!product->availableToPurchase)
            {
                continue;
            }
            // Copied field by field because the title and price must be the store's localized
            // texts; the sale mark is filled in by RefreshSaleMarks once the list is complete.
            StoreItem offered;
            offered.Id = item.Id;
            offered.Description = item.Description;
            offered.DescriptionDE = item.DescriptionDE;
            offered.ImageName = item.ImageName;
            offered.PurchasedPlayerItemId = item.PurchasedPlayerItemId;
            offered.IncludedStoreItemIds = item.IncludedStoreItemIds;
            offered.StoreItemType = item.StoreItemType;
            offered.Name = product->localizedTitle;
            offered.PriceTag = product->localizedPriceString;
            mAvailableStoreItems.push_back(std::move(offered));
        }
    }
    // Runs before the menu is notified, so the list already carries current marks by then.
    RefreshSaleMarks();
    // The second number counts the store's products, not catalogue entries: with five catalogue
    // items, four matching products and one of those not purchasable, the line reads "enabled 3 of
    // 4 products".
    mLog.push_back("Initialization successful, enabled " + std::to_string(mAvailableStoreItems.size()) + " of " +
                   std::to_string(products.size()) + " products");
    if (IMenuHost* menu = IMenuHost::Instance())
    {
        menu->OnRemoteConfigChanged();
    }
}

void PurchaseControllerNakama::OnStoreFailed(engine::StoreInitFailure reason)
{
    mInitialized = false;
    const std::string name(engine::StoreInitFailureName(reason));
    const std::string message = "IAP initialization failed: " + name;
    if (reason == engine::StoreInitFailure::PurchasingUnavailable)
    {
        // A platform without a store (the desktop) says so at every start: nothing the player can act on.
        engine::Log::Info(message);
    }
    else
    {
        if (IMenuHost* menu = IMenuHost::Instance())
        {
            menu->QueuePopupMessage(message, false);
        }
        engine::Log::Error(message);
    }
    mLog.push_back("initialization failed, error: " + name);
}

// A registered ConfigService decides alone, even if its value is empty; the state's AppConfig is
// consulted only when there is no such service. With neither, the value is empty.
std::string PurchaseControllerNakama::ConfigValue(const std::string& key) const
{
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        return config->GetConfigValue(key);
    }
    return mStateService != nullptr ? mStateService->AppConfig.Get(key).value_or("") : "";
}

void PurchaseControllerNakama::RefreshSaleMarks()
{
    // A plain substring test: an id is also found inside a longer listed id.
    const std::string onSale = ConfigValue("OnSale");
    for (StoreItem& item : mAvailableStoreItems)
    {
        // The empty id is excluded because find("") succeeds at position 0 in any text and would
        // mark the item. With "OnSale" set to "hat,ski", the ids "hat" and "ski" are marked and
        // "pole" is not.
        item.OnSale = !item.Id.empty() && onSale.find(item.Id) != std::string::npos;
    }
}

// Refreshing on each call lets a changed "OnSale" value show without another store report. The
// result refers to the member list, so its content changes with later refreshes.
const std::vector<StoreItem>& PurchaseControllerNakama::GetAvailableStoreItems()
{
    RefreshSaleMarks();
    return mAvailableStoreItems;
}

// Searches the whole catalogue, so it also finds items the store does not offer, with the
// catalogue's own name and price text.
const StoreItem* PurchaseControllerNakama::GetStoreItemById(const std::string& id)
{
    const StoreDB* catalogue = StoreDB::Get();
    return catalogue != nullptr ? catalogue->GetItemById(id) : nullptr;
}

// The pointer goes into the member list and is valid until the next OnStoreReady. Marks are not
// refreshed here.
const StoreItem* PurchaseControllerNakama::GetAvailableStoreItemById(const std::string& id)
{
    for (const StoreItem& item : mAvailableStoreItems)
    {
        if (item.Id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// Ownership is read from the player's inventory, not from store receipts, and covers only items
// currently on offer.
std::vector<std::string> PurchaseControllerNakama::GetPurchasedStoreItemIds()
{
    std::vector<std::string> owned;
    if (mStateService == nullptr)
    {
        return owned;
    }
    for (const StoreItem& item : mAvailableStoreItems)
    {
        if (mStateService->PlayerState.Inventory.HasItem(item.PurchasedPlayerItemId))
        {
            owned.push_back(item.Id);
        }
    }
    return owned;
}

// If several offered items grant the same inventory item, the first in catalogue order wins; no
// match gives an empty id.
std::string PurchaseControllerNakama::GetStoreItemIdFromInventoryItemId(std::int32_t playerItemId)
{
    for (const StoreItem& item : mAvailableStoreItems)
    {
        if (item.PurchasedPlayerItemId == playerItemId)
        {
            return item.Id;
        }
    }
    return "";
}

// The banner needs both values: a sale text is held back while "OnSale" is empty.
std::string PurchaseControllerNakama::GetSaleText()
{
    const std::string saleText = ConfigValue("SaleText");
    return !saleText.empty() && !ConfigValue("OnSale").empty() ? saleText : "";
}

std::string PurchaseControllerNakama::GetLog()
{
    std::string text;
    for (const std::string& line : mLog)
    {
        text += line + "\n";
    }
    return text;
}

std::int32_t PurchaseControllerNakama::GetSaleCount()
{
    RefreshSaleMarks();
    return static_cast<std::int32_t>(
        std::count_if(mAvailableStoreItems.begin(), mAvailableStoreItems.end(), [](const StoreItem& item) { return item.OnSale; }));
}

} // namespace korveld
