// The player controller against a scripted backend: the inventory reply forms, the outfit repair against the
// inventory, the failures that must leave the player's data as it was, creation points and the refused
// back-office operations.
#include "game/backend/controllers/PlayerControllerNakamaV1.h"

#include "engine/core/Log.h"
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

using Answers = testing::ResultRecorder;

// Runs the player controller against a scripted server and follows the player's data from the
// replies into the state and back into storage. UpdatePlayerInventory reads the inventory, then
// the stored outfit, repairs the outfit against what is owned and stores it when needed. The
// helpers script those two sources, run the load to its end and count the outfit writes. The
// remaining tests cover saving, creation points, item queries and the operations that are refused.
// Loads and saves are tasks that have to be run through the rig before their effects can be
// checked.
class PlayerControllerTest : public ::testing::Test
{
protected:
    PlayerControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mPlayers = mRig.Add(std::make_unique<PlayerControllerNakamaV1>(&mRig.Backend.Host.GetScheduler()));
        // Any name other than "Guest" will do; for the guest, outfits are not stored and creation
        // points read as 0.
        Player().Name = "anna";
        Player().PlayerId = "3f2a6c1e-8b7d-4e9a-a1c2-5d6e7f809a1b";
    }

    PlayerData& Player() { return mRig.State().PlayerState; }
    PlayerOutfitDefinition& Outfit() { return Player().Settings.PlayerOutfit; }

    /// Loads with `inventory` as the "inventory_get" reply and `stored` as the stored outfit (none: nothing stored).
    Answers Load(const std::string& inventory, std::optional<std::string> stored)
    {
        mRig.Server.Reply("inventory_get", true, inventory);
        // Without a stored outfit the storage is left alone, not cleared, so text from an earlier
        // load in the same test stays there.
        if (stored)
        {
            mRig.Server.Storage["outfit"] = *stored;
        }
        Answers answers;
        // EXPECT is needed here: the fatal ASSERT forms return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory(answers.Callback())));
        return answers;
    }

    // Writes every part, with -1 for those not named, so the text does not depend on the defaults
    // of a new outfit. The map is taken by value because operator[] needs a mutable one.
    static std::string OutfitText(std::map<T, std::int32_t> parts)
    {
        PlayerOutfitDefinition outfit;
        for (T part : PlayerOutfitDefinition::OUTFIT_PARTS)
        {
            // The lookup comes after contains because operator[] would insert 0 for a missing
            // part, and 0 is a real item id, the starter dress.
            outfit.SetPart(part, parts.contains(part) ? parts[part] : -1);
        }
        return outfit.ToJson();
    }

    // Counts all outfit writes since the test began. Tests that load more than once note the count
    // first and compare against it.
    int Writes() const { return static_cast<int>(mRig.Server.OperationCalls("SetPlayerData", "outfit").size()); }

    ControllerRig mRig;
    PlayerControllerNakamaV1* mPlayers = nullptr;
};

/// Every part owned: the full starter set of the catalogue.
constexpr const char* FULL_SET = R"([{"itemid":"0"},{"itemid":"1"},{"itemid":"2"},{"itemid":"3"},{"itemid":"4"},)"
                                 R"({"itemid":"6"},{"itemid":"7"}])";

TEST_F(PlayerControllerTest, InventoryReplySumsRepeatsDefaultsCountsAndSkipsNegativeIds)
{
    // Item 23 appears twice and sums to 3 + 2 = 5, item 5 has no count and gets 1, and item -1 is
    // dropped along with its 9. The last element has no id, so three entries remain.
    const Answers answers = Load(R"([{"itemid":"23","count":"3"},{"itemid":"23","count":"2"},{"itemid":"5"},)"
                                 R"({"itemid":"-1","count":"9"},{"count":"4"}])",
                                 std::nullopt);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].first);
    const PlayerInventory& inventory = Player().Inventory;
    ASSERT_EQ(inventory.Entries.size(), 3u);
    EXPECT_EQ(inventory.GetEntry(23)->Count, 5);
    EXPECT_EQ(inventory.GetEntry(5)->Count, 1);
    // An element without "itemid" adds item 0.
    EXPECT_EQ(inventory.GetEntry(0)->Count, 4);
    EXPECT_EQ(mRig.Server.LastPayload("inventory_get"), "{}");
}

