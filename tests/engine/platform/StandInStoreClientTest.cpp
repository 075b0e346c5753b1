/*
 * Tests the store client against a listener that records each callback. Initialize answers through
 * the listener it is given, before it returns: with a failure if there is no catalogue or no known
 * product, otherwise with the products found. SetCatalogue must therefore come before an
 * Initialize that is to succeed.
 */
#include "engine/platform/StandInStoreClient.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

// Counts the ready calls besides keeping the products, since a second answer would overwrite the
// list unnoticed.
struct RecordingListener : IStoreListener
{
    std::vector<StoreProduct> products;
    std::vector<StoreInitFailure> failures;
    int readyCalls = 0;
    void OnStoreReady(const std::vector<StoreProduct>& ready) override
    {
        ++readyCalls;
        products = ready;
    }
    void OnStoreFailed(StoreInitFailure reason) override { failures.push_back(reason); }
};

TEST(StandInStoreClient, AnswersExactlyOnceWithFailureOrTheRegisteredProducts)
{
    StandInStoreClient store;
    RecordingListener listener;
    store.Initialize({"skis_gold", "season_pass"}, listener);
    EXPECT_EQ(listener.failures, std::vector<StoreInitFailure>{StoreInitFailure::PurchasingUnavailable});
    EXPECT_EQ(StoreInitFailureName(listener.failures[0]), "PurchasingUnavailable");
    EXPECT_EQ(listener.readyCalls, 0);

    store.SetCatalogue({{"season_pass", true, "Season Pass", "4,99 EUR"},
                        {"other", true, "Other", "1 EUR"},
                        {"skis_gold", false, "Gold Skis", "2 EUR"}});
    // A fresh listener for each Initialize keeps the earlier failure out of these counts.
    RecordingListener ready;
    store.Initialize({"skis_gold", "unknown", "season_pass"}, ready);
    ASSERT_EQ(ready.readyCalls, 1);
    EXPECT_TRUE(ready.failures.empty());
    ASSERT_EQ(ready.products.size(), 2u);
    // The catalogue lists season_pass first, so its order is not the one used; "other" was not
    // registered and is left out.
    EXPECT_EQ(ready.products[0].id, "skis_gold"); // registration order
    // A product that cannot be bought is still reported, with its flag cleared.
    EXPECT_FALSE(ready.products[0].availableToPurchase);
    EXPECT_EQ(ready.products[1].localizedPriceString, "4,99 EUR");
    // Counts "unknown" too, although it produced no product.
    EXPECT_EQ(store.RegisteredIds().size(), 3u);

    RecordingListener none;
    store.Initialize({"unknown"}, none);
    EXPECT_EQ(none.failures, std::vector<StoreInitFailure>{StoreInitFailure::NoProductsAvailable});
}

} // namespace
} // namespace korveld::engine
