// One player's inventory and the item chooser on stand-in controllers, with scripted clicks through the delete
// confirmation (build/<preset>/artifacts/ui/popup_devinventory.png, popup_devputitem.png).

#include "game/menu/backoffice/DevInventoryPopup.h"

#include "engine/core/Log.h"
#include "tests/game/menu/backoffice/BackofficeFixture.h"

namespace korveld::menutest
{
namespace
{

class DevInventoryPopupTest : public BackofficeFixture
{
protected:
    // Opens the popup for one player. The flush lets the opening and the first inventory fetch
    // finish, so the rows can be read as soon as this returns; that fetch is the first entry in
    // `Asked`.
    DevInventoryPopup* OpenInventory(const std::string& player)
    {
        auto* popup = manager.OpenPopup<DevInventoryPopup>(std::make_shared<DevInventoryPopup::Parameters>(player));
        menu.Flush();
        return popup;
    }

    // The three texts of a row, comparable as a whole.
    struct Row
    {
        std::string name, type, count;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Shown(const DevInventoryPopup& popup)
    {
        std::vector<Row> rows;
        for (InventoryElement* row : popup.Rows())
        {
            rows.push_back({row->TextItemName->GetText(), row->TextItemType->GetText(), row->TextItemCount->GetText()});
        }
        return rows;
    }
};

TEST_F(DevInventoryPopupTest, RowsNameTheCatalogueItemAndDeleteAsksFirstAndAlwaysReloads)
{
    // Entries are {item id, count}. Id 42 is not in the catalogue and must still get a row, with
    // placeholder texts.
    players->Inventories["p1"].Entries = {{1, 2}, {42, 1}, {4, 1}};
    DevInventoryPopup* popup = OpenInventory("p1");
    ASSERT_TRUE(popup->IsOpen()) << "shown at once";
    EXPECT_EQ(Shown(*popup), (std::vector<Row>{{"Star Helmet", "Helmet", "2"},
                                               {"unknown item 42", "Unknown", "1"},
                                               {"Tester Token", "Token", "1"}}));
    menu.Snapshot("popup_devinventory");

    // No: nothing deleted, the list is fetched again.
    Click(popup->Rows()[0]->ButtonDelete);
    EXPECT_EQ(manager.GetPopup<DialogPopup>()->MessageText->GetText(), "really delete?");
    Answer(1);
    EXPECT_TRUE(players->Deleted.empty());
    // One fetch from the opening and one after the declined dialog.
    EXPECT_EQ(players->Asked, (std::vector<std::string>{"inventory p1", "inventory p1"}));

    // Yes: the row's item id goes out, and the reloaded list lacks it.
    engine::LogCapture log;
    Click(popup->Rows()[1]->ButtonDelete);
    Answer(0);
    // Row 1 holds item 42, so the row's own id is sent and not its position. The count is 0
    // because a delete carries none.
    EXPECT_EQ(players->Deleted, (std::vector<StandInBackoffice::Change>{{"p1", 42, 0}}));
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "deleting item: 42"));
    EXPECT_EQ(Shown(*popup), (std::vector<Row>{{"Star Helmet", "Helmet", "2"}, {"Tester Token", "Token", "1"}}));

