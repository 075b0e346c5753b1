// The menu framework headless: the bootstrap into the start page, page transitions with history, delays and
// recovery, popups with modal results, Escape routing and the message queue, on the menu interface the content
// builder writes.

#include "engine/core/Log.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuDevPage.h"
#include "game/core/StateService.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using engine::KeyCode;

class MenuManagerTest : public ::testing::Test
{
protected:
    MenuTestHost menu;
    // Bound through menu, so it has to be declared after it.
    MenuManager& manager = menu.Menu();

    template <class T> T* Page() { return manager.GetPage<T>(); }
    /// Steps of one page, in order ("Prepare", "Open", ...).
    static std::vector<std::string> StepsOf(const std::string& page)
    {
        std::vector<std::string> steps;
        for (const StepRecord& record : StandInPage::Steps())
        {
            if (record.page == page)
            {
                steps.push_back(record.step);
            }
        }
        return steps;
    }
    // Walks the whole list so that the latest match wins, and returns null if there is none. The
    // pointer refers into the shared list and is dead once that is cleared.
    static const StepRecord* LastStep(const std::string& page, const std::string& step)
    {
        const StepRecord* found = nullptr;
        for (const StepRecord& record : StandInPage::Steps())
        {
            if (record.page == page && record.step == step)
            {
                found = &record;
            }
        }
        return found;
    }
    ErrorMessagePopup* Message() { return manager.GetPopup<ErrorMessagePopup>(); }
    std::string MessageText() { return Message()->MessageText->GetText(); }
    // The click only takes effect once the menu has been flushed, which also lets a waiting
    // message open.
    void ClickOk()
    {
        menu.Drive().Click(*Message()->ButtonOk->GetGameObject());
        menu.Flush();
    }
};

TEST_F(MenuManagerTest, BootstrapSetsUpEverythingHiddenAndOpensTheStartPage)
{
    // Captured before Settle because initialization, with the two lines checked below, runs inside
    // it.
    engine::LogCapture log;
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "initializing menumanager"));
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "menumanager initialized"));
    StartPage* start = Page<StartPage>();
    EXPECT_EQ(manager.GetActivePage(), start);
    EXPECT_EQ(start->PageState(), MenuPage::EPageState::Open);
    EXPECT_TRUE(start->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(StepsOf("Start"), (std::vector<std::string>{"Prepare", "Open", "Opened"}));
    EXPECT_FALSE(Page<PageB>()->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(Page<MenuDevPage>()->GetGameObject()->IsActiveSelf());
    for (Popup* popup : manager.Popups)
    {
        EXPECT_FALSE(popup->IsVisible()) << popup->TypeName();
        EXPECT_EQ(popup->GetTransitionState(), Popup::TransitionState::Closed);
    }
    EXPECT_TRUE(manager.PopupStack().empty());
    // The history holds pages that were left, so the page now open is not in it.
    EXPECT_TRUE(manager.History().empty());
}

// Going forward adds the page being left: Start to B to C gives [Start, B] while C is open. Going
// back takes the last entry off and opens it, which leaves [Start].
TEST_F(MenuManagerTest, ForwardAndBackKeepTheHistory)
{
    ASSERT_TRUE(menu.Settle());
    manager.TransitionTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());
    manager.TransitionTo(typeid(PageC));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(PageC)));
    EXPECT_EQ(manager.History(), (std::vector<std::type_index>{typeid(StartPage), typeid(PageB)}));
    EXPECT_TRUE(manager.IsPageInHistory(typeid(PageB)));
    EXPECT_FALSE(Page<PageB>()->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(Page<PageB>()->PageState(), MenuPage::EPageState::Closed);

    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(PageB)));
    EXPECT_TRUE(LastStep("B", "Open")->back);
    EXPECT_EQ(manager.History(), (std::vector<std::type_index>{typeid(StartPage)}));

    // Back to a type that is not in the history: the history empties and the start page opens.
    manager.TransitionTo(typeid(PageC));
    ASSERT_TRUE(menu.Settle());
    manager.TransitionBackTo(typeid(StandInMain));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));
    EXPECT_TRUE(manager.History().empty());

    // Back with an empty history opens the start page as a back move.
    StandInPage::Steps().clear();
    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));
    ASSERT_NE(LastStep("Start", "Open"), nullptr);
    EXPECT_TRUE(LastStep("Start", "Open")->back);
}

// B appears both in the history and as the open page. Going back to it drops C and then takes B
// itself off, so [Start, B, C] becomes [Start] and B is not listed behind itself.
TEST_F(MenuManagerTest, BackToATypeDropsTheNewerEntries)
{
    ASSERT_TRUE(menu.Settle());
    for (std::type_index type : {std::type_index(typeid(PageB)), std::type_index(typeid(PageC)),
                                 std::type_index(typeid(PageB))})
    {
        manager.TransitionTo(type);
        ASSERT_TRUE(menu.Settle());
    }
    ASSERT_EQ(manager.History().size(), 3u); // Start, B, C
    manager.TransitionBackTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(PageB)));
    EXPECT_EQ(manager.History(), (std::vector<std::type_index>{typeid(StartPage)}));
}

