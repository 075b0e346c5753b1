/*
 * Checks the loaded form of an outfit, which turns the chosen item ids into materials and holds
 * one reference for each part that loaded. Settings are first resolved to real item ids, with the
 * catalogue's defaults standing in for unusable ones, and the materials are then loaded from those
 * ids. Loading again, changing, releasing and destroying all have to leave the loader's counts
 * balanced. Comparison works on the resolved ids, so it needs no loaded materials.
 */
#include "game/model/PlayerOutfitInstance.h"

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

class PlayerOutfitInstanceTest : public testing::CatalogueFixture
{
protected:
    // Only three parts are set. Boots, skis, gloves and sticks keep the unset id 0, which belongs
    // to a dress, so they resolve to the first item of their own type.
    static TrackPlayerSettings Outfit(int dress, int helmet, int goggles)
    {
        TrackPlayerSettings settings;
        settings.PlayerOutfit.SetPart(T::Dress, dress);
        settings.PlayerOutfit.SetPart(T::Helmet, helmet);
        settings.PlayerOutfit.SetPart(T::Goggles, goggles);
        settings.PlayerOutfit.StartNumber = 12;
        settings.PlayerOutfit.CountryCode = "CH";
        settings.PlayerOutfit.SecondaryColor = engine::Color(0.1f, 0.2f, 0.3f, 0.4f);
        return settings;
    }
};

TEST_F(PlayerOutfitInstanceTest, LoadResolvesPartsAndTakesOneReferenceEach)
{
    PlayerOutfitInstance instance;
    // Before any settings arrive, ids and start number are -1 and the colour is fully transparent
    // black.
    EXPECT_EQ(instance.ItemId(T::Dress), -1);
    EXPECT_EQ(instance.StartNumber(), -1);
    EXPECT_EQ(instance.Color(), engine::Color(0.0f, 0.0f, 0.0f, 0.0f));

    // Helmet 5 is a dress: the first helmet (1) stands in. Unset parts resolve to the first of their type.
    ASSERT_TRUE(RunToEnd(instance.Load(Outfit(5, 5, 10), "Anna")));
    EXPECT_TRUE(instance.IsLoaded());
    EXPECT_EQ(instance.ItemId(T::Dress), 5);
    EXPECT_EQ(instance.ItemId(T::Helmet), 1);
    EXPECT_EQ(instance.ItemId(T::Goggles), 10);
    EXPECT_EQ(instance.ItemId(T::Ski), 3);
    EXPECT_EQ(instance.Dress(), mLoader.MaterialFor("asset5"));
    EXPECT_EQ(instance.Goggles(), mLoader.MaterialFor("goggles/asset10"));
    EXPECT_EQ(instance.StartNumber(), 12);
    EXPECT_EQ(instance.CountryCode(), "CH");
    EXPECT_EQ(instance.PlayerName(), "Anna");
    // The instance's colour is the outfit's secondary colour, and its alpha of 0.4 is kept.
    EXPECT_EQ(instance.Color(), engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
    // One load for each of the seven parts, counted over both sources because some assets are
    // built in and others come from bundles.
    EXPECT_EQ(mLoader.resourceLoads + mLoader.bundleAssetLoads, 7);
    for (const std::string& type : mLoader.loadedTypes)
    {
        EXPECT_EQ(type, "Material");
    }

    instance.Release();
    EXPECT_FALSE(instance.IsLoaded());
    EXPECT_EQ(instance.Dress(), nullptr);
    EXPECT_EQ(instance.ItemId(T::Dress), 5); // ids stay for a reload
    EXPECT_TRUE(mLoader.AllReleased());
    // The total is taken after the first release, so the second one must add nothing to it.
    const int releases = mLoader.resourceReleases + mLoader.bundleReleases;
    instance.Release(); // twice: nothing more
    EXPECT_EQ(mLoader.resourceReleases + mLoader.bundleReleases, releases);

    // Loading without arguments uses the item ids that the release left in place.
    ASSERT_TRUE(RunToEnd(instance.Load()));
    EXPECT_EQ(instance.Dress(), mLoader.MaterialFor("asset5"));
}

TEST_F(PlayerOutfitInstanceTest, SecondLoadGivesBackTheFirstSet)
{
    PlayerOutfitInstance instance;
    ASSERT_TRUE(RunToEnd(instance.Load(Outfit(0, 1, 6), "A")));
    LogCapture log;
    ASSERT_TRUE(RunToEnd(instance.Load(Outfit(5, 8, 10), "B")));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "loading outfit instance, but materials are already loaded."));
    // The first set is given back during the second load. Without that, its references would be
    // lost once the new materials took their place.
    EXPECT_EQ(mLoader.Refs("asset0"), 0);
    EXPECT_EQ(mLoader.Refs("asset5"), 1);
    EXPECT_EQ(mLoader.Refs("asset8"), 1);
    instance.Release();
    EXPECT_TRUE(mLoader.AllReleased());
}

