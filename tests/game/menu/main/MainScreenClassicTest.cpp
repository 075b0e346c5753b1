// The classic main screen: which competitions its tab lists, and the page itself in the menu the content builder
// writes, reached from the login page (the start page) and drawn for people to look at.
#include "game/menu/main/MainScreenClassic.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IMainScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/StateService.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/profile/Player.h"
#include "game/model/ChallengeOverview.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/ScreenFakes.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

// Makes count entries whose ids are the prefix plus an index, so Entries("c", 3, ...) answers c0,
// c1 and c2. A count of 0 answers an empty list, which the tables use for a group that is absent.
std::vector<ChallengeOverview::Entry> Entries(const std::string& prefix, int count, ChallengeFlags flags)
{
    std::vector<ChallengeOverview::Entry> entries;
    for (int i = 0; i < count; ++i)
    {
        ChallengeOverview::Entry entry;
        entry.Id = prefix + std::to_string(i);
        entry.Name = prefix + " " + std::to_string(i);
        entry.Flags = flags;
        // Even indexes are active and odd ones are not. The first entry of a group is therefore
        // active, and a group of two or more also holds an inactive one, such as c1.
        entry.Active = i % 2 == 0;
        entries.push_back(entry);
    }
    return entries;
}

// Reduces the items to their ids in list order, so one comparison checks the choice, the order and
// the length together.
std::vector<std::string> Ids(const std::vector<CompetitionsTabEntries::Item>& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
    {
        ids.push_back(item.Id);
    }
    return ids;
}

// Runs Select over a table of group sizes. The left side takes tutorials, then collections; the
// right side takes official, featured, then community entries. A later group only gets the places
// the earlier ones left: with a maximum of 4, one tutorial leaves room for three of the six
// collections.
TEST(CompetitionsTabTest, EachSideTakesItsGroupsInOrderUpToItsMaximum)
{
    struct Case
    {
        const char* name;
        int tutorials, collections, official, featured, community;
        // Each maximum limits a whole side, not a single group. A maximum of 0 leaves that side
        // empty.
        int tutorialsMax, competitionsMax;
        std::vector<std::string> left, right;
        // The count is official plus featured before the cut, without community. The first case
        // lists five competitions but counts 3 + 4 = 7, and the last lists none but still counts 2
        // + 2 = 4.
        int count;
    };
    const std::vector<Case> cases = {
        {"official then featured, community cut", 0, 0, 3, 4, 2, 4, 5, {}, {"o0", "o1", "o2", "f0", "f1"}, 7},
        {"one tutorial then collections", 1, 6, 0, 0, 0, 4, 5, {"t0", "c0", "c1", "c2"}, {}, 0},
        {"tutorials fill the side alone", 5, 2, 0, 0, 0, 4, 5, {"t0", "t1", "t2", "t3"}, {}, 0},
        {"community after the others", 0, 0, 1, 0, 3, 4, 3, {}, {"o0", "m0", "m1"}, 1},
        {"nothing listed with maxima of 0", 2, 2, 2, 2, 2, 0, 0, {}, {}, 4},
    };
    for (const Case& c : cases)
    {
        ChallengeOverview overview;
        overview.Tutorials = Entries("t", c.tutorials, ChallengeFlags::Tutorial);
        overview.Collections = Entries("c", c.collections, ChallengeFlags::Collection);
        overview.Official = Entries("o", c.official, ChallengeFlags::OfficialRegular);
        overview.Featured = Entries("f", c.featured, ChallengeFlags::CommunityFeatured);
        overview.Community = Entries("m", c.community, ChallengeFlags::None);
        const CompetitionsTabEntries entries =
            CompetitionsTabEntries::Select(overview, c.tutorialsMax, c.competitionsMax);
        EXPECT_EQ(Ids(entries.Left), c.left) << c.name;
        EXPECT_EQ(Ids(entries.Right), c.right) << c.name;
        EXPECT_EQ(entries.CompetitionCount, c.count) << c.name;
        // Collections and tutorials always count as active; competitions keep their own flag.
        for (const auto& item : entries.Left)
        {
            // In the second case c1 is inactive in the overview, so this fails if the left side
            // merely copies the flag.
            EXPECT_TRUE(item.Active) << c.name;
        }
        // Some cases leave the right side empty, where index 0 would be out of range. Where there
        // is a first item, it is item 0 of its group, which Entries makes active.
        if (!entries.Right.empty())
        {
            EXPECT_TRUE(entries.Right[0].Active) << c.name;
        }
    }
}

