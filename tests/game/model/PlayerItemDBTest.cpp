/*
 * Checks the item catalogue: how the shared instance is found, how ids map to items, which item
 * stands in for a wrong or unknown id, and how icons and assets are loaded and given back. The
 * lookup is built from the item list by a separate call and serves the other queries. Loads go
 * through the fixture's counting loader, so the tests can compare references taken with references
 * returned. A failed load has to leave that balance at zero.
 */
#include "game/model/PlayerItemDB.h"

#include "CatalogueFixture.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using T = EPlayerItemType;

class PlayerItemDBTest : public testing::CatalogueFixture
{
};

TEST_F(PlayerItemDBTest, GetFindsTheCatalogueOnFirstUse)
{
    EXPECT_EQ(PlayerItemDB::Get(), mDb);
    EXPECT_EQ(PlayerItemDB::Get()->Get(1)->Name, "Red Star");
}

TEST_F(PlayerItemDBTest, MissingCatalogueIsLoggedAndLookedForAgain)
{
    // The remembered instance is dropped before its object is destroyed, so that the next Get has
    // to search the scene instead of answering with the old pointer.
    PlayerItemDB::ResetInstance();
    engine::SceneManager::DestroyImmediate(mDb->GetGameObject());
    LogCapture log;
    EXPECT_EQ(PlayerItemDB::Get(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find PlayerItemDB"));

    // The failed search above is not remembered: a catalogue created later is found by the next
    // Get without another reset.
    auto* again = mScenes.GetActiveScene().CreateGameObject("late")->AddComponent<PlayerItemDB>();
    EXPECT_EQ(PlayerItemDB::Get(), again);
}

TEST_F(PlayerItemDBTest, LookupIsByIdNotByPosition)
{
    // Sparse ids listed out of order: the token's id is far beyond the number of items, and no id matches its
    // position, so any lookup by position answers the wrong item or none.
    mDb->Items = {Item(PlayerItemDB::ITEMID_TEST_TOKEN, T::Token, "token"), Item(40, T::Helmet, "helmet"),
                  Item(2, T::Dress, "dress"), Item(PlayerItemDB::ITEMID_CREATIONPOINT, T::Creationpoints, "points")};
    // The lookup does not follow changes to the item list by itself, so it has to be rebuilt after
    // the list is replaced.
    mDb->InitLookup();
    const struct
    {
        std::int32_t id;
        const char* name; // null: no item
    } cases[] = {
        {PlayerItemDB::ITEMID_TEST_TOKEN, "token"},
        {40, "helmet"},
        {2, "dress"},
        {PlayerItemDB::ITEMID_CREATIONPOINT, "points"},
        {0, nullptr},
        {1, nullptr},
        {3, nullptr},
        {82, nullptr},
        {-1, nullptr},
    };
    // Ids 0, 1 and 3 are valid positions in the four-item list but belong to no item, so they
    // expose a lookup by position. Id 82 and the negative id check that a gap and an id below the
    // range answer null.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const PlayerItem* item = mDb->Get(c.id);
        if (c.name == nullptr)
        {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Id, c.id);
        EXPECT_EQ(item->Name, c.name);
    }
    // What stands on the lookup follows it: defaults, icons and the item's asset.
    EXPECT_EQ(mDb->GetItemOrDefault(40, T::Helmet)->Name, "helmet");
    // Id 2 exists but is a dress, so the first helmet in the list answers instead.
    EXPECT_EQ(mDb->GetItemOrDefault(2, T::Helmet)->Name, "helmet");
    EXPECT_EQ(mDb->GetSpriteInstance(PlayerItemDB::ITEMID_TEST_TOKEN), nullptr);
    EXPECT_NE(mDb->GetSpriteInstance(40), nullptr);
    // The loader counts icons by file name, which is the type and the item name joined by an
    // underscore.
    EXPECT_EQ(mLoader.Refs("Helmet_helmet"), 1);
    mDb->ReleaseSpriteInstance(40);
    EXPECT_EQ(mLoader.Refs("Helmet_helmet"), 0);

    // A repeated id is an authoring error: logged, the first item kept, the id left out of it missing.
    mDb->Items = {Item(0, T::Dress, "first"), Item(0, T::Helmet, "second")};
    LogCapture log;
    mDb->InitLookup();
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "PlayerItemDB: item id 0 is used twice"));
    // The second item with id 0 is a helmet at position 1. It is reachable neither by its id nor
    // by its position.
    EXPECT_EQ(mDb->Get(0)->Name, "first");
    EXPECT_EQ(mDb->Get(1), nullptr);
}

