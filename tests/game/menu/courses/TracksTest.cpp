// The course browser with scripted input on the menu the content builder writes, against a scripted course
// controller: lazy rows, selection and details, filters and the search text, race types and free ride, bookmarks,
// and the actions (race, rankings, publish, delete, create), each pictured under artifacts/ui/.

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/StateService.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using menu::TrackListElement;
using menu::Tracks;

// Drives the course browser through clicks on its real controls and compares the page with the
// calls recorded by a scripted controller and host. A test adds courses and sets the shared state
// first, since opening the browser asks for the list, fills the visible rows and selects a course.
// The helpers click and then settle the menu, so list, details and popups are up to date when they
// are read. Development-build and player settings live in shared objects, so tests that switch to
// a development build switch back at the end.
constexpr const char* PAGE = "Pages/Tracks/";
// A full path like PAGE, not one below it. Enabled and Press put PAGE in front themselves, so
// detail controls go to them as "DetailPanel/Column/..." and to the CourseScreens calls with
// DETAIL.
constexpr const char* DETAIL = "Pages/Tracks/DetailPanel/Column/";

class TracksTest : public ::testing::Test
{
protected:
    Tracks& Page() { return *screens.Manager().GetPage<Tracks>(); }
    // Reads the current row list on each call, so an index refers to the list as it stands after
    // the last rebuild; at() throws when there is no such row.
    TrackListElement& Row(int i) { return *Page().Rows().at(static_cast<std::size_t>(i)); }
    void ClickRow(int i) { screens.Menu().Drive().Click(*Row(i).GetGameObject()); screens.Settle(); }
    // Clicks the star button inside the row, not the row itself, which would select it.
    void ClickStar(int i) { screens.Menu().Drive().Click(*Row(i).FavouriteButton->GetGameObject()); screens.Settle(); }
    std::string Detail(const std::string& name) { return screens.TextAt(std::string(DETAIL) + name); }
    bool Enabled(const std::string& path) { return screens.Interactable(std::string(PAGE) + path); }
    void Press(const std::string& path) { screens.Click(std::string(PAGE) + path); }
    /// Chooses a filter in the filter popup by its value.
    void ChooseFilter(TrackFilter filter)
    {
        Press("TopBar/FilterButton");
        auto* popup = screens.Manager().GetPopup<menu::TrackFilterPopup>();
        // A failed ASSERT leaves this helper only; the calling test goes on with the filter
        // unchanged.
        ASSERT_TRUE(popup->IsOpeningOrOpen());
        screens.Menu().Drive().Click(*popup->ButtonFor(static_cast<int>(filter))->GetGameObject());
        screens.Settle();
    }
    /// Clicks option `i` of the open dialog.
    void ClickDialogOption(int i)
    {
        auto* dialog = screens.Manager().GetPopup<DialogPopup>();
        ASSERT_TRUE(dialog->IsOpeningOrOpen());
        std::vector<engine::GameObject*> options;
        engine::Transform* space = dialog->ButtonSpace->GetTransform();
        for (std::size_t c = 0; c < space->ChildCount(); ++c)
        {
            engine::GameObject* child = space->GetChild(c)->GetGameObject();
            // The button template may sit among the options, and buttons of an earlier dialog may
            // still await destruction. With the template as child 0, option 0 is child 1, and
            // counting children directly would click the wrong one.
            if (child != dialog->ButtonTemplate && child->IsActiveSelf() && !child->IsPendingDestroy())
            {
                options.push_back(child);
            }
        }
        // Stops before an access past the end; a negative i becomes a huge value in the cast and
        // fails here too.
        ASSERT_LT(static_cast<std::size_t>(i), options.size());
        screens.Menu().Drive().Click(*options[static_cast<std::size_t>(i)]);
        screens.Settle();
    }
    bool MessageShown(const std::string& text)
    {
        auto* popup = screens.Manager().GetPopup<ErrorMessagePopup>();
        // Needs both the open popup and the exact text, because a closed popup may still hold its
        // last message.
        return popup->IsOpeningOrOpen() && popup->MessageText->GetText() == text;
    }

    // Declared before tracks, which is bound to the controller inside it.
    CourseScreens screens;
    ScriptedTracksController& tracks = *screens.Tracks;
};