// Walks one menu through login, main screen, two side trips and logout. After each request Settle
// has to run before the active page is read, because the page change is not finished when the
// request returns.
TEST(MainScreenClassicTest, TheLoginPageStartsAndLeadsToTheMainScreen)
{
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    ASSERT_TRUE(menu.Settle());
    MenuManager& manager = menu.Menu();
    // Kept for the end of the test, where logging out must lead to this same page object.
    auto* login = manager.GetPage<LoginScreen>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(manager.GetActivePage(), login);
    menu.Snapshot("menu_login_page");

    // A reference into the shared state, not a copy. The lists are filled before the main screen
    // opens, so that this opening already shows them.
    ChallengeOverview& overview = StateService::Get().ChallengeOverview;
    overview.Official = Entries("Official cup ", 2, ChallengeFlags::OfficialCup);
    overview.Featured = Entries("Featured race ", 2, ChallengeFlags::CommunityFeatured);
    overview.Community = Entries("Community race ", 3, ChallengeFlags::None);
    overview.Tutorials = Entries("Tutorial ", 1, ChallengeFlags::Tutorial);
    overview.Collections = Entries("Collection ", 2, ChallengeFlags::Collection);

    // Has to exist before the page is requested, otherwise the lines logged during the opening are
    // missed.
    engine::LogCapture log;
    // What the login page asks for after a successful login.
    SharedScreenHost(&manager).ShowPage(LoginPage::MAIN_SCREEN);
    ASSERT_TRUE(menu.Settle());
    // The cast gives null when another page is active, so the assertion below covers both a
    // missing page and a wrong one.
    auto* main = dynamic_cast<MainScreenClassic*>(manager.GetActivePage());
    ASSERT_NE(main, nullptr);
    // Asking for the base type must find the concrete page, so code that opens the main screen
    // need not know which layout the menu was built with.
    EXPECT_EQ(manager.GetPageByType(typeid(MainScreenBase)), main);
    // The opening logs this error and still has to finish; the checks that follow run on the
    // opened page.
    EXPECT_TRUE(log.Contains("error, scene manager not found"));

    // Without a player controller the points read 0, in the warning colour; the notifications wait for their list.
    EXPECT_EQ(main->CreationpointsText->GetText(), "0");
    EXPECT_EQ(main->CreationpointsText->GetColor(), manager.TextColorWarning);
    EXPECT_FALSE(main->NotificationsButton->IsInteractable());
    // The badge and the tab's title count differently: 7 here, but 4 in the title, which is the
    // two official plus the two featured entries.
    EXPECT_EQ(main->ChallengesBadge().Counter(), 7);
    EXPECT_FALSE(main->ShopBadge().Visible());
    EXPECT_TRUE(main->CheckedForUpdates());
    ASSERT_NE(main->CompetitionsTab, nullptr);
    EXPECT_EQ(main->CompetitionsTab->CompetitionsText->GetText(), "Competitions (4)");
    // Official, featured and community entries make seven together, so five children show that the
    // list is cut. The other root holds the one tutorial and the two collections.
    EXPECT_EQ(main->CompetitionsTab->CompetitionsRoot->GetTransform()->ChildCount(), 5u);
    EXPECT_EQ(main->CompetitionsTab->ChallengesRoot->GetTransform()->ChildCount(), 3u);
    menu.Snapshot("main_screen_classic");

    // The competitions button opens the competitions overview; back returns here.
    main->OnCompetitionsClick();
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(manager.GetActivePage(), manager.GetPage<Challenges>());
    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(manager.GetActivePage(), main);

    // The courses button opens the course browser; back returns here.
    main->OnTracksClick();
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(manager.GetActivePage(), manager.GetPage<Tracks>());
    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(manager.GetActivePage(), main);

    // Logging out goes back to the login page.
    main->OnLogoutClick();
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(manager.GetActivePage(), login);
    // Empties the lists in the shared state, which would otherwise still hold this test's entries.
    overview.Clear();
}