TEST_F(MenuManagerTest, BackDuringATransitionDoesNothing)
{
    engine::LogCapture log;
    ASSERT_TRUE(menu.Settle());
    // Half a second of preparation keeps the transition running beyond the single frame below, so
    // the back move really arrives in the middle of it.
    Page<PageB>()->PrepareSeconds = 0.5;
    manager.TransitionTo(typeid(PageB));
    menu.Host().Frame();
    ASSERT_TRUE(manager.IsInTransition());
    manager.TransitionBack();
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "TransitionBack: already in transition, cancelling"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(PageB)));
    // The one entry is the start page, added by the forward move; the cancelled back move took
    // nothing off.
    EXPECT_EQ(manager.History().size(), 1u);
}

// A page can be asked for by its own class or by the class directly above it, so callers can name
// a base while a derived page is registered.
TEST(MenuPageLookupTest, FindsTheClassOrItsDirectBase)
{
    MenuTestHost withMain(
        [](engine::GameObject& pages, MenuManager& m)
        {
            // The default pages are added by hand here, and the extra page becomes known to the
            // manager by being pushed to MenuPages.
            MenuTestHost::DefaultPages()(pages, m);
            auto* main = pages.CreateChild("Main")->AddComponent<StandInMain>();
            main->GetGameObject()->AddComponent<engine::RectTransform>();
            m.MenuPages.push_back(main);
        });
    MenuManager& m = withMain.Menu();
    EXPECT_NE(m.GetPageByType(typeid(StandInMainBase)), nullptr);
    EXPECT_EQ(m.GetPageByType(typeid(StandInMainBase)), m.GetPageByType(typeid(StandInMain)));
    // A base further up is neither the class nor its direct base.
    EXPECT_EQ(m.GetPageByType(typeid(StandInPage)), nullptr);
}

// The delay and the preparation start together, so the wait is the longer of the two: 2.0 s
// against 1.5 s gives 2.0, and 0.5 s against 1.5 s gives 1.5. Run one after the other they would
// take 3.5 s and 2.0 s.
TEST_F(MenuManagerTest, TheOpeningDelayOverlapsThePreparation)
{
    ASSERT_TRUE(menu.Settle());
    struct Case
    {
        double prepare;
        float expectedWait;
    };
    // The old page closes when both the preparation and the delay of 1.5 s are over.
    for (const Case& c : {Case{2.0, 2.0f}, Case{0.5, 1.5f}})
    {
        // Puts the start page back, since the first round leaves B open.
        manager.TransitionBackTo(typeid(StartPage));
        ASSERT_TRUE(menu.Settle());
        Page<PageB>()->PrepareSeconds = c.prepare;
        StandInPage::Steps().clear();
        manager.TransitionTo(typeid(PageB), nullptr, 1.5f);
        ASSERT_TRUE(menu.Settle(400));
        const float started = LastStep("B", "Prepare")->time;
        const float closed = LastStep("Start", "Close")->time;
        EXPECT_NEAR(closed - started, c.expectedWait, 0.05f) << "prepare " << c.prepare;
    }
}

