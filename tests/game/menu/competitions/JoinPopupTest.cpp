// The join popup's answer to each join outcome, in the menu the content builder writes.
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/MenuManager.h"
#include "game/menu/competitions/JoinPopup.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

// Calls the join popup's callback by hand with one outcome per table row, then reads what the
// popup did: stayed open or closed, stored a result, opened a dialog or sent a message. One menu
// and one popup serve the whole test, so each case first closes what the previous one left and
// opens the popup afresh. The table is followed by the second dialog option and by cancelling.
TEST(JoinPopupTest, EachOutcomeClosesOrKeepsThePopupWithItsAnswer)
{
    struct Case
    {
        const char* name;
        EJoinRequestResult result;
        bool stillOpen;
        bool accessGranted;
        std::string dialog;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"code accepted", EJoinRequestResult::CodeAccepted, false, true,
         "Code accepted, you can now participate in this challenge.", ""},
        {"code invalid", EJoinRequestResult::CodeInvalid, true, false,
         "Invalid Code. Send a request to the challenge creator instead?", ""},
        {"request sent", EJoinRequestResult::RequestSent, false, false, "",
         "Join request sent to challenge owner. You will be notified when it is accepted."},
        {"error", EJoinRequestResult::Error, true, false, "", ""},
    };
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    ASSERT_TRUE(menu.Settle());
    MenuManager& manager = menu.Menu();
    auto* join = manager.GetPopup<JoinPopup>();
    ASSERT_NE(join, nullptr);
    for (const Case& c : cases)
    {
        manager.ClosePopups();
        manager.OpenPopup(typeid(JoinPopup), std::make_shared<JoinPopup::Parameters>("challenge-7"));
        // Set after opening, so the check at the end of the case is about text entered during this
        // opening.
        join->CodeInputField->SetText("ABC123");
        menu.Flush();
        if (c.result == EJoinRequestResult::CodeAccepted)
        {
            menu.Snapshot("join_popup");
        }
        // Counted before the callback, so a message still queued from an earlier case is not taken
        // for this one's.
        const std::size_t queued = manager.QueuedMessageCount();
        // The text passed here is in no expected answer; for the error outcome the popup itself
        // must show neither a dialog nor a message.
        join->JoinCallback(c.result, "server text");
        EXPECT_EQ(join->ChallengeId(), "challenge-7") << c.name;
        EXPECT_EQ(join->IsOpeningOrOpen(), c.stillOpen) << c.name;
        const auto* result = dynamic_cast<const JoinPopup::Result*>(join->GetResult().get());
        if (!c.stillOpen)
        {
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(result->AccessGranted, c.accessGranted) << c.name;
        }
        auto* dialog = manager.GetPopup<DialogPopup>();
        EXPECT_EQ(dialog->IsOpeningOrOpen(), !c.dialog.empty()) << c.name;
        if (!c.dialog.empty())
        {
            EXPECT_EQ(dialog->MessageText->GetText(), c.dialog) << c.name;
        }
        // A new message either waits in the queue or is already on the screen, so both places
        // count as an answer.
        const bool messaged = manager.QueuedMessageCount() > queued || manager.IsPopupOpen(typeid(ErrorMessagePopup));
        EXPECT_EQ(messaged, !c.message.empty()) << c.name;
        // The typed code stays for another try.
        EXPECT_EQ(join->CodeInputField->GetText(), "ABC123") << c.name;
        menu.Flush();
    }
    // "No" on the question keeps the popup open.
    manager.ClosePopups();
    manager.OpenPopup(typeid(JoinPopup), std::make_shared<JoinPopup::Parameters>("challenge-7"));
    join->DialogCallback(1);
    EXPECT_TRUE(join->IsOpeningOrOpen());
    join->OnCancelClick();
    const auto* cancelled = dynamic_cast<const JoinPopup::Result*>(join->GetResult().get());
    // Cancelling leaves a result that denies access, not a null one.
    ASSERT_NE(cancelled, nullptr);
    EXPECT_FALSE(cancelled->AccessGranted);
}

} // namespace
} // namespace korveld::menu
