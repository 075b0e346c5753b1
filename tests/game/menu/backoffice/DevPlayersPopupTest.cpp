// The back-office player list on a stand-in player controller, with scripted clicks through its confirmation
// dialogs (build/<preset>/artifacts/ui/popup_devplayers.png).

#include "game/menu/backoffice/DevPlayersPopup.h"

#include "engine/input/KeyCode.h"
#include "engine/scene/Transform.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "tests/game/menu/backoffice/BackofficeFixture.h"

namespace korveld::menutest
{
namespace
{

using Action = PlayerElement::PlayerAction;

// Derives every text and count from the index, so an expected value can be worked out by hand:
// player 3 is "id-3" and "racer3", with 3 replays and 6 tracks.
PlayerBackofficeData Player(int i, bool verified, bool banned, float drift)
{
    PlayerBackofficeData p;
    p.Id = "id-" + std::to_string(i);
    p.Username = "racer" + std::to_string(i);
    p.Email = "racer" + std::to_string(i) + "@korveld.test";
    p.Drift = drift;
    p.IsVerified = verified;
    p.IsBanned = banned;
    // A fixed UTC moment, so that what the rows show does not depend on the clock.
    p.CreatedTime = DateTime::FromParts(2026, 11, 3, 12, 0, 0, 0, DateTimeKind::Utc).Value();
    p.ReplayCount = i;
    p.TrackCount = 2 * i;
    return p;
}

class DevPlayersPopupTest : public BackofficeFixture
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the fake that `players` points to.
        BackofficeFixture::SetUp();
        for (int i = 0; i < 20; ++i)
        {
            // Every third player from 0 on is unverified, and 1, 5, 9, 13 and 17 are banned. So
            // row 0 is unverified and not banned, row 1 is verified and banned, and row 2 is
            // verified and not banned. Drift grows by 0.1 from 0.5, which makes 0.60 for player 1
            // and 1.20 for player 7.
            players->Players.push_back(Player(i, i % 3 != 0, i % 4 == 1, 0.5f + 0.1f * static_cast<float>(i)));
        }
        // Opened only after the players are stored, because opening already fetches the first
        // page.
        popup = manager.OpenPopup<DevPlayersPopup>();
        ASSERT_NE(popup, nullptr);
        menu.Flush();
    }

    DevPlayersPopup* popup = nullptr;
};

} // namespace