TEST_F(TracksTest, VisibleRowsAreFilledThreeAtATimeAndScrollingAsksOnlyForNewRows)
{
    // More courses than fit on the screen, so part of the list has to stay unasked until the
    // scroll below.
    for (int i = 0; i < 50; ++i)
    {
        screens.AddCourse("c" + std::to_string(i), "Course " + std::to_string(i));
    }
    screens.OpenBrowser();

    ASSERT_EQ(Page().Rows().size(), 50u);
    ASSERT_FALSE(tracks.FetchCalls.empty());
    std::vector<int> asked;
    for (const auto& call : tracks.FetchCalls)
    {
        EXPECT_LE(call.size(), 3u);
        // Joined in call order: if entry i of the joined list is i, no row was skipped, repeated
        // or asked for out of turn.
        asked.insert(asked.end(), call.begin(), call.end());
    }
    // In list order from the top, each row once, and only the rows on the screen.
    for (std::size_t i = 0; i < asked.size(); ++i)
    {
        EXPECT_EQ(asked[i], static_cast<int>(i));
    }
    // Rows are asked for from 0 without gaps, so their number is also the index of the first row
    // not asked for. With 12 asked, rows 0 to 11 have data and Row(12) still shows its loading
    // text.
    const int onScreen = static_cast<int>(asked.size());
    // Wide bounds on purpose: the exact number follows from the row height and the size of the
    // list, while 50 would mean that nothing was held back.
    EXPECT_GT(onScreen, 6);
    EXPECT_LT(onScreen, 20);
    EXPECT_EQ(Row(0).TrackName->GetText(), "Course 0");
    EXPECT_EQ(Row(onScreen).TrackName->GetText(), "Loading...");
    EXPECT_FALSE(Row(onScreen).Requested);
    screens.Menu().Snapshot("tracks_browser");

    // Row 0 is selected with its details.
    EXPECT_EQ(Page().SelectedTrackIndex(), 0);
    EXPECT_EQ(Page().SelectedTrackId(), "c0");
    EXPECT_TRUE(Row(0).IsSelected());
    EXPECT_EQ(Detail("PreviewName"), "Course 0");
    EXPECT_EQ(Detail("Figures/PreviewLength"), "Length: 102m"); // 50 m and 51.54 m
    EXPECT_EQ(Detail("Figures/PreviewDrop"), "Drop: 12m"); // 12.5 m: halves go to the even neighbour
    EXPECT_GE(tracks.PreviewsBuilt, 1);

    // Marks where the calls caused by scrolling begin.
    const std::size_t callsBefore = tracks.FetchCalls.size();
    // 0 is the bottom of the list, which is why the last row is expected in the final call.
    Page().TrackListScroll->SetVerticalNormalizedPosition(0.0f);
    screens.Settle();
    ASSERT_GT(tracks.FetchCalls.size(), callsBefore);
    EXPECT_EQ(tracks.FetchCalls.back().back(), 49);
    EXPECT_EQ(Row(49).TrackName->GetText(), "Course 49");
    for (std::size_t c = callsBefore; c < tracks.FetchCalls.size(); ++c)
    {
        for (int index : tracks.FetchCalls[c])
        {
            // Rows below onScreen were filled before the scroll; a smaller index here would be a
            // second request for the same data.
            EXPECT_GE(index, onScreen) << "asked again for a row that has its data";
        }
    }
}

TEST_F(TracksTest, ClickingARowSelectsItAndTheSelectedRowOpensTheHelp)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("b", "Bravo");
    screens.OpenBrowser();
    // Row 0 is selected on opening, so this click moves the selection; the same click repeated
    // further down meets a selected row and opens the help instead.
    ClickRow(1);
    EXPECT_EQ(Page().SelectedTrackId(), "b");
    EXPECT_TRUE(Row(1).IsSelected());
    EXPECT_FALSE(Row(0).IsSelected());
    EXPECT_EQ(Detail("PreviewName"), "Bravo");
    EXPECT_FALSE(screens.Manager().IsPopupOpen(typeid(HelpPopup)));

    ClickRow(1);
    EXPECT_TRUE(screens.Manager().IsPopupOpen(typeid(HelpPopup)));
    EXPECT_EQ(Page().SelectedTrackId(), "b");
}

