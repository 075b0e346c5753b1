#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Why the in-app store could not be set up.
enum class StoreInitFailure
{
    PurchasingUnavailable,
    NoProductsAvailable,
    AppNotKnown
};

/// The reason's name ("PurchasingUnavailable", ...), as shown to the player.
std::string_view StoreInitFailureName(StoreInitFailure reason);

/// A product as the store reports it.
struct StoreProduct
{
    std::string id;
    bool availableToPurchase = false;
    std::string localizedTitle;
    std::string localizedPriceString;
};

/// Receives the store's answer to Initialize, on the main thread.
class IStoreListener
{
public:
    virtual ~IStoreListener() = default;
    /// The store is ready; `products` are the registered products it knows.
    virtual void OnStoreReady(const std::vector<StoreProduct>& products) = 0;
    virtual void OnStoreFailed(StoreInitFailure reason) = 0;
};

/// The in-app store client: products are registered by id as non-consumable.
class IStoreClient
{
public:
    virtual ~IStoreClient() = default;
    /// Registers `productIds` and sets the store up; exactly one listener call answers.
    virtual void Initialize(const std::vector<std::string>& productIds, IStoreListener& listener) = 0;
};

} // namespace korveld::engine