TEST_F(PlayerControllerTest, OutfitIsRepairedAgainstTheInventoryAndStoredOnlyWhenItChanged)
{
    // One row of the repair table: what the server holds, the outfit expected afterwards, how
    // often it is written and which error lines must appear. Further log lines do not fail a row.
    struct Case
    {
        const char* name;
        const char* inventory;
        std::optional<std::string> stored;
        std::map<T, std::int32_t> expected;
        int writes;
        std::vector<std::string> errors;
    };
    // One item for each part, the same seven ids as in FULL_SET, so this outfit needs no repair.
    const std::map<T, std::int32_t> starter = {{T::Dress, 0},  {T::Helmet, 1},  {T::Boots, 2}, {T::Ski, 3},
                                               {T::Gloves, 4}, {T::Goggles, 6}, {T::Sticks, 7}};
    // Item 8 is a helmet that FULL_SET lacks. The repair falls back to the helmet that is owned,
    // item 1, and writes the outfit once.
    std::map<T, std::int32_t> blackHelmet = starter;
    blackHelmet[T::Helmet] = 8;
    std::map<T, std::int32_t> mismatched = starter;
    mismatched[T::Helmet] = 5;
    const std::vector<Case> cases = {
        {"consistent outfit", FULL_SET, OutfitText(starter), starter, 0, {}},
        {"helmet not owned", FULL_SET, OutfitText(blackHelmet), starter, 1, {}},
        {"nothing stored", FULL_SET, std::nullopt, starter, 1, {}},
        // Item 5 is a dress: the helmet part keeps it, logged twice, and the outfit is stored.
        {"part of another type",
         FULL_SET,
         OutfitText(mismatched),
         mismatched,
         1,
         {"category of item 5/Dress does not match Helmet", "error, player has no item for category Helmet"}},
        // Nothing owned: every part stays and logs; the outfit is stored again unchanged.
        {"empty inventory", "[]", OutfitText(starter), starter, 1, {"error, player has no item for category Dress"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets its own rig, so recorded calls and storage cannot leak from one row into
        // the next and the write count is exact. The name uses the row's index, found by pointer
        // distance: "repair-0" to "repair-4". That works only while c is a reference into cases.
        ControllerRig rig(std::string("repair-") + std::to_string(&c - cases.data()));
        auto* players = rig.Add(std::make_unique<PlayerControllerNakamaV1>(&rig.Backend.Host.GetScheduler()));
        rig.State().PlayerState.Name = "anna";
        rig.Server.Reply("inventory_get", true, c.inventory);
        if (c.stored)
        {
            rig.Server.Storage["outfit"] = *c.stored;
        }
        // Has to exist before the load runs, or the lines written by the repair would be missed.
        LogCapture log;
        ASSERT_TRUE(rig.RunToEnd(players->UpdatePlayerInventory({})));
        const PlayerOutfitDefinition& outfit = rig.State().PlayerState.Settings.PlayerOutfit;
        for (T part : PlayerOutfitDefinition::OUTFIT_PARTS)
        {
            EXPECT_EQ(outfit.GetPart(part), c.expected.at(part)) << ToString(part);
        }
        EXPECT_EQ(static_cast<int>(rig.Server.OperationCalls("SetPlayerData", "outfit").size()), c.writes);
        if (c.writes > 0)
        {
            // What was written must be the repaired outfit, not the text that was read.
            EXPECT_EQ(rig.Server.Storage["outfit"], outfit.ToJson());
        }
        for (const std::string& error : c.errors)
        {
            EXPECT_TRUE(log.HasLine(LogLevel::Error, error)) << error;
        }
    }
}

TEST_F(PlayerControllerTest, FailedOrUnreadableLoadsLeaveThePlayersDataAsItWas)
{
    // A known state first.
    ASSERT_TRUE(Load(FULL_SET, std::nullopt).calls.at(0).first);
    // Copies taken after a good load. Each row starts again from them, and the comparisons below
    // use them.
    const std::vector<PlayerInventory::Entry> inventory = Player().Inventory.Entries;
    const std::string outfit = Outfit().ToJson();
    // The first load stored an outfit itself, so the rows check that this count does not rise
    // instead of expecting zero.
    const int writes = Writes();

    // One row of the failure table. The message also decides the expected success flag: only "ok"
    // goes with true.
    struct Case
    {
        const char* name;
        bool rpcOk;
        std::string reply;
        std::optional<std::string> readFailure;
        std::optional<std::string> stored;
        std::string message;
        // False only for the row in which the inventory reply was already taken over when the
        // storage read failed. The row with the damaged outfit can say true because its reply is
        // FULL_SET again, which gives the same number of entries.
        bool inventoryKept;
    };
    const std::vector<Case> cases = {
        {"error reply", false, "Internal server error", std::nullopt, std::nullopt, "Internal server error", true},
        {"object instead of a list", true, R"({"itemid":"1"})", std::nullopt, std::nullopt,
         "could not read the server's reply", true},
        {"truncated list", true, R"([{"itemid":"1"},{"item)", std::nullopt, std::nullopt,
         "could not read the server's reply", true},
        // The new inventory stays; the outfit is not touched.
        {"storage read fails", true, R"([{"itemid":"5"}])", std::string("Could not read server storage objects: x"),
         std::nullopt, "could not get player data", false},
        // Damaged stored text: read as nothing, written back as nothing.
        {"stored outfit damaged", true, FULL_SET, std::nullopt, std::string("{\"Dress\": "), "ok", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rig is shared by all rows, so inventory and outfit are put back by hand before each
        // one.
        Player().Inventory.Entries = inventory;
        (void)Outfit().FromJson(outfit);
        mRig.Server.Reply("inventory_get", c.rpcOk, c.reply);
        // Assigning an empty optional also clears the failure, so rows without one read storage
        // normally.
        mRig.Server.StorageReadFailure = c.readFailure;
        if (c.stored)
        {
            mRig.Server.Storage["outfit"] = *c.stored;
        }
        Answers answers;
        ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory(answers.Callback())));
        ASSERT_EQ(answers.calls.size(), 1u);
        EXPECT_EQ(answers.calls[0].second, c.message);
        EXPECT_EQ(answers.calls[0].first, c.message == "ok");
        if (c.inventoryKept)
        {
            ASSERT_EQ(Player().Inventory.Entries.size(), inventory.size());
        }
        else
        {
            // Item 5 is not part of FULL_SET; finding it shows that the new inventory was taken
            // over.
            EXPECT_TRUE(Player().Inventory.HasItem(5));
        }
        EXPECT_EQ(Outfit().ToJson(), outfit);
        EXPECT_EQ(Writes(), writes);
        mRig.Server.StorageReadFailure.reset();
    }
}