TEST_F(TracksTest, LoadingRowsIgnoreClicksAndAFailedFetchLeavesThemLoading)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("b", "Bravo");
    // Rows are fetched up to three at a time, so the two courses share this one failing fetch and
    // neither gets data.
    tracks.FailNextFetch = "server busy";
    screens.OpenBrowser();
    EXPECT_EQ(Row(1).TrackName->GetText(), "Loading...");
    // The row still counts as asked for after the failure, though it has no data.
    EXPECT_TRUE(Row(1).Requested);
    EXPECT_TRUE(MessageShown("server busy"));
    // The message popup has to go first, so that the click below is meant for the row and not for
    // the popup.
    screens.Manager().ClosePopups();
    screens.Settle();
    const std::size_t fetches = tracks.FetchCalls.size();
    // Remembered, not assumed, because the point is only that a click on a loading row changes
    // nothing.
    const int selected = Page().SelectedTrackIndex();
    ClickRow(1);
    EXPECT_EQ(Page().SelectedTrackIndex(), selected);
    EXPECT_EQ(tracks.FetchCalls.size(), fetches) << "a failed row is not asked for again by itself";
}

TEST_F(TracksTest, AnEmptyListSaysSoAndLeavesTheCourseActionsOff)
{
    screens.OpenBrowser();
    EXPECT_EQ(screens.TextAt(std::string(PAGE) + "ListPanel/LoadingText"), "no tracks available");
    // These four act on a selected course and there is none; creating a course needs no selection
    // and stays on.
    for (const char* button : {"Actions/RaceButton", "Actions/RankingButton", "OwnActions/EditButton",
                               "OwnActions/PublishButton"})
    {
        EXPECT_FALSE(screens.Interactable(std::string(DETAIL) + button)) << button;
    }
    EXPECT_TRUE(screens.Interactable(std::string(DETAIL) + "MoreActions/CreateButton"));
    screens.Menu().Snapshot("tracks_empty");
}

TEST_F(TracksTest, WhileTheControllerLoadsLeavingAndChoosingAreOff)
{
    screens.AddCourse("a", "Alpha");
    screens.OpenBrowser();
    tracks.Loading = true;
    // The flag is set behind the page's back, so the buttons are brought up to date by hand.
    Page().UpdateButtons();
    // Tab 2 is left out because it is off even when nothing loads, as the last check shows.
    for (const char* path : {"TopBar/BackButton", "TopBar/AreaButton", "TopBar/RaceTypes/Tab 0", "TopBar/RaceTypes/Tab 1",
                             "TopBar/RaceTypes/Tab 3", "DetailPanel/Column/MoreActions/CreateButton",
                             "DetailPanel/Column/Actions/RaceButton"})
    {
        EXPECT_FALSE(Enabled(path)) << path;
    }
    tracks.Loading = false;
    Page().UpdateButtons();
    EXPECT_TRUE(Enabled("TopBar/BackButton"));
    EXPECT_FALSE(Enabled("TopBar/RaceTypes/Tab 2")) << "slalom is never chosen here in a built game";
}

