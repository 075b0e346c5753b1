// The player-screen controller: the icon cache with exact reference counts, the outfit on the menu skier, code
// redemption and the closing of the screen under the shared loading flag.
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"

#include "engine/core/Log.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/backend/ControllerRig.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using T = EPlayerItemType;

// Exercises the player screen's controller: its icon cache, dressing the menu skier, closing the
// screen and redeeming codes. The fixture gives the player a worn outfit plus spare items, and the
// tests compare the controller's cache with the reference counts the rig's resources keep. Every
// icon load must be matched by one release, so the icon tests end by checking that nothing is
// still held. Visual updates and closing are tasks that run over frames, and closing also depends
// on the loading flag in the shared game state.
class PlayerScreenControllerTest : public ::testing::Test
{
protected:
    PlayerScreenControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mRig.Add(std::make_unique<PlayerControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        mScreen = mRig.Add(std::make_unique<PlayerScreenControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        PlayerData& player = mRig.State().PlayerState;
        player.Name = "anna";
        // The seven worn items plus 8, a second helmet, and 23. Item 8 is owned but not worn,
        // which the release test relies on.
        for (std::int32_t id : {0, 1, 8, 2, 3, 4, 6, 7, 23})
        {
            player.Inventory.AddItem(id, 1);
        }
        PlayerOutfitDefinition& outfit = player.Settings.PlayerOutfit;
        const std::pair<T, std::int32_t> parts[] = {{T::Dress, 0}, {T::Helmet, 1}, {T::Boots, 2}, {T::Ski, 3},
                                                    {T::Gloves, 4}, {T::Goggles, 6}, {T::Sticks, 7}};
        for (const auto& [part, id] : parts)
        {
            outfit.SetPart(part, id);
        }
    }

    // Looks references up by icon file name. The item must exist in the catalogue, because the
    // result of Get is dereferenced.
    int Refs(std::int32_t itemId) { return mRig.Resources.Refs(mRig.Items->Get(itemId)->IconFilename()); }

    ControllerRig mRig;
    PlayerScreenControllerNakamaV1* mScreen = nullptr;
};

TEST_F(PlayerScreenControllerTest, EachCachedIconHoldsExactlyOneReference)
{
    engine::Sprite* helmet = mScreen->GetIconForItem(8);
    ASSERT_NE(helmet, nullptr);
    // The second request returns the same sprite from the cache and takes no further reference.
    EXPECT_EQ(mScreen->GetIconForItem(8), helmet);
    EXPECT_EQ(Refs(8), 1);

    // The two loads overlap: item 1 is both worn and a helmet, and item 8 is cached already. Each
    // icon must still end up with one reference.
    mScreen->LoadPlayerItemIcons();
    mScreen->LoadCategoryItemIcons(T::Helmet);
    for (std::int32_t id : {0, 1, 2, 3, 4, 6, 7, 8})
    {
        EXPECT_EQ(Refs(id), 1) << id;
    }
    // Keeping the worn items' icons releases only the others (here the black helmet).
    mScreen->ReleaseIcons(true);
    EXPECT_EQ(Refs(8), 0);
    EXPECT_EQ(Refs(1), 1);
    // Eight icons were cached; without the black helmet the seven worn ones remain.
    EXPECT_EQ(mScreen->LoadedIcons().size(), 7u);
    // With false the worn items' icons are released too.
    mScreen->ReleaseIcons(false);
    EXPECT_TRUE(mScreen->LoadedIcons().empty());
    EXPECT_TRUE(mRig.Resources.AllReleased());
    // Released icons load again on request.
    EXPECT_NE(mScreen->GetIconForItem(8), nullptr);
    EXPECT_EQ(Refs(8), 1);
    mScreen->ReleaseIcons(false);
    EXPECT_TRUE(mRig.Resources.AllReleased());
}

TEST_F(PlayerScreenControllerTest, MissingItemsAndIconsAreLoggedAndNeverCounted)
{
    // Makes the lookup of this one icon fail while the item itself stays in the catalogue.
    mRig.Resources.missingResources.insert(mRig.Items->Get(1)->IconFilename());
    LogCapture log;
    EXPECT_EQ(mScreen->GetIconForItem(1), nullptr);
    EXPECT_EQ(mScreen->GetIconForItem(1), nullptr);
    EXPECT_EQ(mRig.Resources.resourceLoads, 2) << "a missing icon is looked up again at every request";
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not load item icon file Helmet_Red_Star"));
    // Here the item is unknown, so the request fails before there is an icon name and logs a
    // different error.
    EXPECT_EQ(mScreen->GetIconForItem(500), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find item 500 in itemDB"));
    EXPECT_TRUE(mRig.Resources.AllReleased());
}

TEST_F(PlayerScreenControllerTest, VisualsLoadTheOutfitAndDressTheMenuSkier)
{
    // Without a skier in the menu the outfit is still loaded; there is just nobody to dress.
    mRig.Menu.HasSkier = false;
    ASSERT_TRUE(mRig.RunToEnd(mScreen->UpdatePlayerVisuals()));
    EXPECT_TRUE(mRig.State().PlayerState.OutfitInstance.IsLoaded());
    EXPECT_TRUE(mRig.Menu.Skier.Calls.empty());

    mRig.Menu.HasSkier = true;
    // Created after the first update, so the line found below belongs to the second one, in which
    // the helmet changes.
    LogCapture log;
    mRig.State().PlayerState.Settings.PlayerOutfit.SetPart(T::Helmet, 8);
    ASSERT_TRUE(mRig.RunToEnd(mScreen->UpdatePlayerVisuals()));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "changing outfit"));
    EXPECT_EQ(mRig.State().PlayerState.OutfitInstance.ItemId(T::Helmet), 8);
    EXPECT_EQ(mRig.Menu.Skier.Calls, std::vector<std::string>{"SetOutfit(loaded)"});
    mScreen->UpdatePlayerColors();
    // A colour update does not set the outfit again; it only adds its own call after the earlier
    // SetOutfit.
    EXPECT_EQ(mRig.Menu.Skier.Calls.back(), "UpdateColors");
}