TEST_F(PlayerControllerTest, SavedOutfitReadsBackUnchangedAndTheGuestStoresNothing)
{
    ASSERT_TRUE(Load(FULL_SET, std::nullopt).calls.at(0).first);
    // Item 5 is not owned: the outfit stays.
    mPlayers->SetEquippedItemType(T::Dress, 5);
    EXPECT_EQ(Outfit().GetPart(T::Dress), 0);
    // These three values belong to no item. They show that a save keeps the whole outfit and not
    // just its parts.
    Outfit().StartNumber = 42;
    Outfit().CountryCode = "NO";
    Outfit().SecondaryColor = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->SavePlayerOutfit()));
    const std::string saved = Outfit().ToJson();
    EXPECT_EQ(mRig.Server.Storage["outfit"], saved);

    // A second load reads the stored outfit back as it was and stores nothing.
    mRig.Server.Reply("inventory_get", true, FULL_SET);
    // Counted after the explicit save, so only a write made by the reload could change it.
    const int writes = Writes();
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->UpdatePlayerInventory({})));
    EXPECT_EQ(Outfit().ToJson(), saved);
    EXPECT_EQ(Writes(), writes);

    Player().Name = "Guest";
    // The save still runs to its end for the guest; it just sends no write.
    ASSERT_TRUE(mRig.RunToEnd(mPlayers->SavePlayerOutfit()));
    EXPECT_EQ(Writes(), writes);
}