/// Counts what the main screen asks of the skier in the 3D menu scene.
class SkierCountingController final : public IMainScreenController
{
public:
    // The overrides up to the counter do nothing or answer 0, just enough to let the main screen
    // open.
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void UpdateNews(ResultCallback, ImageCallback) override {}
    void FollowLink(std::string, LinkCallback) override {}
    std::int32_t GetUnreadNewsCount() override { return 0; }
    void SetNewsAsRead() override {}
    // The co_return makes this a coroutine, so the caller gets a real task to await that finishes
    // without loading anything.
    engine::Task<void> LoadNewsImages(ImageCallback) override { co_return; }
    void UnloadNewsImages() override {}
    engine::Task<void> LoadPlayerModel() override { co_return; }
    // The one call the test watches. It counts instead of setting a flag, so a second release
    // would show as well.
    void ReleasePlayerModel() override { ++Releases; }

    int Releases = 0;
};

TEST(MainScreenClassicTest, TheSkierStaysDressedOnlyForTheProfile)
{
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    testing::NullBackendService backend;
    ControllerManager::Instance().Init(nullptr, &backend, &StateService::Get(), nullptr);
    auto owned = std::make_unique<SkierCountingController>();
    // The plain pointer is taken before the move, which leaves owned empty. It stays usable only
    // as long as the controller manager keeps the controller.
    SkierCountingController* skier = owned.get();
    ControllerManager::Instance().Register(std::move(owned));
    auto players = std::make_unique<menutest::FakePlayerController>();
    auto screens = std::make_unique<menutest::FakePlayerScreenController>();
    // The screen controller has to be linked before players is moved away, as get() would answer
    // null afterwards.
    screens->Player = players.get();
    ControllerManager::Instance().Register(std::move(players));
    ControllerManager::Instance().Register(std::move(screens));
    ASSERT_TRUE(menu.Settle());
    MenuManager& manager = menu.Menu();
    SharedScreenHost(&manager).ShowPage(LoginPage::MAIN_SCREEN);
    ASSERT_TRUE(menu.Settle());
    auto* main = dynamic_cast<MainScreenClassic*>(manager.GetActivePage());
    ASSERT_NE(main, nullptr);

    // The profile dresses the same skier: leaving for it keeps the outfit on.
    main->OnPlayerClick();
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(manager.GetActivePage(), manager.GetPage<Player>());
    // Checked while the profile is open: leaving the main screen must not have released the skier.
    EXPECT_EQ(skier->Releases, 0);
    manager.TransitionBack();
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(manager.GetActivePage(), main);

    // Any other page lets it go.
    main->OnCompetitionsClick();
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(manager.GetActivePage(), manager.GetPage<Challenges>());
    // The counter runs through the whole test, so exactly 1 also proves that coming back from the
    // profile released nothing.
    EXPECT_EQ(skier->Releases, 1);
}