    // A refused delete shows its message and still reloads; the rows stay as the server has them.
    players->ChangesSucceed = false;
    // After the delete above, row 0 is still the Star Helmet, now one of two rows.
    Click(popup->Rows()[0]->ButtonDelete);
    Answer(0);
    EXPECT_EQ(Message(), "delete refused");
    // Four fetches in all: the opening, the declined delete, the done delete and the refused one.
    EXPECT_EQ(players->Asked.size(), 4u);
    EXPECT_EQ(popup->Rows().size(), 2u);
}

TEST_F(DevInventoryPopupTest, RefusedInventoryKeepsTheRowsAndClosingClearsThem)
{
    players->Inventories["p1"].Entries = {{0, 1}};
    DevInventoryPopup* popup = OpenInventory("p1");
    ASSERT_EQ(popup->Rows().size(), 1u);
    // Switched off only after the first fetch. `ChangesSucceed` stays true, so the credit below
    // goes through and only the reload that follows it fails.
    players->ListsSucceed = false;
    Click(popup->ButtonGiveItem);
    auto* chooser = manager.GetPopup<DevPutItemPopup>();
    chooser->InputCount->SetText("1");
    Click(chooser->ButtonOk);
    EXPECT_EQ(Message(), "not allowed");
    // The stored inventory has two entries by now, while the popup still shows the one row it last
    // fetched.
    EXPECT_EQ(popup->Rows().size(), 1u) << "a failed fetch leaves the list as it was";

    popup->Close();
    menu.Flush();
    EXPECT_TRUE(popup->Rows().empty());
    EXPECT_FALSE(popup->IsVisible());
}

TEST_F(DevInventoryPopupTest, ChooserCreditsTheItemAtTheChosenPositionNotThePosition)
{
    // No inventory is stored for p2, so the fake answers with an empty one and the popup opens
    // without rows.
    DevInventoryPopup* popup = OpenInventory("p2");
    Click(popup->ButtonGiveItem);
    auto* chooser = manager.GetPopup<DevPutItemPopup>();
    ASSERT_TRUE(chooser->IsOpen());
    std::vector<std::string> options;
    for (const auto& option : chooser->DropdownItem->GetOptions())
    {
        options.push_back(option.text);
    }
    EXPECT_EQ(options, (std::vector<std::string>{"Start Point", "Red Dress", "Tester Token", "Star Helmet",
                                                 "Fast Ski"}))
        << "catalogue order";
    menu.Snapshot("popup_devputitem");

    // A count that is no decimal integer keeps the chooser open.
    chooser->DropdownItem->SetValue(0);
    // An empty text, one without digits, one with a character after the number, and one beyond the
    // largest 32-bit integer, 2147483647.
    for (const char* bad : {"", "abc", "3x", "99999999999"})
    {
        chooser->InputCount->SetText(bad);
        Click(chooser->ButtonOk);
        EXPECT_TRUE(chooser->IsOpen()) << bad;
    }
    EXPECT_TRUE(players->Credited.empty());

    chooser->InputCount->SetText("5");
    Click(chooser->ButtonOk);
    EXPECT_FALSE(chooser->IsOpeningOrOpen());
    const auto* result = dynamic_cast<const DevPutItemPopup::Result*>(chooser->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ItemIdx, 0);
    EXPECT_EQ(result->ItemId, 3) << "the first entry's id, not its position";
    EXPECT_EQ(result->Count, 5);
    // Position 0 was chosen, and the catalogue's first entry has id 3, so item 3 is credited five
    // times over in a single call.
    EXPECT_EQ(players->Credited, (std::vector<StandInBackoffice::Change>{{"p2", 3, 5}}));
    // The credited item shows without reopening the popup, since the credit was followed by a
    // reload.
    ASSERT_EQ(popup->Rows().size(), 1u);
    EXPECT_EQ(popup->Rows()[0]->TextItemName->GetText(), "Start Point");

    // The chooser keeps its choice and count; cancelling credits nothing.
    Click(popup->ButtonGiveItem);
    EXPECT_EQ(chooser->DropdownItem->GetValue(), 0);
    EXPECT_EQ(chooser->InputCount->GetText(), "5");
    // This choice outlives the cancel and decides what the refused credit further down sends.
    chooser->DropdownItem->SetValue(3);
    Click(chooser->ButtonCancel);
    // The result of the earlier, confirmed opening must not linger after a cancel, or the caller
    // would credit that item again.
    EXPECT_EQ(chooser->GetResult(), nullptr);
    EXPECT_EQ(players->Credited.size(), 1u);

    // A refused credit shows its message and reloads.
    players->ChangesSucceed = false;
    Click(popup->ButtonGiveItem);
    Click(chooser->ButtonOk);
    // Position 3, left over from the cancelled opening, is id 1; the count 5 is left from the
    // first credit.
    EXPECT_EQ(players->Credited.back(), (StandInBackoffice::Change{"p2", 1, 5}));
    EXPECT_EQ(Message(), "credit refused");
    // The opening, the successful credit and the refused credit each fetched once; cancelling
    // fetched nothing.
    EXPECT_EQ(players->Asked.size(), 3u);
}

} // namespace
} // namespace korveld::menutest
