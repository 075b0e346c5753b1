// The collections overview and the collection details page on the menu interface the content builder writes,
// against controller stand-ins; pictures under build/<preset>/artifacts/ui/.

#include "game/menu/collections/Collections.h"

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/menu/collections/CollectionDetails.h"
#include "game/menu/collections/CollectionPanelTutorials.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"
#include "tests/game/menu/collections/CollectionRows.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"

#include <array>

namespace korveld::menutest
{
namespace
{

using menu::CollectionDetails;
using menu::CollectionEntryElement;
using menu::CollectionPanelTutorials;
using menu::Collections;
using menu::RewardElement;

// Keeps the page a test works on. The two Open helpers set the pointers, so overview or details
// may be read only after the matching call.
class CollectionsTest : public CompetitionFixture
{
protected:
    // Parameters may be null, which opens the page on its default tab. The assertion ends only
    // this helper, not the calling test, so a page that fails to open shows up again in the
    // caller's own checks.
    void OpenOverview(std::shared_ptr<MenuPage::IParameters> parameters = nullptr)
    {
        Menu.Menu().TransitionTo(typeid(Collections), std::move(parameters));
        Menu.Flush();
        overview = Menu.Find<Collections>();
        ASSERT_TRUE(overview->IsOpen());
    }
    void OpenDetails(std::shared_ptr<ChallengeData> data)
    {
        Menu.Menu().TransitionTo(typeid(CollectionDetails), std::make_shared<CollectionDetails::Parameters>(data));
        Menu.Flush();
        details = Menu.Find<CollectionDetails>();
        ASSERT_TRUE(details->IsOpen());
    }
    /// A course with the given target times (ms) and the player's time (0: not raced).
    static ChallengeEvent& AddCourse(ChallengeData& data, int areaId, int level2, int level3, int playerTime,
                                     TrackRaceType type = TrackRaceType::Downhill)
    {
        // Passing one race type gives the event its single race entry, which the line for the
        // player's time relies on when it writes to index 0.
        ChallengeEvent& event = AddEvent(data, areaId, ChallengeState::Active, {type});
        event.Level2MinTime = level2;
        event.Level3MinTime = level3;
        event.RaceEntries[0].PlayerTime = playerTime;
        return event;
    }
    std::vector<CollectionEntryElement*> Rows() { return CollectionRows(*details); }