TEST_F(PlayerControllerTest, CreationPointsFollowTheServersCount)
{
    // One row: the count held before the call (none means no entry at all), the scripted reply,
    // the count reported afterwards and the answer to the caller.
    struct Case
    {
        const char* name;
        std::optional<std::int32_t> local;
        bool ok;
        std::string reply;
        std::int32_t expectedCount;
        std::pair<bool, std::string> answer;
    };
    // On success the smaller count wins: 6 held against 4 on the server gives 4, while 3 against 4
    // stays 3. An empty list sets the count to -1, and a refused or unreadable reply leaves it at
    // 3.
    const std::vector<Case> cases = {
        {"server has fewer", 6, true, R"([{"count":"4"}])", 4, {true, "4"}},
        {"server has more", 3, true, R"([{"count":"4"}])", 3, {true, "3"}},
        {"empty answer", 3, true, "[]", -1, {false, "no creation points left"}},
        {"no entry", std::nullopt, true, R"([{"count":"4"}])", 0, {false, "no creation points available"}},
        {"refused", 3, false, "no creation points left", 3, {false, "no creation points left"}},
        {"unreadable answer", 3, true, "{]", 3, {false, "could not read the server's reply"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing keeps a row from inheriting the entry of the one before, which matters most for
        // the row that needs no entry.
        Player().Inventory.Clear();
        if (c.local)
        {
            Player().Inventory.AddItem(PlayerItemDB::ITEMID_CREATIONPOINT, *c.local);
        }
        mRig.Server.Reply("creationpoint_consume", c.ok, c.reply);
        Answers answers;
        mPlayers->UseCreationpoint(answers.Callback());
        ASSERT_TRUE(mRig.PumpUntil([&] { return !answers.calls.empty(); }, 10));
        // One more frame after the first answer, so that a second answer arriving in it would
        // break the size check.
        mRig.Frame();
        ASSERT_EQ(answers.calls.size(), 1u);
        EXPECT_EQ(answers.calls[0], c.answer);
        EXPECT_EQ(mPlayers->Creationpoints(), c.expectedCount);
        EXPECT_EQ(mRig.Server.LastPayload("creationpoint_consume"), "{}");
    }
    Player().Inventory.AddItem(PlayerItemDB::ITEMID_CREATIONPOINT, 5);
    Player().Name = "Guest";
    // The guest reads 0 even though the inventory holds the item.
    EXPECT_EQ(mPlayers->Creationpoints(), 0);
}

TEST_F(PlayerControllerTest, ItemQuestionsAndConsumption)
{
    ASSERT_TRUE(Load(R"([{"itemid":"8"},{"itemid":"1"},{"itemid":"81"}])", std::nullopt).calls.at(0).first);
    EXPECT_TRUE(mPlayers->IsTester());
    // Inventory order: the black helmet came first.
    EXPECT_EQ(Outfit().GetPart(T::Helmet), 8);
    ASSERT_NE(mPlayers->GetEquippedItemOfType(T::Helmet), nullptr);
    EXPECT_EQ(mPlayers->GetEquippedItemOfType(T::Helmet)->Id, 8);
    LogCapture log;
    // No boots are owned, so the query returns null and logs an error.
    EXPECT_EQ(mPlayers->GetEquippedItemOfType(T::Boots), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "error, player has no item for category Boots"));
    const auto helmets = mPlayers->GetInventoryItemsOfType(T::Helmet);
    // Both helmets are listed in inventory order, 8 before 1, and not sorted by id.
    ASSERT_EQ(helmets.size(), 2u);
    EXPECT_EQ(helmets[0].ItemId, 8);
    EXPECT_EQ(helmets[1].ItemId, 1);

    // Both numbers are sent as quoted text, the form the inventory replies use as well.
    EXPECT_EQ(PlayerControllerNakamaV1::ConsumePayload(22, 3), R"({ "itemid": "22", "itemcount": "3"})");
    mRig.Server.Reply("inventory_consume", true, R"([{"itemid":"22","count":"1"}])");
    Answers answers;
    mPlayers->ConsumeItem(22, 3, answers.Callback());
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_TRUE(answers.calls[0].first);
    EXPECT_EQ(mRig.Server.OperationCalls("CallRpc", "inventory_consume").at(0).Payload, PlayerControllerNakamaV1::ConsumePayload(22, 3));
}

TEST_F(PlayerControllerTest, BackOfficeOperationsAreRefusedWithoutARequest)
{
    int lists = 0;
    std::string listText;
    // A refusal passes no value instead of an empty list, so a caller can tell "not allowed" from
    // "no players".
    mPlayers->GetPlayerList(0, 10, [&](std::optional<std::vector<PlayerBackofficeData>> rows, const std::string& text)
                            {
                                ++lists;
                                listText = text;
                                EXPECT_FALSE(rows.has_value());
                            });
    EXPECT_EQ(lists, 0) << "answers at the end of the frame";
    mRig.Frame();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(listText, "not allowed");

    const auto credit = mRig.Run(mPlayers->CreditItem("someone", 1, 1));
    ASSERT_TRUE(credit.has_value());
    // Nothing was sent, so nothing may be reported as done.
    EXPECT_FALSE(credit->Success);
    EXPECT_EQ(credit->Message, "not allowed");
    const auto removed = mRig.Run(mPlayers->DeleteItem("someone", 1));
    ASSERT_TRUE(removed.has_value());
    EXPECT_FALSE(removed->Success);

    Answers action;
    // This refusal arrives inside the call, unlike the one for the list, which needs a frame.
    mPlayers->ExecutePlayerAction("someone", "ban", "reason", action.Callback());
    ASSERT_EQ(action.calls.size(), 1u);
    EXPECT_EQ(action.calls[0], std::make_pair(false, std::string("not allowed")));
    // The only recorded operation is the initial "Init", so none of the four refused operations
    // reached the server.
    EXPECT_TRUE(mRig.Server.Calls.size() == 1u && mRig.Server.Calls[0].Operation == "Init");
}

} // namespace
} // namespace korveld