// When a page fails to open, the page before it is opened again, the history goes back to what it
// was and the reason is shown in a message popup. The transition lock must be released on this
// path too, or no later transition would run.
TEST_F(MenuManagerTest, AFailedOpenReturnsToThePreviousPageAndTellsThePlayer)
{
    engine::LogCapture log;
    ASSERT_TRUE(menu.Settle());
    manager.TransitionTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());
    const std::vector<std::type_index> before = manager.History();
    Page<PageC>()->FailOpen = "no data";
    manager.TransitionTo(typeid(PageC));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "opening page failed, reason: no data"));
    EXPECT_EQ(manager.History(), before);
    EXPECT_EQ(manager.GetActivePage(), Page<PageB>());
    EXPECT_EQ(Page<PageB>()->PageState(), MenuPage::EPageState::Open);
    EXPECT_TRUE(Page<PageB>()->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(Page<PageC>()->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(Page<PageC>()->PageState(), MenuPage::EPageState::Closed);
    // The message is looked for only after a flush, once the recovery has settled.
    menu.Flush();
    ASSERT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
    EXPECT_EQ(MessageText(), "no data\n\nIf the problem persists, please contact " +
                                 InstallationSettings::Current().SupportAddress);
    ClickOk();

    // The lock was released: the next transition runs, and a failed back move leaves the history as it left it.
    Page<PageC>()->FailOpen.clear();
    manager.TransitionTo(typeid(PageC));
    ASSERT_TRUE(menu.Settle());
    Page<PageB>()->FailOpen = "gone";
    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    // The forward move had made the history [Start, B]. The failed back move has already taken B
    // off and does not put it back, although C stays the open page.
    EXPECT_EQ(manager.History(), (std::vector<std::type_index>{typeid(StartPage)}));
    EXPECT_EQ(manager.GetActivePage(), Page<PageC>());
}

// The first opening has no earlier page to return to, so the menu is left with its error message
// and no page.
TEST(MenuStartTest, AStartPageThatCannotOpenLeavesTheMenuWithoutAPage)
{
    MenuTestHost failing;
    // Has to be set before Settle, which performs the first opening.
    static_cast<StandInPage*>(failing.Menu().StartPage)->FailOpen = "broken";
    ASSERT_TRUE(failing.Settle());
    failing.Flush();
    EXPECT_FALSE(failing.Menu().StartPage->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(failing.Menu().IsPopupOpen(typeid(ErrorMessagePopup)));
}

// A popup can be open only once at a time; a second request returns null and logs an error. A
// modal call suspends its task until the popup closes and then yields the chosen result, or null
// if it was dismissed.
TEST_F(MenuManagerTest, PopupsOpenOnceAndAnswerModally)
{
    engine::LogCapture log;
    ASSERT_TRUE(menu.Settle());
    // A type no popup was ever made for, so the lookup has to fail.
    struct Missing : Popup
    {
    };
    EXPECT_EQ(manager.OpenPopup(typeid(Missing)), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "does not exist"));

    std::shared_ptr<Popup::IResult> answer;
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
    // variable that outlives the task; a temporary would leave it with dangling references.
    auto modal = [&]() -> engine::Task<void>
    {
        answer = co_await manager.DisplayPopupModal(
            typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>("Really?", "Yes", "No", nullptr));
        done = true;
    };
    manager.StartTask(modal());
    menu.Flush();
    auto* dialog = manager.GetPopup<DialogPopup>();
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "Really?");
    EXPECT_EQ(manager.OpenPopup(typeid(DialogPopup)), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "already open, can not open multiple times"));

    // The options count from 0 in the order of the parameters, so child 1 is "No" and matches the
    // SelectedOption of 1 below.
    engine::GameObject* no = dialog->ButtonSpace->GetTransform()->GetChild(1)->GetGameObject();
    EXPECT_EQ(no->GetComponentsInChildren<engine::Text>().front()->GetText(), "No");
    menu.Drive().Click(*no);
    menu.Flush();
    ASSERT_TRUE(done);
    auto* chosen = dynamic_cast<DialogPopup::Result*>(answer.get());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->SelectedOption, 1);
    EXPECT_FALSE(manager.IsPopupOpen(typeid(DialogPopup)));
    EXPECT_FALSE(dialog->IsVisible());

    // Closed by Escape: no result.
    done = false;
    manager.StartTask(modal());
    menu.Flush();
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    EXPECT_TRUE(done);
    // The variable still held the result of the first round, so null shows that the second one
    // really delivered an empty answer.
    EXPECT_EQ(answer, nullptr);
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage))); // the page did not take the same Escape
}

// Escape is offered to the topmost popup alone, and the page gets it only when no popup is open.
// The steps below go through a popup that ignores it, one above it that closes, and finally the
// page, which goes back.
TEST_F(MenuManagerTest, EscapeGoesToTheTopPopupAndOtherwiseToThePage)
{
    ASSERT_TRUE(menu.Settle());
    manager.TransitionTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());

    // A popup that does not allow cancelling swallows Escape; so does one that is not the top one.
    manager.OpenPopup(typeid(LoadingPopup));
    menu.Flush();
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    EXPECT_TRUE(manager.IsPopupOpen(typeid(LoadingPopup)));
    EXPECT_TRUE(manager.IsPageOpen(typeid(PageB)));
    manager.OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>("Top", "Ok", nullptr));
    menu.Flush();
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    EXPECT_FALSE(manager.IsPopupOpen(typeid(DialogPopup)));
    // One key press closes one popup; the loading popup underneath must not see the same Escape.
    EXPECT_TRUE(manager.IsPopupOpen(typeid(LoadingPopup)));
    manager.ClosePopup(typeid(LoadingPopup));
    manager.ClosePopup(typeid(DialogPopup)); // not open: nothing changes
    EXPECT_TRUE(manager.PopupStack().empty());

    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));
}

