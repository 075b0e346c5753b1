// The course picker: its opening race type and area, inactive rows, choosing by a row click or leaving by the back
// button, its own filter and race-type choices, and rows asked for every frame while shown.

#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/ErrorMessagePopup.h"
#include "engine/ui/Text.h"
#include "game/core/StateService.h"
#include "game/menu/courses/RaceTypePopup.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using menu::TrackSelectionPopup;

// Opens the course picker with different limits and follows its choice along two ways, the
// callback, which the fixture collects in called, and the popup's own result. A scripted
// controller records the list, fetch and bookmark requests that the picker makes. Courses are
// added before Open, which opens the popup and settles the menu, so its first list and rows have
// been asked for when a test reads them.
class TrackSelectionPopupTest : public ::testing::Test
{
protected:
    TrackSelectionPopup& Picker() { return *screens.Manager().GetPopup<TrackSelectionPopup>(); }
    void Open(int area, std::vector<std::string> unavailable, TrackRaceType unavailableType, bool limit = false,
              bool allowCancel = true)
    {
        // Cleared per opening, so the number of entries is the number of answers to this opening.
        called.clear();
        screens.Manager().OpenPopup(typeid(TrackSelectionPopup),
                                    std::make_shared<TrackSelectionPopup::Parameters>(
                                        area, "", std::move(unavailable), limit, unavailableType, allowCancel,
                                        [this](std::shared_ptr<TrackData> track) { called.push_back(track); }));
        screens.Settle();
    }
    // at() throws for a row that does not exist; a negative index turns into a huge one and throws
    // as well.
    menu::TrackListElement& Row(int i) { return *Picker().Rows().at(static_cast<std::size_t>(i)); }

    // Must be declared before tracks, which refers to an object it owns.
    CourseScreens screens;
    ScriptedTracksController& tracks = *screens.Tracks;
    // A null entry means the picker was left without a course; no entry means it has not answered.
    std::vector<std::shared_ptr<TrackData>> called;
};

TEST_F(TrackSelectionPopupTest, TheUnavailableRaceTypeIsNeverTheOneItOpensWith)
{
    struct Case
    {
        TrackRaceType shared;
        TrackRaceType unavailable;
        TrackRaceType expected;
    };
    // The shared type is used unless it is the unavailable one. Free then gives way to Downhill
    // and Downhill to SuperG, while SuperG stays when only Free is barred.
    for (const Case& c : {Case{TrackRaceType::Free, TrackRaceType::Free, TrackRaceType::Downhill},
                          Case{TrackRaceType::Downhill, TrackRaceType::Downhill, TrackRaceType::SuperG},
                          Case{TrackRaceType::SuperG, TrackRaceType::Free, TrackRaceType::SuperG}})
    {
        screens.Game().CurrentTrackRaceType = c.shared;
        Open(0, {}, c.unavailable);
        EXPECT_EQ(Picker().SelectedRaceType(), c.expected);
        EXPECT_EQ(tracks.ListCalls.back().RaceType, c.expected);
        // The type settled on at opening is written back to the shared state, unlike a later
        // choice inside the popup.
        EXPECT_EQ(screens.Game().CurrentTrackRaceType, c.expected);
        EXPECT_EQ(tracks.ListCalls.back().Filter, TrackFilter::Rating) << "always top rated at first";
        Picker().OnCancelClick();
        screens.Settle();
    }
}

TEST_F(TrackSelectionPopupTest, ANegativeAreaShowsAreaZeroAndALimitedAreaCannotBeChanged)
{
    // Without an area the picker falls back to area 0, and the limit then locks that choice.
    Open(-1, {}, TrackRaceType::Free, true);
    EXPECT_EQ(Picker().SelectedAreaId(), 0);
    EXPECT_EQ(Picker().AreaText->GetText(), "Test");
    EXPECT_EQ(tracks.ListCalls.back().AreaId, 0);
    EXPECT_FALSE(Picker().AreaButton->IsInteractable());
    Picker().OnCancelClick();
    screens.Settle();
    // The opposite settings: the area may be changed, but with cancelling not allowed the back
    // button is hidden.
    Open(1, {}, TrackRaceType::Free, false, false);
    EXPECT_TRUE(Picker().AreaButton->IsInteractable());
    EXPECT_FALSE(Picker().BackButton->IsActiveSelf());
}

TEST_F(TrackSelectionPopupTest, UsedAndUnpublishedCoursesAreInactiveUnlessADevelopmentBuildAllowsUnpublished)
{
    screens.AddCourse("a", "Alpha", true, true);
    screens.AddCourse("b", "Bravo", true, true);
    // The last argument leaves this course unpublished; the other two are published.
    screens.AddCourse("m", "Mine", true, false);
    for (bool development : {false, true})
    {
        // Set before opening, so the rows of this pass are filled under the setting they are
        // checked against.
        engine::Platform::Get().SetDevelopmentBuild(development);
        Open(0, {"b"}, TrackRaceType::Free);
        // All three courses are the player's own, so this filter lists them together in the order
        // they were added.
        Picker().OnFilterButtonClick();
        screens.Settle();
        auto* filter = screens.Manager().GetPopup<menu::TrackFilterPopup>();
        screens.Menu().Drive().Click(*filter->ButtonFor(static_cast<int>(TrackFilter::Own))->GetGameObject());
        screens.Settle();
        EXPECT_EQ(Picker().FilterText->GetText(), "My Tracks");
        ASSERT_EQ(Picker().Rows().size(), 3u);
        EXPECT_FALSE(Row(0).IsInactive());
        EXPECT_TRUE(Row(1).IsInactive()) << "already used";
        EXPECT_EQ(Row(1).GradientLeft->GetColor(), Row(1).ColorInactive);
        // Inactive in the first pass and active in the second, while the used course above stays
        // inactive in both.
        EXPECT_EQ(Row(2).IsInactive(), !development) << "unpublished";
        if (!development)
        {
            screens.Menu().Snapshot("popup_trackselection");
        }
        Picker().OnCancelClick();
        screens.Settle();
    }
    // The platform object is shared by the whole process, so the setting would otherwise carry
    // over into later tests.
    engine::Platform::Get().SetDevelopmentBuild(false);
}

