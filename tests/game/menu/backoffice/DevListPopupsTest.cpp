// The pasted-text popup and a player's course and replay lists, and what every back-office popup does when it is
// opened without its parameters or outside a development build
// (build/<preset>/artifacts/ui/popup_devtextinput.png, popup_devtracks.png).

#include "game/menu/backoffice/DevListPopups.h"

#include "engine/core/Log.h"
#include "game/menu/backoffice/DevCodePopups.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/menu/backoffice/DevPlayersPopup.h"
#include "tests/game/menu/backoffice/BackofficeFixture.h"

#include <functional>

namespace korveld::menutest
{
namespace
{

using DevListPopupsTest = BackofficeFixture;

TEST_F(DevListPopupsTest, TextPopupHandsOnThePastedTextUnchangedAndStartsEmpty)
{
    // Fetched once before the loop, because each opening reuses the same popup object.
    auto* popup = manager.GetPopup<DevTextInputPopup>();
    // The leading blanks and the trailing newline would be lost if the popup trimmed its text.
    const std::string pasted = "  AAEC;0.5;1.25\n";
    // `answer` is empty when the popup is cancelled and must give no result. That differs from
    // confirming an empty text, which gives a result holding "".
    struct Case
    {
        std::string typed;
        bool confirm;
        std::optional<std::string> answer;
    };
    for (const Case& c : {Case{pasted, true, pasted}, Case{"", true, ""}, Case{"something", false, std::nullopt}})
    {
        manager.OpenPopup<DevTextInputPopup>();
        menu.Flush();
        ASSERT_TRUE(popup->IsOpen());
        EXPECT_EQ(popup->DataInput->GetText(), "") << "empty at every opening";
        popup->DataInput->SetText(c.typed);
        // True for the first case only: an optional without a value never equals a string, and ""
        // differs from the pasted text.
        if (c.answer == pasted)
        {
            menu.Snapshot("popup_devtextinput");
        }
        Click(c.confirm ? popup->ButtonOk : popup->ButtonCancel);
        EXPECT_FALSE(popup->IsOpeningOrOpen());
        const auto* result = dynamic_cast<const DevTextInputPopup::Result*>(popup->GetResult().get());
        // Checks presence both ways: a confirmed text must leave a result and a cancelled one must
        // not. It stops the test before a missing result could pass unnoticed.
        ASSERT_EQ(result != nullptr, c.answer.has_value()) << c.typed;
        if (result != nullptr)
        {
            EXPECT_EQ(result->Data, *c.answer);
        }
    }
}

TEST_F(DevListPopupsTest, PlayerListsShowTheirEntriesOrTheRefusal)
{
    // Each field gets a distinct value, so a mixed-up column would show in the row's texts.
    PlayerBackofficeTracks track;
    track.TrackId = "t-1";
    track.Name = "Black Run";
    track.AreaId = 3;
    track.Rating = 4.5f;
    track.RaceCount = 12;
    track.Published = true;
    players->Tracks["p1"] = {track};
    // The fake keeps just a number here and answers with that many default entries, so only the
    // row count is checked for replays.
    players->Replays["p1"] = 2;

    auto* tracks = manager.OpenPopup<DevTracksPopup>(std::make_shared<DevPlayerListPopup::Parameters>("p1"));
    menu.Flush();
    ASSERT_TRUE(tracks->IsOpen());
    ASSERT_EQ(tracks->Rows().size(), 1u);
    InventoryElement* row = tracks->Rows()[0];
    EXPECT_EQ(row->TextItemName->GetText(), "Black Run");
    // Area, publishing state and rating share the type column, and the race count takes the count
    // column, because courses are shown in the same row element as inventory items.
    EXPECT_EQ(row->TextItemType->GetText(), "area 3, published, rating 4.5");
    EXPECT_EQ(row->TextItemCount->GetText(), "12");
    EXPECT_FALSE(row->ButtonDelete->GetGameObject()->IsActiveSelf()) << "courses are not deleted here";
    EXPECT_EQ(tracks->TitleText->GetText(), "Tracks of p1");
    menu.Snapshot("popup_devtracks");
    Click(tracks->ButtonClose);
    EXPECT_TRUE(tracks->Rows().empty());

    auto* replays = manager.OpenPopup<DevReplaysPopup>(std::make_shared<DevPlayerListPopup::Parameters>("p1"));
    menu.Flush();
    EXPECT_EQ(replays->Rows().size(), 2u);
    // Closed before the refusal below, so that the rows start out empty and any row found
    // afterwards would come from the refused fetch.
    replays->Close();
    menu.Flush();

    players->ListsSucceed = false;
    manager.OpenPopup<DevReplaysPopup>(std::make_shared<DevPlayerListPopup::Parameters>("p2"));
    menu.Flush();
    EXPECT_TRUE(replays->Rows().empty());
    EXPECT_EQ(Message(), "not allowed");
    // The refused request for p2 is listed too, and no popup fetched more than once per opening.
    EXPECT_EQ(players->Asked, (std::vector<std::string>{"tracks p1", "replays p1", "replays p2"}));
}

TEST_F(DevListPopupsTest, BackofficePopupsOpenOnlyInADevelopmentBuildAndWithTheirParameters)
{
    // `parameters` is a factory, so each opening gets a fresh object; it returns null for popups
    // that take no parameters.
    struct Case
    {
        const char* name;
        std::type_index type;
        std::function<std::shared_ptr<Popup::IParameters>()> parameters;
    };
    // The course and replay lists share one parameter type, so they share this factory.
    const auto player = [] { return std::make_shared<DevPlayerListPopup::Parameters>("p1"); };
    const std::vector<Case> cases = {
        {"DevPlayersPopup", typeid(DevPlayersPopup), [] { return nullptr; }},
        {"DevInventoryPopup", typeid(DevInventoryPopup),
         [] { return std::make_shared<DevInventoryPopup::Parameters>("p1"); }},
        {"DevPutItemPopup", typeid(DevPutItemPopup),
         [] { return std::make_shared<DevPutItemPopup::Parameters>(nullptr); }},
        {"DevCodeListPopup", typeid(DevCodeListPopup), [] { return nullptr; }},
        {"DevCodePopup", typeid(DevCodePopup), [] { return std::make_shared<DevCodePopup::Parameters>(nullptr); }},
        {"DevTextInputPopup", typeid(DevTextInputPopup), [] { return nullptr; }},
        {"DevTracksPopup", typeid(DevTracksPopup), player},
        {"DevReplaysPopup", typeid(DevReplaysPopup), player},
    };
    // Each popup goes through up to three openings: refused by the build type, refused by its
    // parameters, and accepted.
    for (const Case& c : cases)
    {
        Popup* popup = manager.GetPopupByType(c.type);
        ASSERT_NE(popup, nullptr) << c.name << " is in the menu scene";

        // The right parameters are passed here, so the build type is the only thing left to refuse
        // the popup.
        engine::Platform::Get().SetDevelopmentBuild(false);
        engine::LogCapture log;
        manager.OpenPopup(c.type, c.parameters());
        menu.Flush();
        EXPECT_FALSE(popup->IsVisible()) << c.name;
        EXPECT_TRUE(log.HasLine(engine::LogLevel::Error,
                                std::string(c.name) + " is only available in development builds"));

        engine::Platform::Get().SetDevelopmentBuild(true);
        // Popups without parameters have nothing to get wrong and skip this step.
        if (c.parameters() != nullptr)
        {
            // Drops the development-build error, so that the next check sees only what this
            // opening logs.
            log.Clear();
            // A plain base object is not null but has the wrong type, so the popup has to check
            // the type and not merely the pointer.
            manager.OpenPopup(c.type, std::make_shared<Popup::IParameters>());
            menu.Flush();
            EXPECT_FALSE(popup->IsVisible()) << c.name << " without its parameters";
            EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "invalid parameters")) << c.name;
        }
        // The same popup opens normally after both refusals, so neither leaves it stuck. It is
        // closed again so that the next case starts without it.
        manager.OpenPopup(c.type, c.parameters());
        menu.Flush();
        EXPECT_TRUE(popup->IsOpen()) << c.name;
        popup->Close();
        menu.Flush();
    }
}

} // namespace
} // namespace korveld::menutest
