// The minimal main screen in the menu the content builder writes with that layout: reached from the login page, the
// races of the offline race series with their dates, rebuilt on every opening, the weather choice, and the list's
// failures that only log.
#include "game/menu/main/MainScreenMinimal.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/ChallengeData.h"
#include "game/model/OfflineraceDB.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/CompetitionFakes.h"
#include "tests/support/menu/CountingSpriteLoader.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using menu::MainScreenMinimal;
using menu::MainscreenRaceElement;

/// Noon UTC, so the local day is the same in every time zone the tests run in.
DateTime Day(int month, int day)
{
    // The race texts show day and month without the year, so Day(7, 3) appears as 3.7. on the
    // page.
    return DateTime::FromParts(2026, month, day, 12, 0, 0, 0, DateTimeKind::Utc).Value();
}

// Builds a competition with one event per course. Event i starts i days after firstDay and lasts
// seven days: with firstDay 12 the first course runs from 12 to 19 July and the second from 13 to
// 20 July. The days are not carried into August, so the last end has to stay within 31.
std::shared_ptr<ChallengeData> Series(const std::string& id, const std::vector<std::string>& tracks, int firstDay)
{
    auto data = std::make_shared<ChallengeData>();
    data->Id = id;
    data->Name = id;
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        ChallengeEvent& event = data->Events.emplace_back();
        // Ids start at 10, which keeps them apart from the list indexes 0 and 1 and from the -1 of
        // a race without an event.
        event.EventId = static_cast<int>(i) + 10;
        event.Start = Day(7, firstDay + static_cast<int>(i));
        event.End = Day(7, firstDay + static_cast<int>(i) + 7);
        event.AddRaceEntry(id + "-race", tracks[i], "Course " + tracks[i], TrackRaceType::Downhill, 0, 0);
    }
    return data;
}

/// What can go wrong with the race list.
enum class EFault
{
    None,
    NoTable,
    NoDetails,
    // The qualification is still found, so the loading gets halfway before it fails.
    NoCompetition,
};

class MinimalMainScreen
{
public:
    // Prepares the controller, the two competitions and the race table, leaving out what the fault
    // names. The main screen is opened only later by ShowMainScreen, so it finds all of this in
    // place.
    explicit MinimalMainScreen(EFault fault = EFault::None)
    {
        auto challenges = std::make_unique<FakeChallengesController>();
        // Remembered before the move below hands the controller over and leaves the local pointer
        // empty.
        Challenges = challenges.get();
        ControllerManager::Instance().Init(nullptr, &Backend, &StateService::Get(), nullptr);
        ControllerManager::Instance().Register(std::move(challenges));
        auto& lists = Challenges->Lists[ChallengeSearchType::Official];
        // The qualification races only the first course; the second keeps its table dates.
        lists.push_back(Series("quali", {"t-north"}, 3));
        if (fault != EFault::NoCompetition)
        {
            lists.push_back(Series("comp", {"t-north", "t-south"}, 12));
        }
        Challenges->DetailsFail = fault == EFault::NoDetails;
        if (fault != EFault::NoTable)
        {
            auto* table = Menu.MenuScene().CreateGameObject("OfflineRaces")->AddComponent<OfflineraceDB>();
            // Both ids have to match the ids given to Series above, as they tie the table to its
            // competitions.
            table->QualiChallengeId = "quali";
            table->CompChallengeId = "comp";
            OfflineraceDB::RaceItem north;
            north.TrackId = "t-north";
            north.Name = "Nordabfahrt";
            north.BackgroundImgName = "ui/icons/mountain";
            // A copy of the first race, so whatever should differ has to be set again below.
            OfflineraceDB::RaceItem south = north;
            south.TrackId = "t-south";
            south.Name = "Suedhang";
            south.BackgroundImgName = "ui/icons/flag";
            // The qualification has no event on this course, so these June dates are the ones the
            // page must show for it.
            south.QualiStartTime = Day(6, 1);
            south.QualiEndTime = Day(6, 30);
            table->RaceItems = {north, south};
        }
        // Comes after the table is created or left out, so that the next access looks for this
        // menu's table and not one from an earlier test.
        OfflineraceDB::ResetInstance();
    }

