/*
 * Gives the back-office popup tests a running menu scene whose two controllers are fakes that
 * answer from public containers and success flags. A test fills the containers, opens a popup
 * through `manager`, drives it with `Click` and `Answer`, and then compares the popup's texts with
 * the requests the fakes recorded. Requests are recorded before the success flags are looked at,
 * so a refused call leaves a trace too. `SetUp` hands both fakes over to the `ControllerManager`
 * singleton and keeps plain pointers to them, so a test may use `players` and `codes` only after
 * it has run.
 */
#pragma once

// The back-office popups in the menu scene of a development build, on stand-in controllers that hold players'
// inventories, courses and replays and the item codes, and record what the popups asked for. The catalogue lists
// its items out of id order, so a dropdown position never passes for an item id.

#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPlayerScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korveld::menutest
{

/// Back-office answers of a player controller: a paged player list, per-player inventories, courses and replays;
/// player actions are recorded, and deletes and credits change the stored inventory, when `ChangesSucceed`.
class StandInBackoffice final : public IPlayerController
{
public:
    // One `ExecutePlayerAction` call; the defaulted equality lets a test compare a whole call at
    // once.
    struct Executed
    {
        std::string id, action, reason;
        bool operator==(const Executed&) const = default;
    };
    // Shared by credits and deletes. A delete has no count of its own and is recorded with 0, so
    // deleting item 42 of p1 reads {"p1", 42, 0}.
    struct Change
    {
        std::string player;
        std::int32_t itemId = 0;
        std::int32_t count = 0;
        bool operator==(const Change&) const = default;
    };

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    const PlayerItem* GetItem(std::int32_t) override { return nullptr; }
    std::vector<PlayerInventory::Entry> GetInventoryItemsOfType(EPlayerItemType) override { return {}; }
    const PlayerItem* GetEquippedItemOfType(EPlayerItemType) override { return nullptr; }
    void SetEquippedItemType(EPlayerItemType, std::int32_t) override {}
    void ConsumeItem(std::int32_t, std::int32_t, ResultCallback callback) override { callback(false, "no"); }
    engine::Task<void> UpdatePlayerInventory(ResultCallback) override { co_return; }
    engine::Task<void> SavePlayerOutfit() override { co_return; }
    void UseCreationpoint(ResultCallback callback) override { callback(false, "no"); }
    std::int32_t Creationpoints() override { return 0; }
    bool IsTester() override { return true; }
    // Serves the slice [offset, offset + count) of `Players`, cut at the end of the list. With 20
    // players, offset 16 and count 8 give the four players 16 to 19, while offset 400 gives an
    // empty page that still counts as a success.
    void GetPlayerList(std::int32_t offset, std::int32_t count, ListCallback<PlayerBackofficeData> callback) override
    {
        Offsets.push_back(offset);
        if (!ListsSucceed)
        {
            callback(std::nullopt, "not allowed");
            return;
        }
        std::vector<PlayerBackofficeData> page;
        for (std::int32_t i = offset; i < offset + count && i < static_cast<std::int32_t>(Players.size()); ++i)
        {
            page.push_back(Players[static_cast<std::size_t>(i)]);
        }
        callback(page, "ok");
    }
    void SearchForPlayer(std::string, ListCallback<PlayerBackofficeData> callback) override { callback({}, "no"); }
    void GetTrackList(std::string playerId, ListCallback<PlayerBackofficeTracks> callback) override
    {
        // Noted before the flag is checked, so a test can count refused requests as well.
        Asked.push_back("tracks " + playerId);
        // `operator[]` adds an empty list for a player it does not know, so an unknown id is
        // answered with success and no entries, not with a refusal.
        ListsSucceed ? callback(Tracks[playerId], "ok") : callback(std::nullopt, "not allowed");
    }
    void GetReplaysList(std::string playerId, ListCallback<PlayerBackofficeReplays> callback) override
    {
        Asked.push_back("replays " + playerId);
        // `Replays` holds only a number per player. The parentheses pick the vector's size
        // constructor, so a stored 2 becomes two default entries.
        ListsSucceed ? callback(std::vector<PlayerBackofficeReplays>(Replays[playerId]), "ok")
                     : callback(std::nullopt, "not allowed");
    }
    void ExecutePlayerAction(std::string playerId, std::string action, std::string reason,
                             ResultCallback callback) override
    {
        // Only the call is recorded; `Players` is left as it is. A page reloaded after "unban"
        // therefore still shows that player as banned.
        Actions.push_back({playerId, action, reason});
        callback(ChangesSucceed, ChangesSucceed ? "ok" : "not allowed");
    }
    engine::Task<void> GetInventory(std::string playerId, InventoryCallback callback) override
    {
        Asked.push_back("inventory " + playerId);
        // The result travels through the callback alone; the task carries no value.
        ListsSucceed ? callback(Inventories[playerId], "ok") : callback(std::nullopt, "not allowed");
        co_return;
    }
    engine::Task<DefaultResult> CreditItem(std::string playerId, std::int32_t itemId, std::int32_t count) override
    {
        Credited.push_back({playerId, itemId, count});
        if (ChangesSucceed)
        {
            // Appends a new entry and does not add to an existing one: crediting item 3 twice
            // leaves two entries for item 3.
            Inventories[playerId].Entries.push_back({itemId, count});
        }
        co_return DefaultResult{ChangesSucceed, ChangesSucceed ? "ok" : "credit refused"};
    }
    engine::Task<DefaultResult> DeleteItem(std::string playerId, std::int32_t itemId) override
    {
        Deleted.push_back({playerId, itemId, 0});
        if (ChangesSucceed)
        {
            // Removes every entry with this id, whatever its count. An id the player does not own
            // removes nothing and still succeeds.
            std::erase_if(Inventories[playerId].Entries, [&](const auto& entry) { return entry.ItemId == itemId; });
        }
        co_return DefaultResult{ChangesSucceed, ChangesSucceed ? "ok" : "delete refused"};
    }

    // The position in this vector is what a list offset counts.
    std::vector<PlayerBackofficeData> Players;
    std::map<std::string, PlayerInventory> Inventories;
    std::map<std::string, std::vector<PlayerBackofficeTracks>> Tracks;
    std::map<std::string, std::size_t> Replays;
    // Governs the player, course, replay and inventory fetches together; a refusal reads "not
    // allowed" in each of them.
    bool ListsSucceed = true;
    // Governs player actions, credits and deletes. Their refusals read "not allowed", "credit
    // refused" and "delete refused", so the message tells which call failed.
    bool ChangesSucceed = true;
    /// Offsets of the player list requests, and the player actions sent.
    std::vector<std::int32_t> Offsets;
    std::vector<Executed> Actions;
    /// "inventory <id>", "tracks <id>", "replays <id>" in order.
    std::vector<std::string> Asked;
    // Holds refused attempts too, so an entry here does not mean that the inventory changed.
    std::vector<Change> Credited;
    std::vector<Change> Deleted;
};

/// The item codes of a player screen controller; a generated code is appended to `Codes`.
class StandInCodes final : public IPlayerScreenController
{
public:
    struct Generated
    {
        std::int32_t type = 0, itemId = 0, count = 0;
        bool operator==(const Generated&) const = default;
    };

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void SetPlayerObject(IMenuSkier*) override {}
    engine::Task<void> UpdatePlayerVisuals() override { co_return; }
    void UpdatePlayerColors() override {}
    engine::Task<void> UnloadPlayerScene() override { co_return; }
    void RedeemCode(std::string, ResultCallback callback) override { callback(false, "no"); }
    // A successful call makes the new code visible to the next `GetCodeList`, which is how a test
    // sees that the list was reloaded. A refused one leaves `Codes` alone but is still recorded.
    void GenerateCode(std::int32_t usageType, std::int32_t itemId, std::int32_t itemCount,
                      ResultCallback callback) override
    {
        GeneratedCodes.push_back({usageType, itemId, itemCount});
        if (GenerateSucceeds)
        {
            // The name is built from the list's size before the insert: with one code stored, the
            // new one is "NEW1". Its third field starts at 0.
            Codes.push_back(CodeItem{"NEW" + std::to_string(Codes.size()), usageType, 0, itemId, itemCount});
        }
        callback(GenerateSucceeds, GenerateSucceeds ? "ok" : "operation not allowed");
    }
    void GetCodeList(CodeListCallback callback) override
    {
        // Counts refused requests as well, so an unchanged number proves that nothing was fetched.
        ++ListRequests;
        ListSucceeds ? callback(Codes, "ok") : callback(std::nullopt, "operation not allowed");
    }
    void UnlockItem(std::int32_t, std::int32_t, ResultCallback callback) override { callback(false, "no"); }
    void LoadPlayerItemIcons() override {}
    void LoadCategoryItemIcons(EPlayerItemType) override {}
    engine::Sprite* GetIconForItem(std::int32_t) override { return nullptr; }
    void ReleaseIcons(bool) override {}

    std::vector<CodeItem> Codes;
    bool ListSucceeds = true;
    bool GenerateSucceeds = true;
    int ListRequests = 0;
    std::vector<Generated> GeneratedCodes;
};

class BackofficeFixture : public ::testing::Test
{
protected:
    /// Catalogue order of the item ids.
    static constexpr std::int32_t CATALOGUE_ORDER[] = {3, 0, 4, 1, 2};

    // Brings the menu up first, then swaps in the fakes, then builds the catalogue. A derived
    // fixture that overrides this must call it before touching `players` or `codes`.
    void SetUp() override
    {
        ASSERT_TRUE(menu.Settle());
        // The back-office popups refuse to open outside a development build.
        engine::Platform::Get().SetDevelopmentBuild(true);
        ControllerManager& controllers = ControllerManager::Instance();
        controllers.Init(&manager, &backend, &StateService::Get(), controllers.GetConfigService());
        auto ownPlayers = std::make_unique<StandInBackoffice>();
        // The plain pointer has to be taken before the move, which leaves the `unique_ptr` null.
        players = ownPlayers.get();
        controllers.Register(std::move(ownPlayers));
        auto ownCodes = std::make_unique<StandInCodes>();
        codes = ownCodes.get();
        controllers.Register(std::move(ownCodes));

        auto* catalogue = menu.MenuScene().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
        // Both tables are indexed by item id, not by catalogue position. Position 0 holds id 3,
        // "Start Point"; position 4 holds id 2, "Fast Ski".
        const char* names[] = {"Red Dress", "Star Helmet", "Fast Ski", "Start Point", "Tester Token"};
        const EPlayerItemType types[] = {EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Ski,
                                         EPlayerItemType::Startpoints, EPlayerItemType::Token};
        for (std::int32_t id : CATALOGUE_ORDER)
        {
            PlayerItem item;
            item.Id = id;
            item.Name = names[id];
            item.OutfitPart = types[id];
            catalogue->Items.push_back(item);
        }
        // Has to follow the loop, since the lookup is built from the finished item list.
        catalogue->InitLookup();
        PlayerItemDB::ResetInstance();
    }

    void Click(engine::Button* button)
    {
        // A fatal assertion leaves only this function, so after a failed click the calling test
        // still runs on.
        ASSERT_NE(button, nullptr);
        menu.Drive().Click(*button->GetGameObject());
        menu.Flush();
    }

    /// Answers the open confirmation dialog with its option `index`.
    void Answer(int index)
    {
        // The dialog must already be open. In the popups tested here option 0 confirms and option
        // 1 declines.
        auto* dialog = manager.GetPopup<DialogPopup>();
        ASSERT_TRUE(dialog->IsOpen());
        Click(dialog->ButtonSpace->GetTransform()->GetChild(static_cast<std::size_t>(index))->GetGameObject()
                  ->GetComponent<engine::Button>());
    }

    /// The message popup's text, or "" when none is open.
    std::string Message() const
    {
        // The popup keeps its text object when closed, so its state is checked first; one that is
        // still opening counts as showing.
        auto* popup = manager.GetPopup<ErrorMessagePopup>();
        return popup != nullptr && popup->IsOpeningOrOpen() ? popup->MessageText->GetText() : std::string();
    }

    // Members are built in this order and destroyed in reverse: the backend outlives the menu, and
    // `manager` can bind to `menu` only because `menu` comes before it.
    testing::NullBackendService backend;
    MenuTestHost menu;
    MenuManager& manager = menu.Menu();
    // Not owned: the controller manager holds both objects.
    StandInBackoffice* players = nullptr;
    StandInCodes* codes = nullptr;
};

} // namespace korveld::menutest