TEST_F(TracksTest, AFilterRebuildsTheListAndTheSearchSendsOnlyAConfirmedValidText)
{
    screens.AddCourse("a", "Alpine Run");
    screens.AddCourse("b", "Birch Glade");
    screens.AddCourse("m", "My Own", true, false);
    screens.OpenBrowser();
    // Opening asks for the list exactly once, which lets later checks count calls from here.
    ASSERT_EQ(tracks.ListCalls.size(), 1u);
    EXPECT_EQ(tracks.ListCalls[0].Filter, TrackFilter::Rating);

    ChooseFilter(TrackFilter::Own);
    EXPECT_EQ(tracks.ListCalls.back().Filter, TrackFilter::Own);
    EXPECT_EQ(tracks.ListCalls.back().Search, "");
    EXPECT_EQ(screens.TextAt(std::string(PAGE) + "TopBar/FilterButton/Label"), "My Tracks");
    ASSERT_EQ(Page().Rows().size(), 1u);
    EXPECT_EQ(Row(0).TrackName->GetText(), "My Own");

    // Search: the text popup; closing it without confirming changes nothing.
    const std::size_t before = tracks.ListCalls.size();
    ChooseFilter(TrackFilter::Search);
    auto* entry = screens.Manager().GetPopup<InputFieldPopup>();
    ASSERT_TRUE(entry->IsOpeningOrOpen());
    EXPECT_EQ(entry->TitleText->GetText(), "Enter track or player name");
    screens.Menu().Snapshot("tracks_search");
    // Closing the text popup leaves filter and list as they were: the search filter takes effect
    // with a confirmed text, not when it is picked.
    screens.Menu().Drive().Key(engine::KeyCode::Escape);
    screens.Settle();
    EXPECT_EQ(tracks.ListCalls.size(), before);
    EXPECT_EQ(Page().SelectedTrackFilter(), TrackFilter::Own);

    // A text the rules refuse cannot be confirmed.
    ChooseFilter(TrackFilter::Search);
    // The underscore and the percent sign are the characters at fault; the search rules accept
    // letters, digits, single blanks and hyphens.
    screens.Menu().Drive().Click(*entry->InputField->GetGameObject()).Type("birch_glade%");
    screens.Settle();
    EXPECT_FALSE(entry->Button->IsInteractable());
    // Replaces the refused text as a whole, after which the button can be clicked.
    entry->InputField->SetText("birch");
    screens.Settle();
    screens.Menu().Drive().Click(*entry->Button->GetGameObject());
    screens.Settle();
    // One call for two attempts: the one that was closed sent nothing.
    ASSERT_EQ(tracks.ListCalls.size(), before + 1);
    EXPECT_EQ(tracks.ListCalls.back().Filter, TrackFilter::Search);
    // The page adds the percent signs itself, turning birch into %birch%, so the text may match
    // anywhere in a name.
    EXPECT_EQ(tracks.ListCalls.back().Search, "%birch%");
    ASSERT_EQ(Page().Rows().size(), 1u);
    EXPECT_EQ(Row(0).TrackName->GetText(), "Birch Glade");

    // Another race type leaves the search: the top-rated list without a search text.
    screens.Click(std::string(PAGE) + "TopBar/RaceTypes/Tab 1");
    EXPECT_EQ(Page().RaceType(), TrackRaceType::SuperG);
    EXPECT_EQ(tracks.ListCalls.back().Filter, TrackFilter::Rating);
    EXPECT_EQ(tracks.ListCalls.back().Search, "");
    EXPECT_EQ(screens.TextAt(std::string(PAGE) + "TopBar/FilterButton/Label"), "Top Rated");
}

TEST_F(TracksTest, FreeRideListsTheStartPositionsWithTheirDisciplines)
{
    screens.AddCourse("a", "Alpha");
    // The three flags are downhill, super-G and slalom, in this order. Ridge has false, true, true
    // and so must show a greyed downhill icon beside two active ones.
    screens.AddStart(0, "Top hut", true, true, false);
    screens.AddStart(1, "Ridge", false, true, true);
    screens.OpenBrowser();
    screens.Click(std::string(PAGE) + "TopBar/RaceTypes/Tab 3");
    ASSERT_EQ(tracks.ListCalls.back().RaceType, TrackRaceType::Free);
    // Two rows for two starts; the course Alpha is not part of the free-ride list.
    ASSERT_EQ(Page().Rows().size(), 2u);
    TrackListElement& ridge = Row(1);
    EXPECT_EQ(ridge.TrackName->GetText(), "Ridge");
    EXPECT_FALSE(ridge.ImageDownhillActive->IsActiveSelf());
    EXPECT_TRUE(ridge.ImageDownhillInactive->IsActiveSelf());
    EXPECT_TRUE(ridge.ImageSuperGActive->IsActiveSelf());
    EXPECT_TRUE(ridge.ImageSlalomActive->IsActiveSelf());
    // A start position cannot be bookmarked, and the filter has nothing to choose between, so both
    // controls are off.
    EXPECT_FALSE(ridge.Favourite->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(Enabled("TopBar/FilterButton"));
    ClickRow(1);
    EXPECT_EQ(Detail("PreviewName"), "Ridge");
    // A start has no course line to measure, so the figure is blank and not a length of zero.
    EXPECT_EQ(Detail("Figures/PreviewLength"), "");
    EXPECT_FALSE(screens.Interactable(std::string(DETAIL) + "Actions/RankingButton"));
    EXPECT_TRUE(screens.Interactable(std::string(DETAIL) + "Actions/RaceButton"));
    screens.Menu().Snapshot("tracks_freeride");
}

TEST_F(TracksTest, TheStarRecordsEachFlipAndLeavingSendsThem)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("b", "Bravo");
    screens.OpenBrowser();
    ClickStar(1);
    ClickStar(1);
    ClickStar(0);
    // Flips are kept in click order and not merged: the two on b stay separate entries although
    // they cancel each other out.
    const std::vector<std::pair<std::string, bool>> expected = {{"b", true}, {"b", false}, {"a", true}};
    EXPECT_EQ(tracks.BookmarkCalls, expected);
    EXPECT_TRUE(Row(0).IsBookmarked());
    // Taken just before leaving, so the rise checked below comes from the back button.
    const int syncs = tracks.BookmarkSyncs;
    Press("TopBar/BackButton");
    EXPECT_GT(tracks.BookmarkSyncs, syncs);
    // Leaving also drops the rows, so the list is built anew on the next opening.
    EXPECT_TRUE(Page().Rows().empty());
}

