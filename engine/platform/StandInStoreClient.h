#pragma once

#include "engine/platform/IStoreClient.h"

#include <string>
#include <vector>

namespace korveld::engine
{

/// Stand-in store for platforms without one: by default it fails with PurchasingUnavailable; tests give it a
/// catalogue to answer ready with. It answers at once, inside Initialize.
class StandInStoreClient final : public IStoreClient
{
public:
    /// Answers ready with those of `catalogue` whose ids were registered, in registration order.
    void SetCatalogue(std::vector<StoreProduct> catalogue);
    /// Answers failure with `reason`.
    void SetFailure(StoreInitFailure reason);

    void Initialize(const std::vector<std::string>& productIds, IStoreListener& listener) override;

    /// Ids registered by the last Initialize.
    const std::vector<std::string>& RegisteredIds() const { return mRegistered; }

private:
    bool mFails = true;
    StoreInitFailure mReason = StoreInitFailure::PurchasingUnavailable;
    std::vector<StoreProduct> mCatalogue;
    std::vector<std::string> mRegistered;
};

} // namespace korveld::engine