TEST_F(TrackSelectionPopupTest, ARowClickChoosesAndClosesTheBackButtonAnswersNoCourse)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("b", "Bravo");
    screens.AddCourse("c", "Charlie");
    Open(0, {"c"}, TrackRaceType::Free);
    screens.Menu().Drive().Click(*Row(2).GetGameObject());
    screens.Settle();
    EXPECT_TRUE(Picker().IsOpeningOrOpen()) << "an inactive row cannot be chosen";
    EXPECT_TRUE(called.empty());

    // Taken after the opening and the refused click, so the comparison below covers the row click
    // alone.
    const int syncs = tracks.BookmarkSyncs;
    screens.Menu().Drive().Click(*Row(1).GetGameObject());
    screens.Settle();
    EXPECT_FALSE(Picker().IsOpeningOrOpen());
    ASSERT_EQ(called.size(), 1u);
    ASSERT_NE(called[0], nullptr);
    EXPECT_EQ(called[0]->Id, "b");
    auto* result = dynamic_cast<TrackSelectionPopup::Result*>(Picker().GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->TrackData->Id, "b");
    EXPECT_EQ(tracks.BookmarkSyncs, syncs) << "a row click does not sync bookmarks";

    Open(0, {}, TrackRaceType::Free);
    screens.Menu().Drive().Click(*Picker().BackButtonControl->GetGameObject());
    screens.Settle();
    // Leaving answers exactly once, with a null course, so a caller waiting for the callback is
    // not left hanging. The result likewise exists and holds no course.
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0], nullptr);
    result = dynamic_cast<TrackSelectionPopup::Result*>(Picker().GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->TrackData, nullptr);
    EXPECT_GT(tracks.BookmarkSyncs, syncs);
}

TEST_F(TrackSelectionPopupTest, ItsRaceTypeChoiceStaysInThePopupAndLeavesASearch)
{
    screens.AddCourse("a", "Alpha");
    screens.AddCourse("s", "Speedy", false, true, TrackRaceType::SuperG);
    Open(0, {}, TrackRaceType::Free);
    Picker().OnRaceTypeClick();
    screens.Settle();
    auto* types = screens.Manager().GetPopup<menu::RaceTypePopup>();
    ASSERT_TRUE(types->IsOpeningOrOpen());
    // Free was passed as unavailable, so the popup for the race types does not offer it either.
    EXPECT_FALSE(types->FreeOption->IsActiveSelf());
    types->OnButtonClick(static_cast<int>(TrackRaceType::SuperG));
    screens.Settle();
    EXPECT_EQ(Picker().SelectedRaceType(), TrackRaceType::SuperG);
    EXPECT_EQ(Picker().RaceTypeText->GetText(), "SuperG");
    EXPECT_EQ(tracks.ListCalls.back().RaceType, TrackRaceType::SuperG);
    // Opening wrote Downhill to the shared state; choosing SuperG afterwards moves the picker's
    // own type and leaves that value alone.
    EXPECT_EQ(screens.Game().CurrentTrackRaceType, TrackRaceType::Downhill) << "the shared race type is not changed";
    // Alpha was added without a race type and is not in the SuperG list.
    ASSERT_EQ(Picker().Rows().size(), 1u);
    EXPECT_EQ(Row(0).TrackName->GetText(), "Speedy");
}

TEST_F(TrackSelectionPopupTest, RowsAreAskedForEveryFrameWhileShownAndAFailedRowIsAskedAgainAfterARefill)
{
    for (int i = 0; i < 20; ++i)
    {
        screens.AddCourse("c" + std::to_string(i), "Course " + std::to_string(i));
    }
    // Fails the first fetch, which asks for rows 0 to 2; the fetches after it succeed.
    tracks.FailNextFetch = "server busy";
    Open(0, {}, TrackRaceType::Free);
    screens.Manager().ClosePopup(typeid(ErrorMessagePopup));
    screens.Settle();
    ASSERT_FALSE(tracks.FetchCalls.empty());
    EXPECT_EQ(tracks.FetchCalls[0], (std::vector<int>{0, 1, 2}));
    // Row 3 belongs to a later fetch, so one failed batch does not hold up the rows after it.
    EXPECT_EQ(Row(3).TrackName->GetText(), "Course 3");
    // The next successful fill puts the waiting rows back and asks for them again.
    bool askedAgain = false;
    // Starts at 1 because call 0 is the failed one; a later call that begins with row 0 is the
    // repeat.
    for (std::size_t c = 1; c < tracks.FetchCalls.size(); ++c)
    {
        askedAgain = askedAgain || tracks.FetchCalls[c].front() == 0;
    }
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(Row(0).TrackName->GetText(), "Course 0");
}

} // namespace
} // namespace korveld::menutest