TEST_F(TracksTest, RankingsOfAPublishedCourseAndARunPickedThereStartTheRace)
{
    screens.AddCourse("a", "Alpha");
    // The ranking takes the shared weather, Snow, while the replay further down brings its own,
    // Ice, and must start with that.
    screens.Game().CurrentWeather = WeatherType::Snow;
    screens.OpenBrowser();
    screens.Click(std::string(DETAIL) + "Actions/RankingButton");
    // The host records the parameters, so the board can be checked and its callback used without a
    // real ranking screen.
    ASSERT_EQ(screens.Host->Rankings.size(), 1u);
    const ScoreboardParameters& board = screens.Host->Rankings[0];
    EXPECT_EQ(board.TrackId, "a");
    EXPECT_EQ(board.TrackName, "Alpha");
    EXPECT_EQ(board.ChallengeId, "");
    EXPECT_EQ(board.Weather, WeatherType::Snow);
    EXPECT_EQ(board.ButtonStyle, EScoreboardButtonStyle::MovieClapper);
    EXPECT_TRUE(board.AllowSeasonSwitch);
    // Fatal, because the next step calls it and an empty callback must not be run.
    ASSERT_TRUE(board.StartReplay);

    // The player, challenge, weather and season reach the race start as given, while the course is
    // the one selected in the browser. The third argument appears in no checked field.
    board.StartReplay("player-bo", "cup-7", "ignored", WeatherType::Ice, 1);
    screens.Settle();
    ASSERT_EQ(screens.Host->RaceStarts.size(), 1u);
    const RaceMenuStartParameters& start = screens.Host->RaceStarts[0];
    EXPECT_EQ(start.TrackData->Id, "a");
    EXPECT_EQ(start.ReplayPlayerId, "player-bo");
    EXPECT_EQ(start.ChallengeId, "cup-7");
    EXPECT_EQ(start.Weather, WeatherType::Ice);
    EXPECT_EQ(start.Season, 1);
}

TEST_F(TracksTest, RaceGoesOnAsSoonAsEitherTheBookmarksOrTheControllerAreDone)
{
    screens.AddCourse("a", "Alpha");
    // Config values are text; the start must carry the number 3 made from it.
    StateService::Get().AppConfig.Set("CurrentSeason", "3");
    screens.OpenBrowser();
    screens.Game().CurrentWeather = WeatherType::Ice;
    // Holds back both things the race start waits for, so the first check can prove that it does
    // wait.
    tracks.StallBookmarks = true;
    tracks.Busy = true;
    screens.Click(std::string(DETAIL) + "Actions/RaceButton");
    EXPECT_TRUE(screens.Host->RaceStarts.empty()) << "both waits are still running";
    // Releases the controller alone; the bookmarks stay stalled, so the start that follows needs
    // just one of the two.
    tracks.Busy = false;
    screens.Settle();
    ASSERT_EQ(screens.Host->RaceStarts.size(), 1u);
    const RaceMenuStartParameters& start = screens.Host->RaceStarts[0];
    EXPECT_EQ(start.AreaId, 0);
    EXPECT_EQ(start.TrackData->Id, "a");
    EXPECT_EQ(start.ChallengeId, "");
    EXPECT_EQ(start.ReplayPlayerId, "");
    EXPECT_EQ(start.Weather, WeatherType::Ice);
    EXPECT_EQ(start.Season, 3);
    EXPECT_EQ(start.Run, 0);
    // The index is dropped on leaving but the id is kept, since an index could point to another
    // course once the list is fetched again.
    EXPECT_EQ(Page().SelectedTrackIndex(), -1);
    EXPECT_EQ(Page().SelectedTrackId(), "a") << "the course is selected again on return";
    EXPECT_GT(tracks.PreviewsCleared, 0);
    // Lifted only now: up to here the bookmark wait could not have been what started the race.
    tracks.StallBookmarks = false;
}