    /// Logs in (what the login page asks for after a successful login) and answers the open main screen.
    MainScreenMinimal* ShowMainScreen()
    {
        menu::SharedScreenHost(&Menu.Menu()).ShowPage(menu::LoginPage::MAIN_SCREEN);
        // An ASSERT macro returns without a value and cannot be used in a function that answers a
        // pointer. Callers check the result instead, which is null when another page is active.
        EXPECT_TRUE(Menu.Settle());
        return dynamic_cast<MainScreenMinimal*>(Menu.Menu().GetActivePage());
    }
    std::vector<std::string> RaceNames(const MainScreenMinimal& page) const
    {
        std::vector<std::string> names;
        // Reads the page's current elements at each call, which matters after a reopening has
        // replaced them.
        for (MainscreenRaceElement* element : page.RaceElements())
        {
            names.push_back(element->RaceName->GetText());
        }
        return names;
    }

    // Members are built in this order and destroyed in reverse, so the backend exists before the
    // menu and outlives it.
    testing::NullBackendService Backend;
    MenuTestHost Menu{[](engine::GameObject&, MenuManager&) {}, content::MainScreenLayout::Minimal};
    CountingSpriteLoader Loader;
    // Not owned here: the controller belongs to the controller manager once it is registered.
    FakeChallengesController* Challenges = nullptr;
};

// Checks that event dates win over table dates, then opens the page a second time to show that
// nothing from the first opening is left behind.
TEST(MainScreenMinimalTest, TheLoginLeadsToTheRacesOfTheSeriesWithTheirDates)
{
    MinimalMainScreen screen;
    ASSERT_TRUE(screen.Menu.Settle());
    engine::LogCapture log;
    MainScreenMinimal* page = screen.ShowMainScreen();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(screen.Menu.Menu().GetPageByType(typeid(menu::MainScreenBase)), page);
    EXPECT_TRUE(log.Contains("MainScreen:Prepare(): done"));
    EXPECT_TRUE(page->CheckedForUpdates());
    EXPECT_FALSE(page->NotificationsButton->IsInteractable()) << "the notifications wait for their list";

    // These pointers are good for this opening only, since the elements are rebuilt at the next
    // one.
    const std::vector<MainscreenRaceElement*> races = page->RaceElements();
    ASSERT_EQ(races.size(), 2u);
    EXPECT_EQ(races[0]->Id(), 0);
    EXPECT_EQ(races[1]->Id(), 1);
    EXPECT_EQ(races[0]->RaceName->GetText(), "Nordabfahrt");
    // Both periods come from the events: the qualification starts on the 3rd and the race on the
    // 12th, each lasting seven days.
    EXPECT_EQ(races[0]->InfoText->GetText(), "Qualification\n3.7. - 10.7.\nRace\n12.7. - 19.7.");
    // The June dates come from the table, while the race itself is the competition's second event
    // and starts on the 13th.
    EXPECT_EQ(races[1]->InfoText->GetText(), "Qualification\n1.6. - 30.6.\nRace\n13.7. - 20.7.");
    // The missing qualification event shows in the table as -1.
    EXPECT_EQ(OfflineraceDB::Get()->RaceItems[1].QualiEventId, -1);
    EXPECT_EQ(screen.Loader.References["ui/icons/mountain"], 1);
    EXPECT_EQ(screen.Loader.References["ui/icons/flag"], 1);
    screen.Menu.Snapshot("main_screen_minimal");

    // A race only sounds; the page stays.
    screen.Menu.Drive().Click(*races[0]->GetGameObject());
    screen.Menu.Flush();
    EXPECT_EQ(screen.Menu.Menu().GetActivePage(), page);

    // Logout leads back to the login page; the next opening lists each race once, holding each picture once.
    page->OnLogoutClick();
    ASSERT_TRUE(screen.Menu.Settle());
    EXPECT_NE(screen.Menu.Menu().GetActivePage(), page);
    // The menu reuses the page object, so old elements would still be there if the opening did not
    // clear them.
    ASSERT_EQ(screen.ShowMainScreen(), page);
    EXPECT_EQ(screen.RaceNames(*page), (std::vector<std::string>{"Nordabfahrt", "Suedhang"}));
    // A count of 2 would mean that the first opening's pictures were never given back.
    EXPECT_EQ(screen.Loader.References["ui/icons/mountain"], 1);
    EXPECT_EQ(screen.Loader.References["ui/icons/flag"], 1);
}