TEST_F(PlayerItemDBTest, ItemOrDefaultFallsBackToTheFirstOfTheType)
{
    // The type decides as well as the id: a known item of the wrong type is replaced just as an
    // unknown id is.
    EXPECT_EQ(mDb->GetItemOrDefault(5, T::Helmet)->Id, 1); // item 5 is a dress
    EXPECT_EQ(mDb->GetItemOrDefault(8, T::Helmet)->Id, 8);
    EXPECT_EQ(mDb->GetItemOrDefault(-1, T::Goggles)->Id, 6);
    EXPECT_EQ(mDb->GetItemOrDefault(99, T::Sticks)->Id, 7);
    // No item of the type at all: whatever Get answered.
    EXPECT_EQ(mDb->GetItemOrDefault(2, T::Creationpoints)->Id, 2);
    EXPECT_EQ(mDb->GetItemOrDefault(99, T::Creationpoints), nullptr);

    const auto helmets = mDb->GetItemsOfType(T::Helmet);
    ASSERT_EQ(helmets.size(), 2u);
    EXPECT_EQ(helmets[0]->Id, 1);
    EXPECT_EQ(helmets[1]->Id, 8);
}

TEST_F(PlayerItemDBTest, IconNamesAndOutfitTypes)
{
    PlayerItem item = Item(3, T::Ski, "  Blue  Line ");
    // Outer spaces are trimmed, then each inner space becomes one underscore, so the double space
    // in the middle gives two.
    EXPECT_EQ(item.IconFilename(), "Ski_Blue__Line");
    EXPECT_EQ(mDb->Get(1)->IconFilename(), "Helmet_Red_Star");
    for (T type : {T::Dress, T::Helmet, T::Boots, T::Ski, T::Gloves, T::Goggles, T::Sticks})
    {
        EXPECT_TRUE(PlayerItem::IsOutfitItemType(type));
    }
    for (T type : {T::Startpoints, T::Creationpoints, T::Token})
    {
        EXPECT_FALSE(PlayerItem::IsOutfitItemType(type));
    }
}

TEST_F(PlayerItemDBTest, SpritesAreCountedAndTokensHaveNone)
{
    EXPECT_NE(mDb->GetSpriteInstance(1), nullptr);
    EXPECT_EQ(mLoader.Refs("Helmet_Red_Star"), 1);
    mDb->ReleaseSpriteInstance(1);
    EXPECT_EQ(mLoader.Refs("Helmet_Red_Star"), 0);

    EXPECT_EQ(mDb->GetSpriteInstance(9), nullptr);
    EXPECT_EQ(mDb->GetSpriteInstance(99), nullptr);
    // Releasing an icon that was never handed out must not reach the loader. The totals below stay
    // at one load and one release, both from item 1.
    mDb->ReleaseSpriteInstance(9);
    mDb->ReleaseSpriteInstance(99);
    EXPECT_EQ(mLoader.resourceLoads, 1);
    EXPECT_EQ(mLoader.resourceReleases, 1);
}

TEST_F(PlayerItemDBTest, LoadItemAssetFromResourcesAndBundles)
{
    for (bool suspend : {false, true})
    {
        SCOPED_TRACE(suspend ? "loads take a frame" : "loads answer at once");
        // The same steps run with loads that finish at once and loads that finish a frame later,
        // since the result and the reference counts must not depend on the timing.
        mLoader.suspendLoads = suspend;
        auto builtIn = RunForValue(mDb->LoadItemAsset<engine::Material>(1));
        ASSERT_TRUE(builtIn.has_value());
        EXPECT_EQ(*builtIn, mLoader.MaterialFor("asset1"));
        EXPECT_EQ(mLoader.Refs("asset1"), 1);

        auto fromBundle = RunForValue(mDb->LoadItemAsset<engine::Material>(3));
        ASSERT_TRUE(fromBundle.has_value());
        EXPECT_EQ(*fromBundle, mLoader.MaterialFor("skis/asset3"));
        // For an asset in a bundle the reference is held on the bundle, not on the asset inside
        // it.
        EXPECT_EQ(mLoader.Refs("skis"), 1);

        mDb->ReleaseItemAsset(1);
        mDb->ReleaseItemAsset(3);
        mDb->ReleaseItemAsset(99); // unknown: nothing
        EXPECT_TRUE(mLoader.AllReleased());
    }
}

TEST_F(PlayerItemDBTest, FailedLoadsAnswerNoneAndKeepNoReference)
{
    LogCapture log;
    // A failed load still runs to its end and delivers a null material, so callers have to check
    // the pointer and not just that the load finished.
    EXPECT_EQ(RunForValue(mDb->LoadItemAsset<engine::Material>(99)).value(), nullptr);

    mLoader.missingResources.insert("asset1");
    EXPECT_EQ(RunForValue(mDb->LoadItemAsset<engine::Material>(1)).value(), nullptr);

    mLoader.failingBundles.insert("skis");
    EXPECT_EQ(RunForValue(mDb->LoadItemAsset<engine::Material>(3)).value(), nullptr);

    // The bundle loads but the asset is not in it: the bundle reference is given back.
    mLoader.missingBundleAssets.insert("asset10");
    EXPECT_EQ(RunForValue(mDb->LoadItemAsset<engine::Material>(10)).value(), nullptr);
    // The two requests are the failing one for item 3 and the one for item 10, whose bundle loads
    // without the asset.
    EXPECT_EQ(mLoader.bundleLoads, 2);
    EXPECT_TRUE(mLoader.AllReleased());
}

} // namespace
} // namespace korveld
