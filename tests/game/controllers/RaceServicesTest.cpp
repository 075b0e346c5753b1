// Dressing the racers: the live racer in the player's equipped outfit, a ghost in the outfit its run was recorded
// with, and unknown items giving the default item of their part.

#include "game/controllers/RaceServices.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/model/ReplayData.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/input/InputStream.h"
#include "tests/support/FakeResourceLoader.h"
#include "tests/support/race/FakeRaceWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::LogCapture;
using engine::LogLevel;
using ESex = PlayerOutfitDefinition::ESex;
using T = EPlayerItemType;

/// Colours as a replay carries them: whole steps of 1/255.
Color Colour(int r, int g, int b)
{
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
}

struct Part
{
    T Type;
    std::int32_t ItemId;
};

TrackPlayerSettings Outfit(const std::vector<Part>& parts, ESex sex, std::int32_t startNumber, const char* country,
                           const Color& colour)
{
    TrackPlayerSettings settings;
    for (const Part& part : parts)
    {
        settings.PlayerOutfit.SetPart(part.Type, part.ItemId);
    }
    settings.PlayerOutfit.Sex = sex;
    settings.PlayerOutfit.StartNumber = startNumber;
    settings.PlayerOutfit.CountryCode = country;
    settings.PlayerOutfit.SecondaryColor = colour;
    return settings;
}

/// A driver of scripted skiers whose services are the game's own, over an item catalogue whose assets a counting
/// resource service hands out.
///
/// Catalogue: 0 Dress (default), 1 Helmet (default), 2 Boots, 3 Ski (bundle "skis"), 4 Gloves, 5 Dress "Gold",
/// 6 Goggles (default), 7 Sticks, 8 Helmet "Black", 9 Token, 10 Goggles "Mirror" (bundle "goggles").
class RaceServicesTest : public ::testing::Test
{
protected:
    RaceServicesTest()
    {
        PlayerItemDB::ResetInstance();
        engine::Scene& scene = mWorld.Host().GetScenes().CreateScene("catalogue");
        mCatalogue = scene.CreateGameObject("items");
        auto* db = mCatalogue->AddComponent<PlayerItemDB>();
        const std::vector<std::pair<T, const char*>> items = {
            {T::Dress, ""},   {T::Helmet, ""}, {T::Boots, ""},   {T::Ski, "skis"},    {T::Gloves, ""},
            {T::Dress, ""},   {T::Goggles, ""}, {T::Sticks, ""}, {T::Helmet, ""},     {T::Token, ""},
            {T::Goggles, "goggles"},
        };
        for (std::size_t id = 0; id < items.size(); ++id)
        {
            PlayerItem item;
            item.Id = static_cast<std::int32_t>(id);
            item.OutfitPart = items[id].first;
            item.BundleName = items[id].second;
            item.AssetName = "asset" + std::to_string(id);
            item.AssetPath = "items/asset" + std::to_string(id);
            db->Items.push_back(item);
        }
        mState.PlayerState.PlayerId = "me";
        mState.PlayerState.Name = "Me";
        mPlayers.Init(nullptr, &mState);
        mWorld.Gameplay->SetServices(&mServices);
    }

    ~RaceServicesTest() override
    {
        mWorld.Gameplay->RemoveAllPlayers();
        PlayerItemDB::ResetInstance();
    }

    /// Equips what the player owns, as the player screen does.
    void Equip(T part, std::int32_t itemId)
    {
        mState.PlayerState.Inventory.AddItem(itemId, 1);
        mPlayers.SetEquippedItemType(part, itemId);
    }

    /// Sets up the live racer and ghosts recorded in these outfits (ids "g0", "g1", ... named "ghost g0", ...).
    void SetUpRace(const std::vector<TrackPlayerSettings>& ghosts)
    {
        mWorld.Gameplay->RemoveAllPlayers();
        mWorld.Gameplay->AddLivePlayer("me", "Me", std::make_shared<TrackPlayerSettings>(mState.PlayerState.Settings));
        std::vector<ReplayData> replays;
        for (std::size_t i = 0; i < ghosts.size(); ++i)
        {
            InputStream recorded;
            *recorded.GetPlayerSettings() = ghosts[i];
            recorded.SetPhysicsVersion(5);
            recorded.SetFinishFrame(1000);
            replays.push_back(test::MakeReplay(recorded.GetEncodedData(), "g" + std::to_string(i), 20000));
        }
        mWorld.Gameplay->SetReplays(replays);
        const engine::Result<void> setUp = mWorld.Setup();
        ASSERT_TRUE(setUp) << setUp.Error();
    }