TEST(MainScreenMinimalTest, TheChosenWeatherChangesOnlyTheIcon)
{
    MinimalMainScreen screen;
    ASSERT_TRUE(screen.Menu.Settle());
    MainScreenMinimal* page = screen.ShowMainScreen();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Weather(), WeatherType::Sun);
    // The icons are listed by weather: Sun uses index 0, and Ice uses index 2 further down.
    EXPECT_EQ(page->WeatherButtonIcon->GetSprite(), engine::SpriteLibrary::Find(page->WeatherIcons[0]));

    screen.Menu.Drive().Click(*page->Buttons.Weather->GetGameObject());
    screen.Menu.Flush();
    auto* choice = screen.Menu.Menu().GetPopup<menu::WeatherSelectionPopup>();
    ASSERT_TRUE(choice->IsOpeningOrOpen());
    // Answers the popup through its handler, which takes the weather as a number. The flush below
    // lets the answer reach the page.
    choice->OnButtonClick(static_cast<int>(WeatherType::Ice));
    screen.Menu.Flush();
    EXPECT_EQ(page->Weather(), WeatherType::Ice);
    EXPECT_EQ(page->WeatherButtonIcon->GetSprite(), engine::SpriteLibrary::Find(page->WeatherIcons[2]));
    screen.Menu.Snapshot("main_screen_minimal_ice");

    // Closing the choice without an answer keeps the weather; so does coming back to the page.
    page->OnWeatherClick();
    // The popup has to be open before it can be cancelled, so the menu is flushed once before and
    // once after.
    screen.Menu.Flush();
    choice->Cancel();
    screen.Menu.Flush();
    EXPECT_EQ(page->Weather(), WeatherType::Ice);
    page->OnLogoutClick();
    ASSERT_TRUE(screen.Menu.Settle());
    ASSERT_EQ(screen.ShowMainScreen(), page);
    EXPECT_EQ(page->Weather(), WeatherType::Ice);
    // Checked apart from the weather itself, because a reopening could keep the value and still
    // draw the first icon.
    EXPECT_EQ(page->WeatherButtonIcon->GetSprite(), engine::SpriteLibrary::Find(page->WeatherIcons[2]));
    EXPECT_EQ(page->RaceElements().size(), 2u);
}

// Each fault stops the race list at a different step and is recognised by its log line, which also
// labels the failed checks.
TEST(MainScreenMinimalTest, AFailedRaceListLeavesTheListEmptyAndTheOpeningGoesOn)
{
    const std::pair<EFault, const char*> cases[] = {
        {EFault::NoTable, "Offline Race DB missing."},
        {EFault::NoDetails, "Could not get Qualification data"},
        {EFault::NoCompetition, "Could not get Competition data"},
    };
    for (const auto& [fault, line] : cases)
    {
        MinimalMainScreen screen(fault);
        ASSERT_TRUE(screen.Menu.Settle());
        // Starts before the opening, which is when the line is logged, and is new for each fault
        // so that one case cannot pass on another's output.
        engine::LogCapture log;
        MainScreenMinimal* page = screen.ShowMainScreen();
        ASSERT_NE(page, nullptr) << line;
        EXPECT_TRUE(log.Contains(line)) << line;
        // Also holds when only the competition is missing: the qualification already found must
        // not leave a half-filled list.
        EXPECT_TRUE(page->RaceElements().empty()) << line;
        EXPECT_TRUE(page->CheckedForUpdates()) << line;
        // The version check and the weather icon show that the opening carried on after the list
        // failed.
        EXPECT_EQ(page->WeatherButtonIcon->GetSprite(), engine::SpriteLibrary::Find(page->WeatherIcons[0])) << line;
    }
}

} // namespace
} // namespace korveld::menutest