TEST_F(PlayerScreenControllerTest, ClosingWaitsForTheLoadingFlagStoresTheOutfitAndReleasesTheIcons)
{
    mScreen->LoadPlayerItemIcons();
    std::shared_ptr<GameStateData> game = mRig.State().GameStateData;
    // Stands for another loading operation that is under way.
    game->IsLoading = true;
    bool done = false;
    // The lambda takes pointers as parameters instead of capturing. Parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the end of this
    // statement, before the task resumes.
    mRig.Backend.Host.GetScheduler().Start(
        [](PlayerScreenControllerNakamaV1* screen, bool* finished) -> engine::Task<void>
        {
            co_await screen->UnloadPlayerScene();
            *finished = true;
        }(mScreen, &done));
    for (int i = 0; i < 5; ++i)
    {
        mRig.Frame();
    }
    EXPECT_FALSE(done) << "another loading operation holds the flag";
    // Nothing may be stored while the flag is held; the whole closing waits, not just its last
    // step.
    EXPECT_TRUE(mRig.Server.OperationCalls("SetPlayerData").empty());
    game->IsLoading = false;
    ASSERT_TRUE(mRig.PumpUntil([&] { return done; }, 20));
    // Closing must leave the flag lowered, or the next operation that waits for it would never
    // start.
    EXPECT_FALSE(game->IsLoading);
    ASSERT_EQ(mRig.Server.OperationCalls("SetPlayerData", "outfit").size(), 1u);
    EXPECT_EQ(mRig.Server.Storage["outfit"], mRig.State().PlayerState.Settings.PlayerOutfit.ToJson());
    EXPECT_TRUE(mScreen->LoadedIcons().empty());
    EXPECT_TRUE(mRig.Resources.AllReleased());
}

TEST_F(PlayerScreenControllerTest, CodesGoToTheServerAsTheyAreAndTheOtherCodeOperationsAreRefused)
{
    // Quote and backslash are escaped for JSON: AB"C\1 is sent as AB\"C\\1.
    EXPECT_EQ(PlayerScreenControllerNakamaV1::RedeemPayload(R"(AB"C\1)"), R"({ "code": "AB\"C\\1"})");
    // The two scripted replies are used in order: the first redemption succeeds and the second,
    // with the same code, is refused.
    mRig.Server.Reply("code_redeem", true, R"({"result":"1","itemid":"5","itemcount":"1"})");
    mRig.Server.Reply("code_redeem", false, "code already used");
    std::vector<std::pair<bool, std::string>> calls;
    const auto record = [&](bool ok, const std::string& text) { calls.emplace_back(ok, text); };
    mScreen->RedeemCode("SKI-2030", record);
    mScreen->RedeemCode("SKI-2030", record);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[1], std::make_pair(false, std::string("code already used")));
    EXPECT_EQ(mRig.Server.OperationCalls("CallRpc", "code_redeem")[0].Payload, R"({ "code": "SKI-2030"})");

    calls.clear();
    // Both refusals arrive inside the call, so no frame is needed before checking them.
    mScreen->GenerateCode(0, 1, 1, record);
    mScreen->UnlockItem(1, 1, record);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(false, std::string("operation not allowed")));
    EXPECT_EQ(calls[1], std::make_pair(false, std::string("operation not allowed")));
    int lists = 0;
    mScreen->GetCodeList([&](std::optional<std::vector<CodeItem>> codes, const std::string& text)
                         {
                             ++lists;
                             EXPECT_FALSE(codes.has_value());
                             EXPECT_EQ(text, "operation not allowed");
                         });
    // The code list is refused too, but its answer comes with the next frame.
    EXPECT_EQ(lists, 0);
    mRig.Frame();
    EXPECT_EQ(lists, 1);
}

} // namespace
} // namespace korveld