    /// What racer `index` (0 the live one) was dressed in.
    const test::ScriptedAppearance& Look(std::size_t index)
    {
        return *mWorld.Gameplay->GetPlayers().at(index)->Physics()->GetComponent<test::ScriptedAppearance>();
    }

    int Loads() const { return mLoader.resourceLoads + mLoader.bundleAssetLoads; }

    test::RaceWorld<GameplayDownhill> mWorld;
    engine::GameObject* mCatalogue = nullptr;
    testing::FakeResourceLoader mLoader;
    StateService mState;
    RaceServices mServices{&mState};
    PlayerControllerNakamaV1 mPlayers;
};

TEST_F(RaceServicesTest, TheLiveRacerWearsTheEquippedOutfitAndFollowsAChange)
{
    Equip(T::Dress, 5);
    Equip(T::Helmet, 8);
    Equip(T::Goggles, 10);
    PlayerOutfitDefinition& equipped = mState.PlayerState.Settings.PlayerOutfit;
    equipped.SecondaryColor = Colour(20, 40, 200);
    equipped.StartNumber = 7;
    equipped.CountryCode = "CH";
    equipped.Sex = ESex::Female;

    SetUpRace({});
    const PlayerOutfitInstance& own = mState.PlayerState.OutfitInstance;
    EXPECT_EQ(Look(0).OutfitCalls, 1);
    EXPECT_EQ(Look(0).Outfit, &own);
    EXPECT_TRUE(Look(0).OutfitWasLoaded);
    EXPECT_EQ(own.Dress(), mLoader.MaterialFor("asset5"));
    EXPECT_EQ(own.Helmet(), mLoader.MaterialFor("asset8"));
    EXPECT_EQ(own.Goggles(), mLoader.MaterialFor("goggles/asset10"));
    EXPECT_EQ(own.ItemId(T::Ski), 3) << "a part not equipped wears the default";
    EXPECT_EQ(own.Color(), Colour(20, 40, 200));
    EXPECT_EQ(own.StartNumber(), 7);
    EXPECT_EQ(own.CountryCode(), "CH");
    EXPECT_EQ(own.PlayerName(), "Me");
    EXPECT_EQ(own.Sex(), ESex::Female);
    EXPECT_EQ(Loads(), 7);

    // Another dress and colour equipped between two races: only the dress is swapped, the colour follows.
    Equip(T::Dress, 0);
    equipped.SecondaryColor = Colour(255, 255, 0);
    SetUpRace({});
    EXPECT_EQ(Look(0).Outfit, &own);
    EXPECT_EQ(own.Dress(), mLoader.MaterialFor("asset0"));
    EXPECT_EQ(own.Color(), Colour(255, 255, 0));
    EXPECT_EQ(Loads(), 8);
    EXPECT_EQ(mLoader.Refs("asset5"), 0);
    EXPECT_EQ(mLoader.Refs("asset0"), 1);
}

