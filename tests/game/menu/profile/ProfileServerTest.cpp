// The player profile with the online player controllers on the local game server: an item code redeemed on the
// page grants its item once; the skier dressed in it, with another start number, sex, colour and country, is
// stored when the page is left and found unchanged after a restart (fresh client state, controllers and menu).

#include "engine/input/KeyCode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/NakamaV2Core.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/PlayerScreenControllerNakamaV1.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/StateService.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/menu/profile/Player.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/ServerRpcBackend.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/server/SuiteServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace korveld::menutest
{
namespace
{

using Json = nlohmann::json;
using menu::ItemSelectionPopup;
using menu::Player;

/// Items of the server's catalogue: the starter suit, the gold suit and start points.
constexpr std::int32_t RED_SUIT = 0;
// Lies in the catalogue's first range of dresses, ids 0 to 5, so the dress chooser offers it
// beside the starter suit.
constexpr std::int32_t GOLD_SUIT = 4;
// The only id of its kind, since the next kind begins at 23.
constexpr std::int32_t START_POINT = 22;

/// The server's RPCs with callbacks too, and the player's storage objects through the server's storage API.
class ServerPlayerBackend : public test::ServerRpcBackend
{
public:
    // Answers before it returns: the request blocks, and the callback runs inside this call. The
    // name is recorded first, so Sent also holds calls that failed. The callback may be empty, and
    // on failure it receives the error message in place of the payload.
    void CallRpc(std::string name, std::string payload, ResultCallback callback) override
    {
        Sent.push_back(name);
        const test::RpcAnswer answer = Client->CallText(Player, name, payload);
        if (callback)
        {
            callback(answer.Ok(), answer.Ok() ? answer.Payload : answer.Message);
        }
    }
    // Reads one storage object of the player. A failed request gives a failed reply with the
    // server's answer in it, but an object that does not exist is a success with an empty text,
    // which is how a new player looks. The request itself blocks, although the method is a
    // coroutine.
    engine::Task<BackendReply> GetPlayerData(std::string key) override
    {
        const Json body = {{"object_ids", Json::array({Json{{"collection", Collection()},
                                                              {"key", key},
                                                              {"user_id", Player.Id}}})}};
        const test::HttpResult read =
            Client->Server().Post("/v2/storage", body.dump(), test::ServerProcess::Bearer(Player.Token));
        if (read.Status != 200)
        {
            co_return BackendReply(false, "storage read failed: " + read.Body);
        }
        const Json objects = read.Json.value("objects", Json::array());
        co_return BackendReply(true, objects.empty() ? std::string() : objects.back().value("value", ""));
    }
    // Notes the key before the request goes out, so Writes counts attempts and not successes. The
    // JSON text is stored as one string, just as GetPlayerData returns it.
    engine::Task<BackendReply> SetPlayerData(std::string key, std::string jsonData) override
    {
        Writes.push_back(key);
        const Json body = {{"objects", Json::array({Json{{"collection", Collection()},
                                                          {"key", key},
                                                          {"value", jsonData},
                                                          {"permission_read", 1},
                                                          {"permission_write", 1}}})}};
        const test::HttpResult written =
            Client->Server().Put("/v2/storage", body.dump(), test::ServerProcess::Bearer(Player.Token));
        co_return BackendReply(written.Status == 200, written.Body);
    }

    /// The keys written, in order.
    std::vector<std::string> Writes;

private:
    // Reading and writing share the game's own constant, so both look in the same collection.
    static std::string Collection() { return std::string(NakamaV2Core::PLAYER_DATA_COLLECTION); }
};

// Plays the part of the game's client against a running server. Each test gets its own new player,
// and Start builds everything on the client's side from nothing. Calling Start a second time acts
// as a restart: the account stays the same, so whatever comes back can only come from the server.
class ProfileServerTest : public test::SuiteServer<>
{
protected:
    void SetUp() override
    {
        // Without a server nothing below can work, so the test ends here with the server's own
        // message.
        ASSERT_TRUE(ServerError().empty()) << ServerError();
        mBackend.Client = sClient;
        // The client is shared between the tests, so a running number gives each its own account,
        // profile_skier_1, profile_skier_2 and so on. Items and stored outfits of one test then do
        // not reach the next.
        static int players = 0;
        mPlayer = sClient->Register("profile_skier_" + std::to_string(++players));
        ASSERT_FALSE(mPlayer.Id.empty());
        // The backend needs the player's id and token before Start, because opening the page
        // already asks the server for data.
        mBackend.Player = mPlayer;
        Start();
    }
    void TearDown() override { mMenu.reset(); }

    /// Starts the game's side afresh: a player state without outfit and inventory, new online controllers and a
    /// new menu, opened on the profile page (which fetches the inventory and the stored outfit).
    void Start()
    {
        // Destroys the old menu before the new one is built; assigning alone would have both alive
        // for a moment.
        mMenu.reset();
        mMenu = std::make_unique<MenuTestHost>();
        PlayerData& state = StateService::Get().PlayerState;
        // Outfit and inventory are emptied on the client only, so a value seen after a restart was
        // fetched and not left over.
        state.Settings.PlayerOutfit = PlayerOutfitDefinition();
        state.Inventory.Clear();
        state.PlayerId = mPlayer.Id;
        state.Name = mPlayer.Name;
        state.IsConfirmed = true;
        ControllerManager::Instance().Init(nullptr, &mBackend, &StateService::Get(), nullptr);
        ControllerManager::Instance().Register(std::make_unique<PlayerControllerNakamaV1>());
        ControllerManager::Instance().Register(std::make_unique<PlayerScreenControllerNakamaV1>());
        ASSERT_TRUE(mMenu->Settle());
        // The server's item catalogue.
        auto* catalogue = mMenu->MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
        // Each entry names the first id of a range, which reaches up to the next entry. The order
        // has to be ascending: the loop below does not stop at a match, so the last fitting entry
        // wins. Id 4 stays a dress, id 25 passes all entries up to 24 and ends as sticks, and 28
        // is a dress again.
        const std::pair<std::int32_t, EPlayerItemType> kinds[] = {
            {0, EPlayerItemType::Dress},   {6, EPlayerItemType::Helmet},        {10, EPlayerItemType::Boots},
            {13, EPlayerItemType::Ski},    {17, EPlayerItemType::Gloves},       {20, EPlayerItemType::Goggles},
            {22, EPlayerItemType::Startpoints}, {23, EPlayerItemType::Creationpoints}, {24, EPlayerItemType::Sticks},
            {28, EPlayerItemType::Dress},  {29, EPlayerItemType::Helmet}};
        for (std::int32_t id = 0; id < 30; ++id)
        {
            PlayerItem item;
            item.Id = id;
            item.Name = "Item " + std::to_string(id);
            for (const auto& [first, kind] : kinds)
            {
                if (id >= first)
                {
                    item.OutfitPart = kind;
                }
            }
            catalogue->Items.push_back(item);
        }
        catalogue->InitLookup();
        PlayerItemDB::ResetInstance();
        mMenu->Menu().TransitionTo(typeid(Player));
        mMenu->Flush();
        page = mMenu->Find<Player>();
        ASSERT_NE(page, nullptr);
        // The page counts as open only when its preparation is through, so frames run until it
        // says so.
        ASSERT_TRUE(mMenu->RunUntil([&] { return page->IsOpen(); }));
        mMenu->Menu().ClosePopups(); // the first-visit help
        mMenu->Flush();
    }

    PlayerOutfitDefinition& Outfit() { return StateService::Get().PlayerState.Settings.PlayerOutfit; }
    // A failed assertion here leaves only this helper; the calling test goes on.
    void Click(engine::Component* widget)
    {
        ASSERT_NE(widget, nullptr);
        mMenu->Drive().Click(*widget->GetGameObject());
        mMenu->Flush();
    }
    /// Redeems `code` on the page; the message popup's text, or empty when none opened.
    std::string Redeem(const std::string& code)
    {
        auto* entry = mMenu->Menu().GetPopup<InputFieldPopup>();
        Click(page->ButtonRedeem);
        EXPECT_TRUE(entry->IsOpen());
        mMenu->Drive().Click(*entry->InputField->GetGameObject());
        mMenu->Drive().Type(code);
        mMenu->Flush();
        Click(entry->Button);
        auto* message = mMenu->Menu().GetPopup<ErrorMessagePopup>();
        // The wait is limited because a granted code opens no message. Running out of it is then
        // the normal result, so the return value is not used.
        mMenu->RunUntil([&] { return message->IsOpen(); }, 60);
        if (!message->IsOpen())
        {
            return "";
        }
        // Copied before the click closes the popup. The popup has to be closed, since the next
        // call would otherwise take the old message for its own.
        const std::string text = message->MessageText->GetText();
        Click(message->ButtonOk);
        return text;
    }
    /// A new item code from the back office (twelve letters and digits, as the game takes them): `single` codes
    /// work once, the others once per player.
    static std::string NewCode(bool single, std::int32_t item, std::int32_t count)
    {
        // Registered once, at the first call, and used for all codes after that.
        static const test::Player admin = sClient->Register("boss");
        const test::RpcAnswer made = sClient->Call(admin, "bo_code_create",
                                                   {{"codetype", single ? "0" : "1"},
                                                    {"itemid", std::to_string(item)},
                                                    {"itemcount", std::to_string(count)}});
        EXPECT_TRUE(made.Ok()) << made.Message;
        return made.Json.value("code", "");
    }
    /// How many of `item` the game's copy of the inventory holds.
    static int Held(std::int32_t item)
    {
        // An item the player does not hold has no entry and counts as 0.
        const PlayerInventory::Entry* entry = StateService::Get().PlayerState.Inventory.GetEntry(item);
        return entry != nullptr ? entry->Count : 0;
    }
    /// How many of `item` the player holds on the server.
    int Holds(std::int32_t item) const
    {
        // Asks the server each time, so the number can be ahead of Held until the page has fetched
        // the inventory.
        const std::map<int, int> items = sClient->Inventory(mPlayer);
        const auto found = items.find(item);
        return found != items.end() ? found->second : 0;
    }


    ServerPlayerBackend mBackend;
    test::Player mPlayer;
    std::unique_ptr<MenuTestHost> mMenu;
    // Belongs to mMenu and is set again by Start. Pointers to pages or popups taken before a
    // restart must not be used after it.
    Player* page = nullptr;
};

TEST_F(ProfileServerTest, ACodeIsRedeemedOnceAndItsItemsComeWithIt)
{
    // A new player may already hold start points, so the test compares differences and not totals.
    const int before = Holds(START_POINT);
    // The opening of the page has fetched the inventory already; only a higher count shows a fetch
    // caused by the code.
    const std::size_t fetches = std::count(mBackend.Sent.begin(), mBackend.Sent.end(), "inventory_get");
    // Of the kind that works once per player, so the second try in the table below is refused
    // because of this player's first one.
    const std::string code = NewCode(false, START_POINT, 5);
    ASSERT_EQ(code.size(), 12u);
    EXPECT_EQ(Redeem(code), "") << "granted without a message";
    // First the server's own count, then, on the next line, the copy the page fetches from it.
    EXPECT_EQ(Holds(START_POINT) - before, 5);
    EXPECT_TRUE(mMenu->RunUntil([&] { return Held(START_POINT) == before + 5; })) << "the page fetched the items";
    EXPECT_GT(std::count(mBackend.Sent.begin(), mBackend.Sent.end(), "inventory_get"), fetches);

    const struct
    {
        std::string code;
        const char* message;
    } refused[] = {{code, "Could not redeem code: code already redeemed"},
                   {"NOSUCHCODE12", "Invalid code"}};
    for (const auto& r : refused)
    {
        EXPECT_EQ(Redeem(r.code), r.message) << r.code;
    }
    EXPECT_EQ(Holds(START_POINT) - before, 5) << "nothing more";
}

TEST_F(ProfileServerTest, TheDressedSkierIsStoredOnLeavingAndFoundUnchangedAfterARestart)
{
    EXPECT_EQ(Outfit().GetPart(EPlayerItemType::Dress), RED_SUIT) << "the starter suit";
    ASSERT_EQ(Redeem(NewCode(true, GOLD_SUIT, 1)), "");
    // The chooser lists the client's copy of the inventory, so the suit has to arrive there before
    // the chooser is opened.
    ASSERT_TRUE(mMenu->RunUntil([&] { return Held(GOLD_SUIT) == 1; }));

    Click(page->ImageDress);
    auto* picker = mMenu->Menu().GetPopup<ItemSelectionPopup>();
    ASSERT_TRUE(picker->IsOpen());
    const auto rows = picker->Rows();
    // The starter suit and the gold suit, which came second and so stands in the second row.
    ASSERT_EQ(rows.size(), 2u);
    Click(rows[1]->Button);
    EXPECT_EQ(Outfit().GetPart(EPlayerItemType::Dress), GOLD_SUIT);
    page->StartnumberInputField->SetText("42");
    page->OnStartnumberTextChanged();
    Click(page->ToggleFemale);
    page->HueSlider->SetValue(0.6f);
    page->BrightnessSlider->SetValue(0.3f);
    // Written straight into the outfit without the country chooser, because only storing and
    // restoring matter here.
    Outfit().CountryCode = "NO";
    // A copy on purpose: Start replaces the outfit in the shared state, and a reference would then
    // compare the restored outfit with itself.
    const PlayerOutfitDefinition dressed = Outfit();
    EXPECT_TRUE(mBackend.Writes.empty() ||
                std::count(mBackend.Writes.begin(), mBackend.Writes.end(), PlayerControllerNakamaV1::OUTFIT_KEY) <= 1)
        << "only the opening's repair may have stored it";
    // Taken right before leaving, since an earlier write may already be in the list; only one more
    // shows that leaving stored the outfit.
    const std::size_t writes = mBackend.Writes.size();
    Click(page->ButtonBack);
    ASSERT_TRUE(mMenu->RunUntil([&] { return mBackend.Writes.size() > writes; })) << "stored on leaving";

    Start();
    const PlayerOutfitDefinition& restored = Outfit();
    // Compares the ids of all parts at once, so a part that was never touched has to survive the
    // restart too.
    EXPECT_EQ(restored.OutfitValues, dressed.OutfitValues);
    EXPECT_EQ(restored.StartNumber, 42);
    EXPECT_EQ(restored.Sex, PlayerOutfitDefinition::ESex::Female);
    EXPECT_EQ(restored.CountryCode, "NO");
    // Colour channels are stored in steps of 1/255.
    EXPECT_NEAR(restored.SecondaryColor.r, dressed.SecondaryColor.r, 1.0f / 255.0f);
    EXPECT_NEAR(restored.SecondaryColor.g, dressed.SecondaryColor.g, 1.0f / 255.0f);
    EXPECT_NEAR(restored.SecondaryColor.b, dressed.SecondaryColor.b, 1.0f / 255.0f);
    // From here on the page itself is checked, as the restored state also has to reach its
    // widgets. The country code NO appears there as a name.
    EXPECT_EQ(page->StartnumberInputField->GetText(), "42");
    EXPECT_TRUE(page->ToggleFemale->IsOn());
    EXPECT_EQ(page->TextCountry->GetText(), "Norway");
    mMenu->Snapshot("profile_restored");
}

} // namespace
} // namespace korveld::menutest
