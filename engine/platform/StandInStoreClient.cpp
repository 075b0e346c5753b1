/*
 * Answers a store setup from a catalogue held in memory, or with a fixed failure. SetCatalogue and
 * SetFailure choose the mode and the later call wins; Initialize then calls the listener once
 * before it returns.
 */
#include "engine/platform/StandInStoreClient.h"

namespace korveld::engine
{

std::string_view StoreInitFailureName(StoreInitFailure reason)
{
    switch (reason)
    {
    case StoreInitFailure::PurchasingUnavailable:
        return "PurchasingUnavailable";
    case StoreInitFailure::NoProductsAvailable:
        return "NoProductsAvailable";
    case StoreInitFailure::AppNotKnown:
        return "AppNotKnown";
    }
    return "PurchasingUnavailable";
}

void StandInStoreClient::SetCatalogue(std::vector<StoreProduct> catalogue)
{
    mCatalogue = std::move(catalogue);
    mFails = false;
}

void StandInStoreClient::SetFailure(StoreInitFailure reason)
{
    mReason = reason;
    mFails = true;
}

void StandInStoreClient::Initialize(const std::vector<std::string>& productIds, IStoreListener& listener)
{
    // Recorded before the outcome is decided, so RegisteredIds is also filled after a failure.
    mRegistered = productIds;
    if (mFails)
    {
        listener.OnStoreFailed(mReason);
        return;
    }
    std::vector<StoreProduct> known;
    for (const std::string& id : productIds)
    {
        for (const StoreProduct& product : mCatalogue)
        {
            if (product.id == id)
            {
                known.push_back(product);
                // The first catalogue entry with the id wins. Ids b, x, a against catalogue a, b
                // give b, a.
                break;
            }
        }
    }
    // Also reached with an empty id list or an empty catalogue.
    if (known.empty())
    {
        listener.OnStoreFailed(StoreInitFailure::NoProductsAvailable);
        return;
    }
    listener.OnStoreReady(known);
}

} // namespace korveld::engine