TEST_F(TracksTest, ACourseForANewerAreaVersionShowsTheUpdateMessageAndStays)
{
    auto course = screens.AddCourse("a", "Alpha");
    // Changed before the browser opens, so the page receives the course with the higher version.
    course->Version = 2; // the area catalogue has version 1
    screens.OpenBrowser();
    screens.Click(std::string(DETAIL) + "Actions/RaceButton");
    EXPECT_TRUE(MessageShown(Tracks::NEEDS_NEWER_GAME));
    screens.Menu().Snapshot("tracks_update_needed");
    EXPECT_TRUE(screens.Host->RaceStarts.empty());
}

TEST_F(TracksTest, PublishingNeedsPointsAndATrialRunInAReleaseBuildButNotInADevelopmentBuild)
{
    struct Case
    {
        int points;
        bool trialRun;
        bool development;
        const char* message; // null: the confirmation
    };
    auto own = screens.AddCourse("m", "Mine", true, false);
    // Set in the shared state before opening, so the page starts with the own courses and selects
    // the unpublished one.
    screens.Game().CurrentTrackFilter = TrackFilter::Own;
    screens.OpenBrowser();
    ASSERT_EQ(Page().SelectedTrackId(), "m");
    const std::string publish = std::string(DETAIL) + "OwnActions/PublishButton";
    EXPECT_TRUE(screens.Interactable(publish));
    EXPECT_TRUE(screens.Interactable(std::string(DETAIL) + "OwnActions/EditButton"));
    EXPECT_FALSE(screens.Interactable(std::string(DETAIL) + "Actions/RankingButton"));
    // The scripted player starts with 3 points, and the button shows that number.
    EXPECT_EQ(screens.TextAt(publish + "/PublishCounter/Count"), "3");
    // The points come first: with 0 the request is refused even in a development build with a
    // trial run. With 2 points a missing trial run stops the release build only, and the last case
    // meets both conditions in a release build.
    for (const Case& c : {Case{0, true, true, Tracks::NO_CREATION_POINTS}, Case{2, false, false, Tracks::NEEDS_TRIAL_RUN},
                          Case{2, false, true, nullptr}, Case{2, true, false, nullptr}})
    {
        screens.Player->Points = c.points;
        engine::Platform::Get().SetDevelopmentBuild(c.development);
        // Written to the data held by the page, which is what the publish button looks at; no new
        // list is needed between the cases.
        Page().SelectedTrackData()->Flags = c.trialRun ? TrackFlags::HadTrialRun : TrackFlags::None;
        screens.Click(publish);
        auto* dialog = screens.Manager().GetPopup<DialogPopup>();
        if (c.message != nullptr)
        {
            EXPECT_TRUE(MessageShown(c.message)) << c.points << c.trialRun << c.development;
            EXPECT_FALSE(dialog->IsOpeningOrOpen());
        }
        else
        {
            ASSERT_TRUE(dialog->IsOpeningOrOpen()) << c.points << c.trialRun << c.development;
            EXPECT_EQ(dialog->MessageText->GetText(), Tracks::PUBLISH_QUESTION);
        }
        // Closes the question without an answer, so the loop may reach the confirmation twice and
        // still publish nothing.
        screens.Manager().ClosePopups();
        screens.Settle();
    }
    engine::Platform::Get().SetDevelopmentBuild(false);
    EXPECT_TRUE(tracks.PublishCalls.empty());
    EXPECT_EQ(screens.Player->Spent, 0);
    (void)own;
}

