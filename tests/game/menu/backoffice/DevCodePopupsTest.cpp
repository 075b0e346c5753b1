// The item-code list and the new-code popup on a stand-in player screen controller
// (build/<preset>/artifacts/ui/popup_devcodelist.png, popup_devcode.png).

#include "game/menu/backoffice/DevCodePopups.h"

#include "engine/core/Log.h"
#include "tests/game/menu/backoffice/BackofficeFixture.h"

namespace korveld::menutest
{
namespace
{

class DevCodePopupsTest : public BackofficeFixture
{
protected:
    // Flattens each row into its five texts in the order code, type, count, item name, item count,
    // so one comparison covers the whole list and its order.
    std::vector<std::vector<std::string>> Shown(const DevCodeListPopup& popup)
    {
        std::vector<std::vector<std::string>> rows;
        for (CodeListElement* row : popup.Rows())
        {
            rows.push_back({row->TextCode->GetText(), row->TextType->GetText(), row->TextCount->GetText(),
                            row->TextItem->GetText(), row->TextItemCount->GetText()});
        }
        return rows;
    }
};

TEST_F(DevCodePopupsTest, ListShowsEveryCodeWithItsTypeTextAndItemName)
{
    // The three codes cover both known types, a type the list has no text for (5) and an item id
    // that the catalogue lacks (42).
    codes->Codes = {{"WINTER", 0, 1, 1, 2}, {"SPRING", 1, 7, 42, 1}, {"ODD", 5, 0, 3, 10}};
    auto* list = manager.OpenPopup<DevCodeListPopup>();
    menu.Flush();
    ASSERT_TRUE(list->IsOpen());
    EXPECT_EQ(Shown(*list), (std::vector<std::vector<std::string>>{{"WINTER", "Singe Use", "1", "Star Helmet", "2"},
                                                                    {"SPRING", "Multi Use", "7", "unknown item 42", "1"},
                                                                    {"ODD", "unknown", "0", "Start Point", "10"}}));
    menu.Snapshot("popup_devcodelist");

    // The delete button only logs.
    engine::LogCapture log;
    // Row 1 is SPRING. The unchanged row count and the single list request show that the click
    // neither drops the row nor fetches again.
    Click(list->Rows()[1]->ButtonDelete);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "deleting code: SPRING"));
    EXPECT_EQ(list->Rows().size(), 3u);
    EXPECT_EQ(codes->ListRequests, 1);

    // Every opening fetches anew without doubling rows; a refused list shows its message.
    list->Close();
    menu.Flush();
    EXPECT_TRUE(list->Rows().empty());
    // Set only after closing has emptied the rows, so the second opening has nothing old to show.
    // `list` still points at the popup, which is reused for each opening.
    codes->ListSucceeds = false;
    manager.OpenPopup<DevCodeListPopup>();
    menu.Flush();
    EXPECT_EQ(codes->ListRequests, 2);
    EXPECT_TRUE(list->Rows().empty());
    EXPECT_EQ(Message(), "operation not allowed");
}

TEST_F(DevCodePopupsTest, NewCodeSendsTheChosenItemsIdAndReloadsOnSuccessOnly)
{
    codes->Codes = {{"WINTER", 0, 1, 1, 2}};
    auto* list = manager.OpenPopup<DevCodeListPopup>();
    menu.Flush();
    Click(list->ButtonNewCode);
    auto* popup = manager.GetPopup<DevCodePopup>();
    ASSERT_TRUE(popup->IsOpen());
    ASSERT_EQ(popup->DropdownCodeType->GetOptions().size(), 2u);
    EXPECT_EQ(popup->DropdownCodeType->GetOptions()[1].text, "Unlimited Use");
    popup->DropdownCodeType->SetValue(1);
    // Position 4 is the last catalogue entry, id 2. Position and id differ, so sending the wrong
    // one would show.
    popup->DropdownItem->SetValue(4);
    popup->InputCount->SetText("x");
    Click(popup->ButtonGenerate);
    EXPECT_TRUE(popup->IsOpen()) << "no decimal count";
    popup->InputCount->SetText("3");
    menu.Snapshot("popup_devcode");
    Click(popup->ButtonGenerate);
    // The cast yields null both for a missing result and for one of another type, so the assertion
    // below covers both.
    const auto* result = dynamic_cast<const DevCodePopup::Result*>(popup->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->CodeType, 1);
    EXPECT_EQ(result->ItemIdx, 4);
    EXPECT_EQ(result->ItemId, 2);
    // Type 1, item id 2, count 3. The earlier click with "x" left no entry.
    EXPECT_EQ(codes->GeneratedCodes, (std::vector<StandInCodes::Generated>{{1, 2, 3}}));
    // Reloaded from scratch: the new code shows once, typed as the list writes it.
    EXPECT_EQ(Shown(*list), (std::vector<std::vector<std::string>>{{"WINTER", "Singe Use", "1", "Star Helmet", "2"},
                                                                    {"NEW1", "Multi Use", "0", "Fast Ski", "3"}}));

    // Cancel creates nothing; a refused creation keeps the rows and shows the message.
    Click(list->ButtonNewCode);
    EXPECT_EQ(popup->DropdownItem->GetValue(), 4) << "choices kept between openings";
    Click(popup->ButtonCancel);
    // Still the one code from the first generation.
    EXPECT_EQ(codes->GeneratedCodes.size(), 1u);
    codes->GenerateSucceeds = false;
    // Taken before the refused attempt, so that an equal number afterwards proves no reload took
    // place.
    const int requests = codes->ListRequests;
    Click(list->ButtonNewCode);
    // Nothing is entered this time: the type, item and count kept from the earlier opening are
    // enough to send a second request.
    Click(popup->ButtonGenerate);
    EXPECT_EQ(codes->GeneratedCodes.size(), 2u);
    EXPECT_EQ(codes->ListRequests, requests);
    EXPECT_EQ(list->Rows().size(), 2u);
    EXPECT_EQ(Message(), "operation not allowed");
}

} // namespace
} // namespace korveld::menutest