TEST_F(RaceServicesTest, GhostsWearTheOutfitsTheirRunsWereRecordedWith)
{
    Equip(T::Dress, 5);
    mState.PlayerState.Settings.PlayerOutfit.SecondaryColor = Colour(10, 20, 30);
    const TrackPlayerSettings other =
        Outfit({{T::Dress, 0}, {T::Helmet, 8}, {T::Goggles, 10}}, ESex::Female, 42, "NO", Colour(200, 0, 0));

    SetUpRace({other});
    const PlayerOutfitInstance& cached = mState.GameStateData->CachedGhostOutfit;
    const test::ScriptedAppearance& ghost = Look(1);
    EXPECT_EQ(ghost.Outfit, &cached);
    EXPECT_TRUE(ghost.OutfitWasLoaded);
    EXPECT_EQ(cached.Dress(), mLoader.MaterialFor("asset0"));
    EXPECT_EQ(cached.Helmet(), mLoader.MaterialFor("asset8"));
    EXPECT_EQ(cached.Goggles(), mLoader.MaterialFor("goggles/asset10"));
    EXPECT_EQ(cached.Sex(), ESex::Female);
    EXPECT_EQ(cached.StartNumber(), 42);
    EXPECT_EQ(cached.CountryCode(), "NO");
    EXPECT_EQ(cached.PlayerName(), "ghost g0");
    EXPECT_EQ(cached.Color(), Colour(200, 0, 0));

    // The same items in another colour: nothing is loaded again, but the colour is the recorded one.
    TrackPlayerSettings recoloured = other;
    recoloured.PlayerOutfit.SecondaryColor = Colour(0, 0, 255);
    const int loads = Loads();
    SetUpRace({recoloured});
    EXPECT_EQ(Look(1).Outfit, &cached);
    EXPECT_EQ(Loads(), loads);
    EXPECT_EQ(cached.Color(), Colour(0, 0, 255));

    // A run of the player's own look wears the player's outfit; the same items in another colour do not.
    TrackPlayerSettings own = mState.PlayerState.Settings;
    TrackPlayerSettings ownRecoloured = own;
    ownRecoloured.PlayerOutfit.SecondaryColor = Colour(1, 2, 3);
    mWorld.Gameplay->RemoveAllPlayers();
    mWorld.Gameplay->AddLivePlayer("me", "Me", std::make_shared<TrackPlayerSettings>(own));
    ASSERT_TRUE(mWorld.Setup());
    InputStream recorded;
    *recorded.GetPlayerSettings() = own;
    recorded.SetPhysicsVersion(5);
    ReplayData mine = test::MakeReplay(recorded.GetEncodedData(), "mine", 20000);
    mine.PlayerName = "Me";
    *recorded.GetPlayerSettings() = ownRecoloured;
    ReplayData mineRecoloured = test::MakeReplay(recorded.GetEncodedData(), "mine2", 20000);
    mineRecoloured.PlayerName = "Me";
    mWorld.Gameplay->SetReplays({mine, mineRecoloured});
    ASSERT_TRUE(mWorld.Setup());
    EXPECT_EQ(Look(1).Outfit, &mState.PlayerState.OutfitInstance);
    EXPECT_EQ(Look(2).Outfit, &cached);
    EXPECT_EQ(cached.Color(), Colour(1, 2, 3));

    // Every reference is given back once the outfits are released.
    mWorld.Gameplay->RemoveAllPlayers();
    mState.GameStateData->CachedGhostOutfit.Release();
    mState.PlayerState.OutfitInstance.Release();
    EXPECT_TRUE(mLoader.AllReleased());
}

TEST_F(RaceServicesTest, UnknownItemsGiveTheDefaultWithOneWarningPerRacer)
{
    // Item 99 does not exist, 5 is a dress and no helmet, 9 a token; the goggles (0) and the sticks (-1) are left
    // without a value.
    mState.PlayerState.Settings.PlayerOutfit.SetPart(T::Ski, 99);
    const TrackPlayerSettings ghost = Outfit({{T::Dress, 99},
                                              {T::Helmet, 5},
                                              {T::Boots, 2},
                                              {T::Ski, 3},
                                              {T::Gloves, 9},
                                              {T::Goggles, 0},
                                              {T::Sticks, -1}},
                                             ESex::Male, 3, "AT", Colour(0, 0, 0));
    LogCapture log;
    SetUpRace({ghost});
    EXPECT_TRUE(log.HasLine(LogLevel::Warning,
                            "the player's outfit names unknown items (Ski 99), the default items are worn"));
    EXPECT_TRUE(log.HasLine(LogLevel::Warning,
                            "a ghost's outfit names unknown items (Dress 99, Helmet 5, Gloves 9), the default items "
                            "are worn"));

    EXPECT_EQ(mState.PlayerState.OutfitInstance.ItemId(T::Ski), 3);
    const PlayerOutfitInstance& cached = mState.GameStateData->CachedGhostOutfit;
    EXPECT_EQ(Look(1).Outfit, &cached);
    EXPECT_EQ(cached.ItemId(T::Dress), 0);
    EXPECT_EQ(cached.ItemId(T::Helmet), 1);
    EXPECT_EQ(cached.ItemId(T::Gloves), 4);
    EXPECT_EQ(cached.ItemId(T::Goggles), 6);
    EXPECT_EQ(cached.ItemId(T::Sticks), 7);
    EXPECT_EQ(cached.Dress(), mLoader.MaterialFor("asset0"));
    EXPECT_EQ(cached.Helmet(), mLoader.MaterialFor("asset1"));
}

TEST_F(RaceServicesTest, WithoutACatalogueTheTemplatesLookIsKept)
{
    engine::SceneManager::DestroyImmediate(mCatalogue);
    PlayerItemDB::ResetInstance();
    LogCapture log;
    SetUpRace({Outfit({{T::Dress, 5}}, ESex::Male, 1, "AT", Colour(0, 0, 0))});
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "no item catalogue: the skier keeps the template's outfit"));
    EXPECT_EQ(Look(0).OutfitCalls, 0);
    EXPECT_EQ(Look(1).OutfitCalls, 0);
    EXPECT_EQ(Loads(), 0);
}

} // namespace
} // namespace korveld