TEST_F(TracksTest, PublishYesSpendsAPointPublishesAndRefreshesNoChangesNothing)
{
    auto own = screens.AddCourse("m", "Mine", true, false);
    own->Flags = TrackFlags::HadTrialRun;
    screens.Game().CurrentTrackFilter = TrackFilter::Own;
    screens.OpenBrowser();
    // Set again on the selected data after opening, so the test does not depend on the flag coming
    // through the fetch.
    Page().SelectedTrackData()->Flags = TrackFlags::HadTrialRun;
    const std::string publish = std::string(DETAIL) + "OwnActions/PublishButton";
    const std::size_t lists = tracks.ListCalls.size();

    screens.Click(publish);
    screens.Menu().Snapshot("tracks_publish");
    // Option 1 is the refusal: no point, no publish call and no new list.
    ClickDialogOption(1);
    EXPECT_EQ(screens.Player->Spent, 0);
    EXPECT_TRUE(tracks.PublishCalls.empty());
    EXPECT_EQ(tracks.ListCalls.size(), lists);

    screens.Click(publish);
    ClickDialogOption(0);
    EXPECT_EQ(screens.Player->Spent, 1);
    ASSERT_EQ(tracks.PublishCalls, std::vector<std::string>{"m"});
    // Exactly one new list, with the filter kept, brings the published state of the course to the
    // page.
    ASSERT_EQ(tracks.ListCalls.size(), lists + 1);
    EXPECT_EQ(tracks.ListCalls.back().Filter, TrackFilter::Own);
    EXPECT_EQ(Page().SelectedTrackId(), "m") << "the selection stays";
    EXPECT_EQ(screens.TextAt(publish + "/PublishCounter/Count"), "2");
    EXPECT_TRUE(screens.Interactable(std::string(DETAIL) + "Actions/RankingButton"));
    // The buttons change places once the refreshed course counts as published: rankings open up
    // and publishing is over.
    EXPECT_FALSE(screens.Interactable(publish));
}

TEST_F(TracksTest, DeleteIsADevelopmentControlAndTheRefusalIsShownBeforeTheListComesAgain)
{
    screens.AddCourse("m", "Mine", true, false);
    screens.Game().CurrentTrackFilter = TrackFilter::Own;
    screens.OpenBrowser();
    // At() wants the path from the canvas down, so the canvas name goes in front of DETAIL here.
    EXPECT_FALSE(screens.Menu().At(std::string("MenuCanvas/") + DETAIL + "MoreActions/DeleteButton")->IsActiveSelf());
    // The page is left and opened again, so the development controls are set up under the new
    // settings.
    screens.Manager().TransitionTo(typeid(StartPage));
    screens.Settle();

    engine::Platform::Get().SetDevelopmentBuild(true);
    // Set together with the development build before the button is expected to show.
    StateService::Get().ConfigState.EnableBoui = true;
    screens.OpenBrowser();
    const std::string remove = std::string(DETAIL) + "MoreActions/DeleteButton";
    ASSERT_TRUE(screens.Menu().At("MenuCanvas/" + remove)->IsActiveSelf());
    screens.Click(remove);
    auto* dialog = screens.Manager().GetPopup<DialogPopup>();
    ASSERT_TRUE(dialog->IsOpeningOrOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "Really delete?");
    ClickDialogOption(1);
    EXPECT_TRUE(tracks.DeleteCalls.empty());

    // Taken after the refused question, so the difference of one belongs to the confirmed
    // deletion.
    const std::size_t lists = tracks.ListCalls.size();
    screens.Click(remove);
    ClickDialogOption(0);
    EXPECT_EQ(tracks.DeleteCalls, std::vector<std::string>{"m"});
    EXPECT_TRUE(MessageShown("operation not permitted"));
    // The list is fetched again even though the controller refused the deletion.
    EXPECT_EQ(tracks.ListCalls.size(), lists + 1);
    EXPECT_EQ(tracks.ListCalls.back().Search, "");
    engine::Platform::Get().SetDevelopmentBuild(false);
}

