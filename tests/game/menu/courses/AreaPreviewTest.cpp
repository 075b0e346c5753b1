// The area preview: the order of the camera sequences, the title, going back while loading and after, a failed
// load, and an area without any sequence to play.

#include "engine/ui/Text.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/StateService.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/courses/Tracks.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using menu::AreaPreview;

// Plays the area preview page against a scripted race that holds back its load and unload
// callbacks until the test runs them. Open must come before Loaded, because opening the page is
// what leaves a load pending; after that FinishSequence ends the running sequence and the page
// picks the next. Settle follows these steps so the page has reacted before the race's records and
// the title are read.
class AreaPreviewTest : public ::testing::Test
{
protected:
    AreaPreviewTest()
    {
        race.AreaName = "Test";
        // Id 2 has no name here; the sequence test also makes it unplayable, so the run has a gap
        // to pass over.
        race.StartNames = {{0, "Top"}, {1, "Ridge"}, {3, "Bowl"}};
    }
    AreaPreview& Page() { return *screens.Manager().GetPage<AreaPreview>(); }
    std::string Title() { return Page().TextTrackName->GetText(); }
    void Open()
    {
        screens.Manager().TransitionTo(typeid(AreaPreview), std::make_shared<AreaPreview::Parameters>(0, WeatherType::Sun));
        screens.Settle();
    }
    void Loaded(bool success = true, const std::string& message = "")
    {
        auto load = std::move(race.PendingLoad);
        // A failed ASSERT in a helper ends the helper, not the calling test.
        ASSERT_TRUE(load);
        load(success, message);
        screens.Settle();
    }

    // Has to stay above race, which is bound to an object inside it; members are initialised in
    // the order of their declaration.
    CourseScreens screens;
    ScriptedPreviewRace& race = *screens.Race;
};

TEST_F(AreaPreviewTest, SequencesRunOverviewThenEachStartHutAndPassOverMissingIds)
{
    for (int id : {0, 1, 3})
    {
        screens.AddStart(id, race.StartNames[id], true, true, true);
    }
    Open();
    EXPECT_EQ(Title(), "Test") << "the area's name while loading";
    EXPECT_EQ(race.SetupRun, 1);
    race.Unplayable = {2};
    Loaded();
    EXPECT_EQ(Title(), "Test Overview");
    screens.Menu().Snapshot("page_areapreview");
    for (int i = 0; i < 5; ++i)
    {
        race.FinishSequence();
        screens.Settle();
    }
    // Loading starts -1, the overview. The five finishes then give 0, 1, 2 with 3 at once because
    // 2 cannot play, -1 again, and 0.
    EXPECT_EQ(race.Started, (std::vector<int>{-1, 0, 1, 2, 3, -1, 0}));
    EXPECT_EQ(Title(), "Test - Top");
}

TEST_F(AreaPreviewTest, AnAreaWithoutStartsPlaysTheOverviewAgainAndOneWithoutSequencesStops)
{
    Open();
    Loaded();
    race.FinishSequence();
    screens.Settle();
    race.FinishSequence();
    screens.Settle();
    EXPECT_EQ(race.Started, (std::vector<int>{-1, -1, -1}));

    screens.AddStart(0, "Top", true, true, true);
    race.Unplayable = {-1, 0};
    race.Started.clear();
    race.FinishSequence();
    screens.Settle();
    EXPECT_TRUE(Page().IsStalled());
    // With -1 and 0 both unplayable the search for a next sequence has to end after a few tries
    // instead of circling between them.
    EXPECT_LE(race.Started.size(), 4u);
    EXPECT_EQ(Title(), "Test");
}

TEST_F(AreaPreviewTest, BackIsIgnoredWhileLoadingAndThenUnloadsAndGoesBack)
{
    // Puts the browser on the history, so going back has a page to return to.
    screens.Manager().TransitionTo(typeid(menu::Tracks));
    screens.Settle();
    Open();
    screens.Game().IsLoading = true;
    Page().OnBackClick();
    EXPECT_TRUE(race.UnloadKeepCore.empty());
    screens.Game().IsLoading = false;
    Loaded();
    Page().OnBackClick();
    ASSERT_EQ(race.UnloadKeepCore, std::vector<bool>{true}) << "the browser is on the history";
    EXPECT_EQ(race.PlayersRemoved, 1);
    EXPECT_TRUE(Page().IsOpen()) << "waits for the unload";
    auto unload = std::move(race.PendingUnload);
    // Even an unload that reports failure lets the page go back.
    unload(false, "scene gone");
    screens.Settle();
    EXPECT_TRUE(screens.Manager().IsPageOpen(typeid(menu::Tracks)));
}

TEST_F(AreaPreviewTest, AFailedLoadShowsTheReasonAndGoesBack)
{
    Open();
    Loaded(false, "bundle missing");
    auto* message = screens.Manager().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpeningOrOpen());
    EXPECT_EQ(message->MessageText->GetText(),
              "Could not load track: bundle missing\nPlease check your internet connection and try again.");
    EXPECT_TRUE(race.Started.empty());
    EXPECT_FALSE(Page().IsOpen());
}

} // namespace
} // namespace korveld::menutest