TEST_F(DevPlayersPopupTest, RowsShowAPageOfPlayersAndPagingMovesTheOffset)
{
    std::vector<PlayerElement*> rows = popup->Rows();
    // A page holds eight rows, although 20 players are stored.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1]->TextPlayerName->GetText(), "racer1");
    EXPECT_EQ(rows[1]->TextPlayerEmail->GetText(), "racer1@korveld.test");
    EXPECT_EQ(rows[1]->TextAvgScore->GetText(), "0.60");
    EXPECT_EQ(rows[1]->TextAvgScore->GetColor(), engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(rows[7]->TextAvgScore->GetColor(), engine::Color(1.0f, 0.0f, 0.0f, 1.0f)) << "1.20 is above 1";
    EXPECT_EQ(FirstTextIn(*rows[0]->ButtonValidated->GetGameObject())->GetText(), "not validated");
    EXPECT_EQ(FirstTextIn(*rows[1]->ButtonBanned->GetGameObject())->GetText(), "banned");
    EXPECT_EQ(rows[3]->TracksText->GetText(), "Tracks (6)");
    EXPECT_EQ(rows[3]->ReplaysText->GetText(), "Replays (3)");
    menu.Snapshot("popup_devplayers");

    struct Step
    {
        engine::Button* button;
        std::int32_t offset;
    };
    // The steps build on one another. Prev at 0 stays at 0, Next adds 8, and Prev10 goes back 80
    // but not below 0: 16 becomes 0, and 392 becomes 312. The end of the list does not stop
    // paging, so offset 400 is reached with only 20 players.
    for (const Step& step : {Step{popup->ButtonPrev, 0}, Step{popup->ButtonNext, 8}, Step{popup->ButtonNext, 16},
                             Step{popup->ButtonPrev10, 0}, Step{popup->ButtonNext10, 400}, Step{popup->ButtonPrev, 392},
                             Step{popup->ButtonPrev10, 312}})
    {
        Click(step.button);
        EXPECT_EQ(popup->Offset(), step.offset);
        // The offset the popup reports must also be the one it requested.
        EXPECT_EQ(players->Offsets.back(), step.offset);
    }
    EXPECT_TRUE(popup->Rows().empty()) << "an empty page lists nothing";

    // A refused list keeps the rows and shows the message.
    Click(popup->ButtonPrev10); // back to 232: still empty
    popup->Close();
    menu.Flush();
    EXPECT_TRUE(popup->Rows().empty());
    // Set while the popup is closed, so the refusal hits the first fetch of the new opening.
    players->ListsSucceed = false;
    manager.OpenPopup<DevPlayersPopup>();
    menu.Flush();
    EXPECT_EQ(players->Offsets.back(), 0) << "every opening starts at the first page";
    EXPECT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
}

TEST_F(DevPlayersPopupTest, ActionsGoOutOnlyAfterTheirConfirmation)
{
    // The rows are read again after each action that reloads the page, so that no row pointer from
    // before a reload is used.
    std::vector<PlayerElement*> rows = popup->Rows();
    // Validate on a validated row does nothing; on an unvalidated one it asks first.
    Click(rows[1]->ButtonValidated);
    EXPECT_FALSE(manager.IsPopupOpen(typeid(DialogPopup)));
    Click(rows[0]->ButtonValidated);
    EXPECT_EQ(manager.GetPopup<DialogPopup>()->MessageText->GetText(), "Validate Player?");
    Answer(1);
    EXPECT_TRUE(players->Actions.empty()) << "No sends nothing";
    // Declining did not reload, so the same row can be clicked again.
    Click(rows[0]->ButtonValidated);
    Answer(0);
    ASSERT_EQ(players->Actions.size(), 1u);
    EXPECT_EQ(players->Actions[0], (StandInBackoffice::Executed{"id-0", "verify", "Your account was validated"}));
    EXPECT_EQ(players->Offsets.back(), 0) << "a done action reloads the page";

    // The banned button unbans a banned row.
    rows = popup->Rows();
    // Player 1 is banned, so the same button that bans others offers to unban here.
    Click(rows[1]->ButtonBanned);
    EXPECT_EQ(manager.GetPopup<DialogPopup>()->MessageText->GetText(), "Unban Player?");
    Answer(0);
    EXPECT_EQ(players->Actions.back(), (StandInBackoffice::Executed{"id-1", "unban", "Your were unbanned"}));

    // Ban: a cancelled reason bans nobody, a confirmed one goes with the ban.
    rows = popup->Rows();
    // Player 2 is not banned. Banning takes two steps, the confirmation and then a reason, and the
    // action goes out only after both.
    Click(rows[2]->ButtonBanned);
    EXPECT_EQ(manager.GetPopup<DialogPopup>()->MessageText->GetText(), "Ban Player?");
    Answer(0);
    auto* reason = manager.GetPopup<InputFieldPopup>();
    ASSERT_TRUE(reason->IsOpen());
    EXPECT_EQ(reason->TitleText->GetText(), "Enter ban reason");
    // Text is entered before the cancel to show that a typed reason alone does not send the ban.
    reason->InputField->SetText("cheating");
    menu.Drive().Key(engine::KeyCode::Escape);
    menu.Flush();
    EXPECT_EQ(players->Actions.size(), 2u) << "cancelled: nothing sent";
    // After the cancel the whole sequence starts over with the confirmation.
    Click(rows[2]->ButtonBanned);
    Answer(0);
    reason->InputField->SetText("cheating");
    // The change handler is run by hand after the text is set and before the confirming click.
    reason->OnInputChange();
    Click(reason->Button);
    EXPECT_EQ(players->Actions.back(), (StandInBackoffice::Executed{"id-2", "ban", "cheating"}));

    // Delete asks with its own warning; a refused action shows the message and does not reload.
    players->ChangesSucceed = false;
    // Taken before the refused delete; an equal number afterwards means that the page was not
    // fetched again.
    const std::size_t requests = players->Offsets.size();
    rows = popup->Rows();
    Click(rows[4]->ButtonDelete);
    EXPECT_EQ(manager.GetPopup<DialogPopup>()->MessageText->GetText(), "DELETE Player? This cannot be undone!");
    Answer(0);
    // The fake records the action although it refuses it, so this proves the request was sent with
    // the right id and reason.
    EXPECT_EQ(players->Actions.back(), (StandInBackoffice::Executed{"id-4", "delete", "Deleted by admin"}));
    EXPECT_EQ(players->Offsets.size(), requests);
    EXPECT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
    EXPECT_EQ(manager.GetPopup<ErrorMessagePopup>()->MessageText->GetText(), "not allowed");
}

TEST_F(DevPlayersPopupTest, RowButtonsOpenThatPlayersInventoryCoursesAndReplays)
{
    struct Case
    {
        // A pointer to member, so that one loop can pick a different button from the row on each
        // turn.
        engine::Button* PlayerElement::*button;
        std::type_index popup;
    };
    for (const Case& c : {Case{&PlayerElement::ButtonInventory, typeid(DevInventoryPopup)},
                          Case{&PlayerElement::ButtonTracks, typeid(DevTracksPopup)},
                          Case{&PlayerElement::ButtonReplays, typeid(DevReplaysPopup)}})
    {
        // Row 5 of the first page is player 5, whose id must reach the opened popup.
        Click(popup->Rows()[5]->*c.button);
        Popup* opened = manager.GetPopupByType(c.popup);
        ASSERT_TRUE(opened->IsOpen());
        // The inventory popup and the two list popups are reached through different types, so both
        // casts are tried and the one that fits supplies the player id. Courses and replays share
        // `DevPlayerListPopup`.
        const auto* inventory = dynamic_cast<DevInventoryPopup*>(opened);
        const auto* list = dynamic_cast<DevPlayerListPopup*>(opened);
        EXPECT_EQ(inventory != nullptr ? inventory->PlayerId() : list->PlayerId(), "id-5");
        opened->Close();
        menu.Flush();
    }
    // One fetch per opened popup, each of its own kind and for the clicked player.
    EXPECT_EQ(players->Asked, (std::vector<std::string>{"inventory id-5", "tracks id-5", "replays id-5"}));
    EXPECT_TRUE(popup->IsOpen()) << "the list stays open below";
}

} // namespace korveld::menutest