TEST_F(TracksTest, CreatingNeedsAConfirmedAddressFirstAndThenAnAccount)
{
    struct Case
    {
        bool confirmed;
        std::string_view name;
        const char* expected; // null: on to the editor
    };
    screens.OpenBrowser();
    // The first case fails both conditions, an unconfirmed address and the guest name, and must
    // name the address. The second fails only the account, and the third passes.
    for (const Case& c : {Case{false, PlayerData::GUEST_NAME, Tracks::CONFIRM_EMAIL},
                          Case{true, PlayerData::GUEST_NAME, Tracks::NEEDS_ACCOUNT}, Case{true, "anna", nullptr}})
    {
        StateService::Get().PlayerState.IsConfirmed = c.confirmed;
        StateService::Get().PlayerState.Name = std::string(c.name);
        // The preview is cleared when the page goes on to the editor, so the count tells a
        // refusal, where it stays, from a pass, where it rises by one.
        const int cleared = tracks.PreviewsCleared;
        screens.Click(std::string(DETAIL) + "MoreActions/CreateButton");
        auto* dialog = screens.Manager().GetPopup<DialogPopup>();
        if (c.expected != nullptr)
        {
            ASSERT_TRUE(dialog->IsOpeningOrOpen()) << c.expected;
            EXPECT_EQ(dialog->MessageText->GetText(), c.expected);
            EXPECT_EQ(tracks.PreviewsCleared, cleared);
        }
        else
        {
            EXPECT_FALSE(dialog->IsOpeningOrOpen());
            EXPECT_EQ(tracks.PreviewsCleared, cleared + 1);
        }
        screens.Manager().ClosePopups();
        screens.Settle();
    }
}

TEST_F(TracksTest, WeatherComesFromItsPopupAndCancellingKeepsIt)
{
    screens.OpenBrowser();
    Press("TopBar/WeatherButton");
    auto* popup = screens.Manager().GetPopup<menu::WeatherSelectionPopup>();
    ASSERT_TRUE(popup->IsOpeningOrOpen());
    screens.Menu().Snapshot("popup_weather");
    screens.Menu().Drive().Click(*popup->ButtonFor(static_cast<int>(WeatherType::Snow))->GetGameObject());
    screens.Settle();
    EXPECT_EQ(Page().Weather(), WeatherType::Snow);
    // The popup object is reused for the second opening, so the pointer taken above still serves
    // to cancel it.
    Press("TopBar/WeatherButton");
    screens.Menu().Drive().Click(*popup->CancelButton->GetGameObject());
    screens.Settle();
    EXPECT_FALSE(popup->IsOpeningOrOpen());
    EXPECT_EQ(Page().Weather(), WeatherType::Snow);
    // The single call is the one from opening; neither the choice nor the cancelled popup adds
    // another.
    EXPECT_EQ(tracks.ListCalls.size(), 1u) << "the list does not depend on the weather";
}

TEST_F(TracksTest, ReturningFromTheRaceSelectsTheSameCourseAgain)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("b", "Bravo");
    screens.OpenBrowser();
    // Row 1 is picked because row 0 is selected by default and would be selected on return in any
    // case.
    ClickRow(1);
    screens.Click(std::string(DETAIL) + "Actions/RaceButton");
    ASSERT_EQ(screens.Host->RaceStarts.size(), 1u);
    // Another page in between stands for the race, so the browser is really closed and opened
    // again.
    screens.Manager().TransitionTo(typeid(StartPage));
    screens.Settle();
    screens.OpenBrowser();
    EXPECT_EQ(Page().SelectedTrackId(), "b");
    EXPECT_TRUE(Row(1).IsSelected());
}

TEST_F(TracksTest, AFailedListKeepsTheRowsAndShowsTheMessageButAnOvertakenOneIsQuiet)
{
    screens.AddCourse("a", "Alpha");
    screens.OpenBrowser();
    // The failure applies to the next list request, which the filter choice below sends.
    tracks.FailNextList = "could not reach the server";
    ChooseFilter(TrackFilter::Date);
    EXPECT_TRUE(MessageShown("could not reach the server"));
    screens.Manager().ClosePopups();
    screens.Settle();

    // This answer means that a newer list request replaced the older one, so it is no error for
    // the player.
    tracks.FailNextList = ITracksController::LIST_SUPERSEDED;
    ChooseFilter(TrackFilter::Popularity);
    // A message may wait in the queue or be on the screen already, so both are checked for
    // silence.
    EXPECT_TRUE(screens.Manager().MessageQueue().empty());
    EXPECT_FALSE(screens.Manager().GetPopup<ErrorMessagePopup>()->IsOpeningOrOpen());
}

} // namespace
} // namespace korveld::menutest