// Ordinary messages wait in a queue, and OK on one brings up the next in the order they were
// queued. A critical message does not wait: it clears the queue and the popup stack, and its OK
// leads to the start page with an empty history.
TEST_F(MenuManagerTest, MessagesShowOneAtATimeAndACriticalOneReturnsToTheStart)
{
    ASSERT_TRUE(menu.Settle());
    for (const char* text : {"first", "second", "third"})
    {
        manager.QueuePopupMessage(text, false);
    }
    menu.Flush();
    for (const char* text : {"first", "second"})
    {
        ASSERT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
        EXPECT_EQ(MessageText(), text);
        ClickOk();
    }
    EXPECT_EQ(MessageText(), "third");
    menu.Snapshot("menu_message");

    // A critical message meanwhile drops what waits, hides every popup and returns to the start on OK.
    manager.TransitionTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());
    manager.QueuePopupMessage("never shown", false);
    manager.OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>("Below", "Ok", nullptr));
    // Set by hand to stand for a failure elsewhere; the return to the start page has to clear it
    // again.
    StateService::Get().ErrorState = true;
    manager.QueuePopupMessage("fatal", true);
    menu.Flush();
    // Both the dialog and the earlier message are gone from the stack, and the same message popup
    // now shows the critical text.
    EXPECT_EQ(manager.PopupStack(), (std::vector<Popup*>{Message()}));
    EXPECT_EQ(MessageText(), "fatal");
    EXPECT_EQ(manager.QueuedMessageCount(), 0u);
    ClickOk();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));
    EXPECT_TRUE(manager.History().empty());
    EXPECT_FALSE(Page<PageB>()->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(StateService::Get().ErrorState);
    EXPECT_TRUE(manager.PopupStack().empty());
}

// A critical error reaches the player as the given text followed by a fixed explanation and the
// support address. Closing that message in either way returns to the start page, and the menu has
// to keep reacting to the loading state afterwards.
TEST_F(MenuManagerTest, CriticalErrorsAndLowMemory)
{
    ASSERT_TRUE(menu.Settle());
    manager.TransitionTo(typeid(PageB));
    ASSERT_TRUE(menu.Settle());
    manager.OnCriticalError("server gone");
    menu.Flush();
    ASSERT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
    EXPECT_EQ(MessageText(), "server gone\nThe game will now try to return to the main menu.\nIf this problem "
                             "persists, please contact " +
                                 InstallationSettings::Current().SupportAddress);
    EXPECT_TRUE(Message()->ReturnsToLogin());
    menu.Drive().Key(KeyCode::Escape); // Escape closes it like OK, and returns to the start as well
    menu.Flush();
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));

    // After the return to the start, loading still drives the loading popup.
    LoadingState& loading = *StateService::Get().LoadingState;
    // The true asks for a progress display, so the percentage text becomes visible: 0.42 is shown
    // as "42%", with the category and its detail joined as the message.
    loading.Push("Tracks", true);
    loading.Update("Tracks", "list", 0.42f);
    menu.Flush();
    auto* popup = manager.GetPopup<LoadingPopup>();
    ASSERT_TRUE(manager.IsPopupOpen(typeid(LoadingPopup)));
    EXPECT_EQ(popup->TextMessage->GetText(), "Tracks list");
    EXPECT_EQ(popup->TextProgress->GetText(), "42%");
    EXPECT_TRUE(popup->TextProgress->GetGameObject()->IsActiveSelf());
    menu.Snapshot("menu_loading");
    // Removing the last category ends the loading, which closes the popup without a direct call to
    // it.
    loading.Remove("Tracks");
    menu.Flush();
    EXPECT_FALSE(manager.IsPopupOpen(typeid(LoadingPopup)));
}

// The first option answers true; closing the dialog without choosing counts as false.
TEST_F(MenuManagerTest, TheNoNetworkDialogAnswersByOption)
{
    ASSERT_TRUE(menu.Settle());
    struct Case
    {
        int option; // -1: closed with Escape
        bool expected;
    };
    for (const Case& c : {Case{0, true}, Case{-1, false}})
    {
        // Starts empty in each round, so a question that was never answered can be told apart from
        // the answer false.
        std::optional<bool> answer;
        // Named for the same reason as the modal lambda above: the suspended coroutine still uses
        // its captures.
        auto ask = [&]() -> engine::Task<void> { answer = co_await manager.OnNoNetworkConnection(); };
        manager.StartTask(ask());
        menu.Flush();
        auto* dialog = manager.GetPopup<DialogPopup>();
        ASSERT_TRUE(dialog->IsOpen());
        EXPECT_EQ(dialog->MessageText->GetText(), "No internet connection available");
        if (c.option >= 0)
        {
            menu.Drive().Click(*dialog->ButtonSpace->GetTransform()->GetChild(static_cast<std::size_t>(c.option))->GetGameObject());
        }
        else
        {
            menu.Drive().Key(KeyCode::Escape);
        }
        menu.Flush();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.expected);
    }
    EXPECT_TRUE(manager.IsPageOpen(typeid(StartPage)));
}

} // namespace
} // namespace korveld::menutest