// Runs the check once per row and compares both channels. The too old and test version texts
// arrive as popup messages, the newer release as a banner notification. Comparing the full lists
// also catches a text that should have stayed unsaid.
TEST(MainScreenClassicTest, TheVersionCheckSaysWhatTheServersVersionsAskFor)
{
    // This build's version is 0.1.0 (build 0 for the check); the server's versions come with its configuration.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> config;
        bool tester;
        bool errorOnScreen;
        // The popup texts in the order a player sees them, the open one first.
        std::vector<std::string> messages;
        // Empty means that no notification may be shown or waiting.
        std::string notification;
    };
    const std::string tooOld = "Your apps version 0.1.0 is too old!\nPlease update at least to version 0.1.5!";
    // The minimum version comes first: 0.1.0 is below 0.1.5, so the release 0.1.9 goes
    // unmentioned. Otherwise testers are measured against the test version and players against the
    // current one. Equal versions, as in 0.1.0 against 0.1.0, give no message.
    const std::vector<Case> cases = {
        {"too old wins over a newer release",
         {{"MinimumVersion", "0.1.5"}, {"CurrentVersion", "0.1.9"}},
         false,
         false,
         {tooOld},
         ""},
        {"a tester hears of the test version only",
         {{"TestVersion", "0.1.7"}, {"CurrentVersion", "0.1.9"}},
         true,
         false,
         {"Test Version 0.1.7 is now available!\nPlease update!"},
         ""},
        {"a tester without a newer test version hears nothing", {{"CurrentVersion", "0.1.9"}}, true, false, {}, ""},
        {"a player hears of a newer release in the banner",
         {{"CurrentVersion", "0.1.9"}},
         false,
         false,
         {},
         "Update 0.1.9 is now available."},
        {"the same release is no news",
         {{"CurrentVersion", "0.1.0"}, {"MinimumVersion", "0.1.0"}},
         false,
         false,
         {},
         ""},
        {"an unreadable version is no news", {{"CurrentVersion", "soon"}}, false, false, {}, ""},
        {"an error on screen leaves the version unsaid",
         {{"MinimumVersion", "0.1.5"}},
         false,
         true,
         {"Server unreachable"},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh menu for each row keeps popups and notifications apart. The rows also rely on
        // the configuration starting without the earlier keys: the third expects silence although
        // the second set a test version of 0.1.7.
        menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
        testing::NullBackendService backend;
        ControllerManager::Instance().Init(nullptr, &backend, &StateService::Get(), nullptr);
        auto player = std::make_unique<menutest::FakePlayerController>();
        // Set before the move, after which player is empty.
        player->Tester = c.tester;
        ControllerManager::Instance().Register(std::move(player));
        ASSERT_TRUE(menu.Settle());
        // The versions must be in place before the main screen opens, because the check runs as
        // part of that opening.
        for (const auto& [key, value] : c.config)
        {
            StateService::Get().AppConfig.Set(key, value);
        }
        MenuManager& manager = menu.Menu();
        if (c.errorOnScreen)
        {
            manager.QueuePopupMessage("Server unreachable", false);
            // The queued message needs this flush to become an open popup. The row is pointless
            // without it, hence the assertion.
            menu.Flush();
            ASSERT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
        }

        SharedScreenHost(&manager).ShowPage(LoginPage::MAIN_SCREEN);
        ASSERT_TRUE(menu.Settle());
        auto* main = dynamic_cast<MainScreenClassic*>(manager.GetActivePage());
        ASSERT_NE(main, nullptr);
        // Holds for every row: the check counts as done even when an error on screen kept its
        // message back.
        EXPECT_TRUE(main->CheckedForUpdates());

        std::vector<std::string> messages(manager.MessageQueue().begin(), manager.MessageQueue().end());
        // The open message is read from the popup and the waiting ones from the queue. A popup
        // that is closed is skipped, as its text is not on screen.
        if (auto* popup = manager.GetPopup<ErrorMessagePopup>(); popup != nullptr && popup->IsOpeningOrOpen())
        {
            messages.insert(messages.begin(), popup->MessageText->GetText());
        }
        EXPECT_EQ(messages, c.messages);
        const NotificationOverlay* banner = manager.NotificationOverlay;
        ASSERT_NE(banner, nullptr);
        std::vector<std::string> notifications;
        if (const Notification* shown = banner->ActiveNotification())
        {
            notifications.push_back(shown->Subject);
        }
        // A notification may be on screen or still waiting, so both are added up. The sum must be
        // 1 where a text is expected and 0 otherwise.
        EXPECT_EQ(notifications.size() + banner->QueuedCount(), c.notification.empty() ? 0u : 1u);
        // The text can only be compared once the notification is shown, since the queue is asked
        // for its length alone.
        if (!c.notification.empty() && !notifications.empty())
        {
            EXPECT_EQ(notifications.front(), c.notification);
        }
    }
}

} // namespace
} // namespace korveld::menu