TEST_F(PlayerOutfitInstanceTest, ChangeToSwapsOnlyChangedParts)
{
    PlayerOutfitInstance instance;
    ASSERT_TRUE(RunToEnd(instance.Load(Outfit(0, 1, 6), "A")));
    engine::Material* gloves = instance.Gloves();
    const int loadsBefore = mLoader.resourceLoads + mLoader.bundleAssetLoads;
    const int releasesBefore = mLoader.resourceReleases + mLoader.bundleReleases;

    // Loads now take a frame, so the swap is also checked when it cannot finish in one step.
    mLoader.suspendLoads = true;
    ASSERT_TRUE(RunToEnd(instance.ChangeTo(Outfit(0, 1, 10), "A")));
    // Only the goggles differ, 6 against 10, which costs one load and one release. The other six
    // parts keep their material and their reference.
    EXPECT_EQ(mLoader.resourceLoads + mLoader.bundleAssetLoads, loadsBefore + 1);
    EXPECT_EQ(mLoader.resourceReleases + mLoader.bundleReleases, releasesBefore + 1);
    EXPECT_EQ(mLoader.Refs("asset6"), 0);
    EXPECT_EQ(instance.ItemId(T::Goggles), 10);
    EXPECT_EQ(instance.Goggles(), mLoader.MaterialFor("goggles/asset10"));
    EXPECT_EQ(instance.Gloves(), gloves);

    LogCapture log;
    ASSERT_TRUE(RunToEnd(instance.ChangeTo(Outfit(5, 1, 10), "A")));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "dress item changed from 0 to 5"));
    instance.Release();
    EXPECT_TRUE(mLoader.AllReleased());
}

TEST_F(PlayerOutfitInstanceTest, ChangeToOnAFreshInstanceLoadsEverything)
{
    PlayerOutfitInstance instance;
    // A fresh instance has no part loaded, so all seven are loaded and there is nothing to
    // release.
    ASSERT_TRUE(RunToEnd(instance.ChangeTo(Outfit(0, 1, 6), "A")));
    EXPECT_TRUE(instance.IsLoaded());
    EXPECT_EQ(mLoader.resourceLoads + mLoader.bundleAssetLoads, 7);
    EXPECT_EQ(mLoader.resourceReleases + mLoader.bundleReleases, 0);
    instance.Release();
    EXPECT_TRUE(mLoader.AllReleased());
}

TEST_F(PlayerOutfitInstanceTest, PartsThatFailToLoadAreNeverReleased)
{
    mLoader.missingResources.insert("asset1");
    mLoader.failingBundles.insert("skis");
    {
        // The inner scope makes the destructor run before the loader's counts are checked.
        PlayerOutfitInstance instance;
        ASSERT_TRUE(RunToEnd(instance.Load(Outfit(0, 1, 6), "A")));
        EXPECT_EQ(instance.Helmet(), nullptr);
        EXPECT_EQ(instance.Ski(), nullptr);
        EXPECT_NE(instance.Dress(), nullptr);
        // Destroying a loaded instance releases it.
    }
    EXPECT_TRUE(mLoader.AllReleased());
    // The skis never got a reference, so releasing them anyway would upset the count of their
    // bundle.
    EXPECT_EQ(mLoader.Refs("skis"), 0);
}

TEST_F(PlayerOutfitInstanceTest, EqualsIgnoresTheColour)
{
    PlayerOutfitInstance instance;
    TrackPlayerSettings settings = Outfit(0, 1, 6);
    // This resolves and stores the settings without loading, which is enough for the comparisons
    // below.
    instance.SetSettings(settings, "Anna");
    EXPECT_FALSE(instance.IsLoaded());
    EXPECT_EQ(mLoader.resourceLoads, 0);

    TrackPlayerSettings recoloured = settings;
    recoloured.PlayerOutfit.SecondaryColor = engine::Color::Green();
    recoloured.PlayerOutfit.PrimaryColor = engine::Color::Black();
    EXPECT_TRUE(instance.Equals(recoloured, "Anna"));
    // An unknown id resolves to the same default item, so it shows the same outfit.
    TrackPlayerSettings unknownDress = settings;
    unknownDress.PlayerOutfit.SetPart(T::Dress, 77);
    // Dress 77 is not in the catalogue and resolves to the first dress, 0, the same one the
    // instance holds.
    EXPECT_TRUE(instance.Equals(unknownDress, "Anna"));

    EXPECT_FALSE(instance.Equals(settings, "Bob"));
    TrackPlayerSettings other = settings;
    other.PlayerOutfit.StartNumber = 13;
    EXPECT_FALSE(instance.Equals(other, "Anna"));
    // Starting again from the original settings keeps each comparison down to a single changed
    // field.
    other = settings;
    other.PlayerOutfit.Sex = PlayerOutfitDefinition::ESex::Female;
    EXPECT_FALSE(instance.Equals(other, "Anna"));
    other = settings;
    other.PlayerOutfit.SetPart(T::Helmet, 8);
    EXPECT_FALSE(instance.Equals(other, "Anna"));
}

} // namespace
} // namespace korveld