    Collections* overview = nullptr;
    CollectionDetails* details = nullptr;
};

TEST_F(CollectionsTest, TabsFollowTheFlagAndListOnlyTheFirstEntries)
{
    auto& tutorials = Controller->Lists[ChallengeSearchType::Tutorials];
    // The count check further down can only hold while ListItemCount is at most nine, and it
    // proves a cut only while the limit is lower. Raise this number together with the limit.
    for (int i = 0; i < 9; ++i)
    {
        tutorials.push_back(Competition("t" + std::to_string(i), ChallengeFlags::Tutorial));
    }
    // Missing parameters and the Tutorial flag both lead to tab 0; only the Collection flag
    // selects tab 1.
    const struct
    {
        std::shared_ptr<MenuPage::IParameters> parameters;
        int tab;
    } cases[] = {{nullptr, 0},
                 {std::make_shared<Collections::Parameters>("x", ChallengeFlags::Tutorial), 0},
                 {std::make_shared<Collections::Parameters>("x", ChallengeFlags::Collection), 1}};
    for (const auto& c : cases)
    {
        OpenOverview(c.parameters);
        EXPECT_EQ(overview->ActivePanel(), c.tab);
        EXPECT_TRUE(overview->IsPanelActive(c.tab));
        Menu.Menu().ClosePopups(); // the first-visit help
        Menu.Flush();
        // Leaving the page makes the next round a real transition, so the tab is chosen anew from
        // that round's parameters.
        Menu.Menu().TransitionBack();
        Menu.Flush();
    }
    OpenOverview();
    // The panels are held by a more general type, so the cast is needed to reach the counts; it
    // gives null if the tab holds another kind of panel.
    auto* panel = dynamic_cast<CollectionPanelTutorials*>(overview->Panels[0]);
    // The first with a record takes the featured slot; only ListItemCount entries got records.
    EXPECT_EQ(panel->FeaturedCount(), 1);
    EXPECT_EQ(panel->FeaturedCount() + panel->ListCount(), overview->ListItemCount);
    EXPECT_FALSE(panel->TextNotAvailable->IsActiveSelf());
    EXPECT_EQ(overview->Description->GetText(), "Click on a tutorial to begin!\nPlaying tutorials does not consume "
                                                "start-points.Ski areas are open for everyone.");
    Menu.Menu().ClosePopups();
    Menu.Flush();
    Menu.Snapshot("collections_overview");

    // The tab already shown reloads nothing; the other tab shows its empty list's notice.
    const auto before = Controller->Calls.size();
    // Tab 0 is what OpenOverview shows without parameters, so this click must leave the number of
    // controller calls as it was.
    overview->OnTopClick(0);
    Menu.Flush();
    EXPECT_EQ(Controller->Calls.size(), before);
    // Only the tutorials list was filled above, so this tab has nothing to show and its notice
    // must appear.
    Click(overview->ChallengesButton);
    EXPECT_EQ(overview->SortOrder(), ChallengeSearchType::Challenges);
    EXPECT_TRUE(dynamic_cast<CollectionPanelTutorials*>(overview->Panels[1])->TextNotAvailable->IsActiveSelf());
}

TEST_F(CollectionsTest, LevelsStatusSentencesAndNextTargets)
{
    // The sentence depends on the levels reached across all courses. In "second level" 55000 and
    // 59000 both beat 60000 but not 50000. In "all finished" 61000 and 65000 both miss 60000, so
    // every course stays at level 1. "almost" has two of three courses finished, "first" only one
    // of two.
    const struct
    {
        const char* name;
        ChallengeFlags flags;
        // A target of 0 means that the course lacks that level. {60000, 0, 50000} is therefore at
        // its top with level 2, and {0, 0, 70000} is at its top as soon as it is finished, which
        // together make "all at max".
        std::vector<std::array<int, 3>> courses; // level-2 time, level-3 time, player time
        const char* status;
    } cases[] = {
        {"none", ChallengeFlags::Collection, {}, "You have not started this challenge."},
        {"tutorial", ChallengeFlags::Tutorial, {{0, 0, 0}}, "You have not started this tutorial.\nChoose a course to begin"},
        {"all at max", ChallengeFlags::Collection, {{60000, 0, 50000}, {0, 0, 70000}}, "You have completed this challenge."},
        {"first", ChallengeFlags::Collection, {{60000, 50000, 70000}, {60000, 0, 0}},
         "You have completed your first course, way to go!"},
        {"second level", ChallengeFlags::Collection, {{60000, 50000, 55000}, {60000, 50000, 59000}},
         "You have reached the second level for all courses!"},
        {"all finished", ChallengeFlags::Collection, {{60000, 50000, 61000}, {60000, 50000, 65000}},
         "You have completed all courses, lets get to the next level!"},
        {"almost", ChallengeFlags::Collection, {{60000, 0, 61000}, {60000, 0, 65000}, {60000, 0, 0}}, "Almost there!"},
    };
    for (const auto& c : cases)
    {
        auto data = Competition(std::string("col-") + c.name, c.flags);
        for (const auto& course : c.courses)
        {
            AddCourse(*data, AREA_A, course[0], course[1], course[2]);
        }
        OpenDetails(data);
        EXPECT_EQ(details->ChallengeStatusText->GetText(), c.status) << c.name;
        Menu.Menu().ClosePopups();
        Menu.Flush();
        // Goes back so that the next case opens the page afresh with its own data instead of
        // meeting the page already open.
        Menu.Menu().TransitionBack();
        Menu.Flush();
    }

    auto data = Competition("levels1", ChallengeFlags::Collection);
    AddCourse(*data, AREA_A, 83456, 0, 90000);      // level 1 of 2
    AddCourse(*data, AREA_B, 0, 0, 70000);          // level 1 of 1
    AddCourse(*data, AREA_A, 60000, 50000, 0);      // not raced
    AddCourse(*data, 99, 60000, 0, 0);              // an area this build does not know: no row, still counted
    OpenDetails(data);
    const auto rows = Rows();
    // Four courses give three rows because the unknown area has none. It was added last, so the
    // row indices still match the course indices.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->StateText->GetText(), "1 / 2");
    // 83456 ms is 1 minute, 23 seconds and 456 ms. The player's 90000 is slower, so the row names
    // this target for level 2.
    EXPECT_EQ(rows[0]->NextLevelText->GetText(), "Beat 01:23.456 to advance to level 2!");
    EXPECT_EQ(rows[1]->StateText->GetText(), "1 / 1");
    // The sentence speaks of this course alone: without further targets, finishing it is already
    // its highest level, although other courses are still open.
    EXPECT_EQ(rows[1]->NextLevelText->GetText(), "Challenge completed!");
    EXPECT_EQ(rows[2]->NextLevelText->GetText(), "Reach the finish line!");
    EXPECT_EQ(rows[1]->TrackAreaText->GetText(), "Blauberg");
    Menu.Menu().ClosePopups();
    Menu.Flush();
    Menu.Snapshot("collection_details");
}

TEST_F(CollectionsTest, RewardsAreDoneByTheLevelsReachedAndStartPointsNeverShow)
{
    auto data = Competition("rewards", ChallengeFlags::Collection);
    AddCourse(*data, AREA_A, 60000, 50000, 55000); // level 2
    AddCourse(*data, AREA_A, 60000, 50000, 45000); // level 3
    AddCourse(*data, 99, 60000, 0, 59000);         // level 2 of 2, no row
    auto reward = [](ERewardType type, int limit, int item)
    {
        ChallengeReward r;
        r.RewardType = type;
        r.Limit = limit;
        r.ItemId = item;
        r.ItemCount = 1;
        return r;
    };
    // The courses stand at levels 2, 3 and 2. One course at level 1 and one at level 3 are both
    // met, as is level 2 on all. Level 3 on all stays open because the first course took 55000
    // against a target of 50000. The last reward's condition is met too, but start points get no
    // line, so five rewards give four lines.
    data->Rewards = {reward(ERewardType::OneMinimumLevel, 1, 3), reward(ERewardType::OneMinimumLevel, 3, 4),
                     reward(ERewardType::AllMinimumLevel, 2, 5), reward(ERewardType::AllMinimumLevel, 3, 6),
                     reward(ERewardType::OneMinimumLevel, 1, PlayerItemDB::ITEMID_STARTPOINT)};
    OpenDetails(data);
    std::vector<std::string> lines;
    const engine::Transform* list = details->RewardsContent->GetTransform();
    for (std::size_t i = 0; i < list->ChildCount(); ++i)
    {
        // No child is skipped here, unlike in CollectionRows, so each child of the list must carry
        // a RewardElement or the next line would dereference null.
        auto* line = list->GetChild(i)->GetGameObject()->GetComponent<RewardElement>();
        lines.push_back(line->TextCondition->GetText() + (line->ImageCheckmark->IsActiveSelf() ? " done" : " open"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Complete one course done", "Reach level 3 on one course. done",
                                               "Reach level 2 on all courses. done",
                                               "Reach level 3 on all courses. open"}));
}

TEST_F(CollectionsTest, StartingACourseRacesItAsPartOfTheCollection)
{
    auto data = Competition("start12", ChallengeFlags::Tutorial);
    ChallengeEvent& downhill = AddCourse(*data, AREA_A, 60000, 0, 0);
    // Set before the next course is added, so the reference need not outlive a change to the event
    // list.
    downhill.Weather = WeatherType::Ice;
    AddCourse(*data, AREA_A, 60000, 0, 0, TrackRaceType::Slalom);
    AddCourse(*data, AREA_TESTING, 60000, 0, 0);
    // Added last, so no later AddCourse can disturb the reference, whose address the loop below
    // compares.
    ChallengeEvent& newer = AddCourse(*data, AREA_B, 60000, 0, 0);
    // The loop variable must be a reference: a copy would have an address of its own, no course
    // would match newer, and none would get version 4.
    for (const auto& event : data->Events)
    {
        auto track = std::make_shared<TrackData>();
        track->Id = event.TrackId();
        track->AreaId = event.AreaId;
        track->IsPublished = true;
        track->Data = TrackDefinition().Serialize();
        track->Version = &event == &newer ? 4 : 1; // the catalogue's areas are at version 3
        Tracks->Tracks[track->Id] = track;
    }
    OpenDetails(data);
    Menu.Menu().ClosePopups();
    Menu.Flush();
    auto rows = Rows();
    // The testing area gets a row as well, unlike an unknown area, which puts the course with the
    // newer version at index 3.
    ASSERT_EQ(rows.size(), 4u);

    Click(rows[0]->RowButton);
    ASSERT_EQ(Host.RaceStarts.size(), 1u);
    EXPECT_EQ(Host.RaceStarts[0].ChallengeId, "start12");
    EXPECT_EQ(Host.RaceStarts[0].Weather, WeatherType::Ice);
    EXPECT_EQ(Host.RaceStarts[0].ChallengeFlags, ChallengeFlags::Tutorial);
    EXPECT_EQ(Host.RaceStarts[0].Season, 0);

    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    // Emptied so that the check after the click proves the slalom was refused before any course
    // was asked for.
    Tracks->Calls.clear();
    Click(rows[1]->RowButton);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "This Race Mode is not available yet.");
    EXPECT_TRUE(Tracks->Calls.empty());
    Click(message->ButtonOk);

    Click(rows[3]->RowButton);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "This track needs a newer version of the game, please update!");
    Click(message->ButtonOk);
    // Still the one start from the first row: neither refused click reached the host.
    EXPECT_EQ(Host.RaceStarts.size(), 1u);
}

} // namespace
} // namespace korveld::menutest
