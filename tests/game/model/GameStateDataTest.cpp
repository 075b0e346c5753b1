/*
 * Checks the plain state records: the values a new session starts from, what copies of a race
 * state share, the ad texture lookup, and the numbers behind the enumerations.
 */
#include "game/model/GameStateData.h"

#include "game/model/BackofficeRecords.h"
#include "game/model/NewsBlock.h"
#include "game/model/RaceTypeParams.h"
#include "game/model/RankingData.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(GameStateDataTest, NewSessionDefaults)
{
    const GameStateData state;
    // No area is marked by -1, so 0 is not the starting value.
    EXPECT_EQ(state.CurrentAreaId, -1);
    EXPECT_FALSE(state.CurrentAreaCoreLoaded || state.CurrentAreaEditorLoaded || state.CurrentAreaRacingLoaded);
    EXPECT_EQ(state.CurrentTrackFilter, TrackFilter::Rating);
    EXPECT_EQ(state.CurrentWeather, WeatherType::Sun);
    EXPECT_EQ(state.CurrentTrackRaceType, TrackRaceType::Downhill);
    EXPECT_EQ(state.SceneState, ESceneState::Menu2d);
    EXPECT_EQ(state.TrackList.Count(), 0);
    EXPECT_EQ(state.ChallengeList.Count(), 0);
    EXPECT_FALSE(state.CachedGhostOutfit.IsLoaded());
    EXPECT_TRUE(state.AdTextures.Items.empty());
    EXPECT_FALSE(state.IsLoading || state.IsChangingScenes || state.MenuSceneLoaded);
    EXPECT_EQ(state.RaceState.PlayerReplay, nullptr);
    EXPECT_EQ(state.RaceState.RacePlayType, ERacePlayType::Live);
    EXPECT_EQ(state.CoreSceneSetup.Get(), nullptr);
}

TEST(GameStateDataTest, RaceStateCopiesShareTheirRecords)
{
    RaceState a;
    a.TrackData = std::make_shared<TrackData>();
    a.RunNr = 2;
    // The copy has its own RunNr, but the course record is held by a shared pointer. The name
    // written through b therefore shows in a, whose run number stays 2; code that needs an
    // independent course record has to copy it itself.
    RaceState b = a;
    b.RunNr = 3;
    b.TrackData->TrackName = "shared";
    EXPECT_EQ(a.RunNr, 2);
    EXPECT_EQ(a.TrackData->TrackName, "shared");
}

TEST(GameStateDataTest, AdTextureLookupBySlot)
{
    AdTextureData textures;
    // Two textures for the same slot are both kept, and the lookup gives the one added first.
    textures.Items.emplace_back(3, "http://a", nullptr);
    textures.Items.emplace_back(3, "http://b", nullptr);
    EXPECT_EQ(textures.GetItem(3)->Name, "http://a");
    EXPECT_EQ(textures.GetItem(4), nullptr);
}

TEST(GameStateDataTest, StoredEnumerationNumbersAreFixed)
{
    // Inserting or reordering enumerators would shift these numbers and change the meaning of
    // values already stored, so new ones must leave the existing numbers alone.
    EXPECT_EQ(static_cast<int>(RankingStatus::Invalid), 3);
    EXPECT_EQ(static_cast<int>(TrackRaceType::Free), 3);
    EXPECT_EQ(static_cast<int>(EPlayerItemType::Goggles), 8);
    EXPECT_EQ(static_cast<int>(EPlayerItemType::Sticks), 9);
    EXPECT_EQ(static_cast<int>(ChallengeFlags::Tutorial), 6);
    EXPECT_EQ(static_cast<int>(RaceEndReason::ReplayCrashed), 6);
    EXPECT_EQ(static_cast<int>(CameraMode::Preview), 7);
    EXPECT_EQ(static_cast<int>(TrackFilter::Challenge), 6);
    EXPECT_EQ(static_cast<int>(EReplaySelection::Trainer), 5);
    EXPECT_STREQ(ToString(EPlayerItemType::Creationpoints), "Creationpoints");
    // A number outside the enumeration still gives a printable text, not null.
    EXPECT_STREQ(ToString(static_cast<EPlayerItemType>(42)), "Unknown");
}

} // namespace
} // namespace korveld
