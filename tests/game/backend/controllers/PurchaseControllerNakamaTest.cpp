// The shop controller against the store stand-in: the offered items with the store's texts, sale marks from
// the configuration, owned items and the set-up log.
#include "game/backend/controllers/PurchaseControllerNakama.h"

#include "engine/core/Log.h"
#include "engine/platform/StandInStoreClient.h"
#include "game/core/StateService.h"
#include "tests/support/backend/ControllerRig.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;

// Builds a catalogue entry whose own name is a placeholder, so a test can tell the store's title
// from it. The default image keeps an entry clear of the missing-image error; passing an empty one
// provokes it.
StoreItem Offer(std::string id, std::int32_t item, std::string image = "shop/pic")
{
    StoreItem entry;
    entry.Id = std::move(id);
    entry.Name = "catalogue name";
    entry.PurchasedPlayerItemId = item;
    entry.ImageName = std::move(image);
    return entry;
}

class PurchaseControllerTest : public ::testing::Test
{
protected:
    PurchaseControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mShop = mRig.Add(std::make_unique<PurchaseControllerNakama>(&mStore));
        // Five entries, chosen so that three end up offered: hidden is in the store's list but
        // flagged false, and unknown is missing from that list altogether.
        mRig.Store->Items = {Offer("area1", 5), Offer("pack10", 8), Offer("pack1", 10), Offer("hidden", 6),
                             Offer("unknown", 7)};
        mStore.SetCatalogue({{"area1", true, "Area One", "1,99 €"}, {"pack10", true, "Pack Ten", "4,99 €"},
                             {"pack1", true, "Pack One", "0,99 €"}, {"hidden", false, "Hidden", "9,99 €"}});
    }

    // Declared before the rig so that it is destroyed after it: the controller added to the rig
    // was given a pointer to this store.
    engine::StandInStoreClient mStore;
    ControllerRig mRig;
    PurchaseControllerNakama* mShop = nullptr;
};

TEST_F(PurchaseControllerTest, OfferedItemsCarryTheStoresTextsAndSaleMarks)
{
    EXPECT_TRUE(mShop->GetAvailableStoreItems().empty()) << "nothing before the store answered";
    EXPECT_EQ(mShop->GetSaleCount(), 0);
    mShop->Initialize();
    // Registration follows the catalogue's order and takes in the entries the store will not offer
    // or does not know.
    EXPECT_EQ(mStore.RegisteredIds(), (std::vector<std::string>{"area1", "pack10", "pack1", "hidden", "unknown"}));
    ASSERT_TRUE(mShop->IsInitialized());
    const auto& offered = mShop->GetAvailableStoreItems();
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].Name, "Area One");
    EXPECT_EQ(offered[0].PriceTag, "1,99 €");
    EXPECT_EQ(mRig.Menu.ConfigChanges, 1);

    // A plain substring test: "pack1" is found inside the listed "pack10" too.
    mRig.State().AppConfig.Set("OnSale", "pack10,area1");
    EXPECT_EQ(mShop->GetSaleCount(), 3);
    mRig.State().AppConfig.Set("OnSale", "area1");
    // The count follows the configuration without another Initialize: with area1 alone listed it
    // drops from three to one.
    EXPECT_EQ(mShop->GetSaleCount(), 1);
    EXPECT_TRUE(mShop->GetAvailableStoreItems()[0].OnSale);
    EXPECT_EQ(mShop->GetSaleText(), "");
    mRig.State().AppConfig.Set("SaleText", "Winter sale");
    EXPECT_EQ(mShop->GetSaleText(), "Winter sale");
    mRig.State().AppConfig.Set("OnSale", "");
    // SaleText still holds its value here; with nothing on sale the text is held back.
    EXPECT_EQ(mShop->GetSaleText(), "");

    // GetStoreItemById searches the whole catalogue, the Available variant just the offered
    // entries, so hidden is found by the first and not by the second.
    EXPECT_NE(mShop->GetStoreItemById("hidden"), nullptr);
    EXPECT_EQ(mShop->GetAvailableStoreItemById("hidden"), nullptr);
    EXPECT_NE(mShop->GetAvailableStoreItemById("pack1"), nullptr);
    EXPECT_EQ(mShop->GetStoreItemIdFromInventoryItemId(8), "pack10");
    // Inventory item 6 belongs to hidden, which is not offered, so the lookup gives an empty id.
    EXPECT_EQ(mShop->GetStoreItemIdFromInventoryItemId(6), "");

    // Owned: offered items whose inventory item the player holds (an unoffered one never counts).
    mRig.State().PlayerState.Inventory.AddItem(8, 1);
    mRig.State().PlayerState.Inventory.AddItem(6, 1);
    EXPECT_EQ(mShop->GetPurchasedStoreItemIds(), std::vector<std::string>{"pack10"});

    // A second set-up leaves one copy of each item.
    mShop->Initialize();
    EXPECT_EQ(mShop->GetAvailableStoreItems().size(), 3u);
    const std::string log = mShop->GetLog();
    EXPECT_NE(log.find("Initializing Store: None\n"), std::string::npos);
    EXPECT_NE(log.find("warning: item unknown not found in products.\n"), std::string::npos);
    // The four are the products the store listed, so unknown is not counted; hidden is the one of
    // them left disabled.
    EXPECT_NE(log.find("Initialization successful, enabled 3 of 4 products\n"), std::string::npos);
}

TEST_F(PurchaseControllerTest, CatalogueProblemsAreLoggedAndAFailedSetUpIsShownOnce)
{
    // One entry with several problems: no id, no image and an inventory item the item table does
    // not have. The doubled space in the expected lines is where the empty id is printed.
    mRig.Store->Items.push_back(Offer("", 500, ""));
    mRig.Store->Items.back().IncludedStoreItemIds = {"area1", "nothing"};
    LogCapture log;
    mShop->Initialize();
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Found store item without Id"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Store Item  has no image defined"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Store Item  referenced inventory item id 500 does not exist in PlayerItemDb"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Store Item  included item nothing does not exist."));
    // Five catalogue entries and the problem entry make six.
    EXPECT_EQ(mStore.RegisteredIds().size(), 6u) << "problem items still go to the store";
    ASSERT_EQ(mShop->GetAvailableStoreItems().size(), 3u);

    // A platform without a store only logs it; a store that fails otherwise tells the player.
    mStore.SetFailure(engine::StoreInitFailure::PurchasingUnavailable);
    mShop->Initialize();
    // A failed set-up takes back the initialized state of the earlier successful one, while its
    // offered items are kept.
    EXPECT_FALSE(mShop->IsInitialized());
    EXPECT_TRUE(mRig.Menu.Messages.empty());
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "IAP initialization failed: PurchasingUnavailable"));
    EXPECT_EQ(mShop->GetAvailableStoreItems().size(), 3u) << "the offered items stay";
    EXPECT_NE(mShop->GetLog().find("initialization failed, error: PurchasingUnavailable\n"), std::string::npos);
    mStore.SetFailure(engine::StoreInitFailure::AppNotKnown);
    mShop->Initialize();
    // A single message after two failed set-ups shows that PurchasingUnavailable added none.
    ASSERT_EQ(mRig.Menu.Messages.size(), 1u);
    EXPECT_EQ(mRig.Menu.Messages[0], std::make_pair(std::string("IAP initialization failed: AppNotKnown"), false));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "IAP initialization failed: AppNotKnown"));
    EXPECT_EQ(mShop->CurrentStoreBackend(), EStoreBackend::None);
}

} // namespace
} // namespace korveld
