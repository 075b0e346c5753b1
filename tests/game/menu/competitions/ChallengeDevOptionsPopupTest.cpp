// The back-office options of a competition: the reward conditions, rewards and events edited in place, the level
// times of collections, OK, Cancel and Delete, and the details page turning the answer into an update or a
// deletion (build/<preset>/artifacts/ui/popup_challengedevoptions.png).

#include "game/menu/competitions/ChallengeDevOptionsPopup.h"

#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/TrackData.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"

#include <algorithm>

namespace korveld::menutest
{
namespace
{

using menu::ChallengeCreationElement;
using menu::ChallengeDetails;
using menu::ChallengeDevOptionsPopup;
using menu::RewardElement;
using menu::TrackSelectionPopup;
using Action = ChallengeCreationElement::EButtonAction;

// Builds a whole hour in January 2027 of local kind, so Local(10, 9) is the date the row buttons
// show as "10.1. 9:00".
DateTime Local(int day, int hour)
{
    return DateTime::FromParts(2027, 1, day, hour, 0, 0, 0, DateTimeKind::Local).Value();
}

// Holds one record and hands the same pointer to the popup, so a test can read an edit straight
// from data without asking the popup for it.
class ChallengeDevOptionsPopupTest : public CompetitionFixture
{
protected:
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        engine::Platform::Get().SetDevelopmentBuild(true);
        popup = Menu.Menu().GetPopup<ChallengeDevOptionsPopup>();
        ASSERT_NE(popup, nullptr);
        // The clock is pinned to 1 January, 8:00, because a newly created event takes its start
        // from it and the test compares that start exactly.
        popup->Now = [] { return Local(1, 8); };
        // Catalogue order differs from id order: position 0 holds item 29.
        PlayerItemDB* items = PlayerItemDB::Get();
        std::reverse(items->Items.begin(), items->Items.end());
        // The base class built the lookup for the old order of the items, so it has to be built
        // again after the reversal.
        items->InitLookup();

        data = Competition("c1", ChallengeFlags::OfficialCup);
        data->Description = "old text";
        // AddEvent returns a reference to the element it has just appended; fill it in before
        // another event is added, since growing the list may move its elements.
        ChallengeEvent& event = AddEvent(*data, AREA_A, ChallengeState::Upcoming);
        event.Start = Local(10, 9);
        event.End = Local(12, 18);
        // This reward is the one the tests expect as the row "Top 3 Ranks | 2x Item 4": limit 3
        // gives the first half, count 2 and id 4 the second.
        ChallengeReward reward;
        reward.RewardType = ERewardType::Absolute;
        reward.Limit = 3;
        reward.ItemId = 4;
        reward.ItemCount = 2;
        data->Rewards.push_back(reward);
    }

    // Passes the test's own record, not a copy, and flushes before checking that the popup is
    // open. A failed assertion here ends only this helper, not the test that called it.
    void OpenPopup()
    {
        Menu.Menu().OpenPopup<ChallengeDevOptionsPopup>(std::make_shared<ChallengeDevOptionsPopup::Parameters>(data));
        Menu.Flush();
        ASSERT_TRUE(popup->IsOpen());
    }

    // Reads the reward rows back in display order, each as its condition and its item joined by a
    // bar, so that one comparison covers number, order and wording.
    std::vector<std::string> RewardLines() const
    {
        std::vector<std::string> lines;
        for (engine::GameObject* row : LiveChildren(*popup->RewardsContent, popup->RewardElementTemplate))
        {
            auto* element = row->GetComponent<RewardElement>();
            lines.push_back(element->TextCondition->GetText() + " | " + element->TextItemName->GetText());
        }
        return lines;
    }

    // Takes the first text found under the button. The button is dereferenced unchecked, so a
    // button that may be missing must be asserted first, as is done for CombiNameButton.
    static std::string Label(engine::Button* button) { return FirstTextIn(*button->GetGameObject())->GetText(); }

    /// Runs a row action and answers the popup it opened with `answer` (null: closed without an answer).
    template <class P> P* Act(Action action, int index, int subIdx)
    {
        // Calls the handler directly instead of clicking the row's button. index selects the event
        // and subIdx the run within it, 0 for the first and 1 for the second.
        popup->OnRaceElementButtonClick(action, index, subIdx);
        Menu.Flush();
        auto* opened = Menu.Menu().GetPopup<P>();
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(opened->IsOpen());
        // The popup is handed back still open; the caller has to close it through Answer or
        // confirm it before the result of the action can be checked.
        return opened;
    }
    // Closes the popup with the given result and flushes, so that whatever waits for the answer
    // has run before the test looks at the record.
    void Answer(Popup* opened, std::shared_ptr<Popup::IResult> answer)
    {
        opened->Close(std::move(answer));
        Menu.Flush();
    }

    // Shared with the popup while it is open; rewards, dates and courses show up here at once, the
    // description, kind and highlight only after OK.
    std::shared_ptr<ChallengeData> data;
    // Not owned. The pointer is looked up once in SetUp and used for each opening within the test.
    ChallengeDevOptionsPopup* popup = nullptr;
};

// ConditionText is static and needs only a reward and a number of events, so this test runs
// without the menu fixture.
TEST(ChallengeDevOptionsConditionText, OneLinePerRewardType)
{
    struct Case
    {
        ERewardType type;
        std::int32_t limit;
        // Number of events in the competition, the second argument of ConditionText. It decides
        // the wording for ParticipateRaces, where the limit is compared with it.
        int events;
        std::string text;
    };
    // For ParticipateRaces a limit equal to the number of events reads as all: 1 of 1 and 3 of 3
    // give "All Races". Below that, 1 of 3 gives the singular "Any Race" and 2 of 3 names the
    // number. Timelimit is expected to give an empty text.
    for (const Case& c : {Case{ERewardType::Percentage, 10, 3, "Top 10%"},
                          Case{ERewardType::Absolute, 3, 3, "Top 3 Ranks"},
                          Case{ERewardType::ParticipateRaces, 1, 1, "All Races"},
                          Case{ERewardType::ParticipateRaces, 3, 3, "All Races"},
                          Case{ERewardType::ParticipateRaces, 1, 3, "Any Race"},
                          Case{ERewardType::ParticipateRaces, 2, 3, "Any 2 Races"},
                          Case{ERewardType::Timelimit, 60, 3, ""},
                          Case{ERewardType::OneMinimumLevel, 2, 3, "Level 2 on one track."},
                          Case{ERewardType::AllMinimumLevel, 3, 3, "Level 3 on all tracks."},
                          Case{ERewardType::JoinCompetition, 0, 3, "Join private competition"}})
    {
        ChallengeReward reward;
        reward.RewardType = c.type;
        reward.Limit = c.limit;
        EXPECT_EQ(ChallengeDevOptionsPopup::ConditionText(reward, c.events), c.text)
            << static_cast<int>(c.type) << " " << c.limit;
    }
}

// Shows the two kinds of edit on one record: adding a reward changes it at once and survives
// Cancel, while the description, kind and highlight are written only by OK.
TEST_F(ChallengeDevOptionsPopupTest, RewardsAreAddedInPlaceWithTheChosenItemsIdAndOkWritesTheRest)
{
    OpenPopup();
    EXPECT_EQ(popup->InputDescription->GetText(), "old text");
    // The dropdown's value is the number of the flag itself, so the options have to stand in the
    // order of the enum values.
    EXPECT_EQ(popup->DropdownFlags->GetValue(), static_cast<int>(ChallengeFlags::OfficialCup));
    EXPECT_EQ(popup->DropdownFlags->GetOptions().size(), 7u);
    EXPECT_EQ(RewardLines(), (std::vector<std::string>{"Top 3 Ranks | 2x Item 4"}));
    // Asserted, not expected, because the next lines index row 0.
    ASSERT_EQ(popup->RaceRows().size(), 1u);
    EXPECT_EQ(Label(popup->RaceRows()[0]->StartDateButton), "10.1. 9:00");
    EXPECT_EQ(Label(popup->RaceRows()[0]->EndDateButton), "12.1. 18:00");
    Menu.Snapshot("popup_challengedevoptions");

    // An empty or non-numeric limit or amount adds nothing.
    popup->DropdownRewardType->SetValue(static_cast<int>(ERewardType::JoinCompetition));
    // With the reversed catalogue position 0 is Item 29, so storing the position instead of the id
    // would give 0 and be noticed below.
    popup->DropdownItem->SetValue(0);
    // Each pair spoils just one field and leaves the other valid, so limit and amount are each
    // shown to be checked on their own.
    for (const auto& [limit, amount] : std::vector<std::pair<std::string, std::string>>{{"", "1"}, {"x", "1"},
                                                                                         {"1", ""}, {"1", "many"}})
    {
        popup->InputLimit->SetText(limit);
        popup->InputAmount->SetText(amount);
        Click(popup->ButtonAddReward);
    }
    // One check after four clicks is enough: the count is still that of the reward put in by
    // SetUp.
    EXPECT_EQ(data->Rewards.size(), 1u);
    popup->InputLimit->SetText("1");
    popup->InputAmount->SetText("5");
    Click(popup->ButtonAddReward);
    ASSERT_EQ(data->Rewards.size(), 2u);
    EXPECT_EQ(data->Rewards[1].RewardType, ERewardType::JoinCompetition);
    EXPECT_EQ(data->Rewards[1].ItemId, 29) << "the entry's id, not its position";
    EXPECT_EQ(data->Rewards[1].ItemCount, 5);
    // The list is redrawn after the add without reopening the popup, and the new reward comes
    // last.
    EXPECT_EQ(RewardLines(), (std::vector<std::string>{"Top 3 Ranks | 2x Item 4", "Join private competition | 5x Item 29"}));

    // Cancel answers nothing: the reward stays in the caller's record, the description does not change.
    popup->InputDescription->SetText("new text");
    Click(popup->ButtonCancel);
    EXPECT_EQ(popup->GetResult(), nullptr);
    EXPECT_EQ(data->Rewards.size(), 2u);
    EXPECT_EQ(data->Description, "old text");
    EXPECT_TRUE(popup->RaceRows().empty()) << "event rows go at close";

    // OK writes description, kind and highlight and answers the record.
    OpenPopup();
    EXPECT_EQ(RewardLines().size(), 2u) << "rebuilt, not doubled";
    popup->InputDescription->SetText("new text");
    popup->DropdownFlags->SetValue(static_cast<int>(ChallengeFlags::CommunityCup));
    popup->ToggleHighlight->SetIsOn(true);
    Click(popup->ButtonOk);
    // The cast yields null both for a missing answer and for an answer of another type, so the
    // assertion below covers the two cases. The raw pointer does not keep the result alive.
    const auto* result = dynamic_cast<const ChallengeDevOptionsPopup::Result*>(popup->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->Delete);
    // Compares pointers: the answer carries the caller's own record, not an edited copy.
    EXPECT_EQ(result->Data, data);
    EXPECT_EQ(data->Description, "new text");
    EXPECT_EQ(data->Flags, ChallengeFlags::CommunityCup);
    EXPECT_TRUE(data->Highlighted);
}

// The same two row buttons serve two purposes, dates for ordinary competitions and level times for
// collections. The test runs through both on one record, reopening the popup after changing its
// kind.
TEST_F(ChallengeDevOptionsPopupTest, DatesPushEachOtherAndCollectionsEditLevelTimes)
{
    OpenPopup();
    // A start after the end moves the end along; an end before the start moves the start.
    Answer(Act<DateTimePopup>(Action::StartDate, 0, 0), std::make_shared<DateTimePopup::Result>(Local(14, 10)));
    // The chosen start, 14 January 10:00, lies after the old end, 12 January 18:00, so the end is
    // pulled up to the same moment.
    EXPECT_EQ(data->Events[0].Start, Local(14, 10));
    EXPECT_EQ(data->Events[0].End, Local(14, 10));
    Answer(Act<DateTimePopup>(Action::EndDate, 0, 0), std::make_shared<DateTimePopup::Result>(Local(20, 10)));
    // An end of 20 January is already after the start, so the start stays where it was.
    EXPECT_EQ(data->Events[0].Start, Local(14, 10));
    EXPECT_EQ(data->Events[0].End, Local(20, 10));
    Answer(Act<DateTimePopup>(Action::EndDate, 0, 0), std::make_shared<DateTimePopup::Result>(Local(11, 7)));
    // 11 January 7:00 is before the start of 14 January 10:00, so the start is pulled back to the
    // new end.
    EXPECT_EQ(data->Events[0].Start, Local(11, 7));
    EXPECT_EQ(Label(popup->RaceRows()[0]->EndDateButton), "11.1. 7:00") << "redrawn";
    Answer(Act<DateTimePopup>(Action::StartDate, 0, 0), nullptr);
    EXPECT_EQ(data->Events[0].Start, Local(11, 7)) << "closed without a date";

    // The weather picker's answer.
    Answer(Act<menu::WeatherSelectionPopup>(Action::Weather, 0, 0),
           std::make_shared<menu::WeatherSelectionPopup::Result>(WeatherType::Ice));
    EXPECT_EQ(data->Events[0].Weather, WeatherType::Ice);
    // The popup is closed before the record changes its kind, because the rows are built on
    // opening and must be built anew as collection rows.
    Click(popup->ButtonCancel);

    // A collection's date buttons hold the level times in milliseconds.
    data->Flags = ChallengeFlags::Collection;
    // The start button stands for level 2 and the end button for level 3. A time of 0 means that
    // none is set and is shown as "none"; 61000 is shown as it is.
    data->Events[0].Level2MinTime = 0;
    data->Events[0].Level3MinTime = 61000;
    OpenPopup();
    EXPECT_EQ(Label(popup->RaceRows()[0]->StartDateButton), "none");
    EXPECT_EQ(Label(popup->RaceRows()[0]->EndDateButton), "61000");
    struct Case
    {
        Action action;
        std::string typed;
        std::int32_t level2, level3;
    };
    // The cases build on each other, as they edit one record. 75000 replaces the 0 of level 2,
    // then 58000 replaces the 61000 of level 3. 99999999999 is above 2147483647, the largest
    // 32-bit value, and must leave 58000 in place.
    for (const Case& c : {Case{Action::StartDate, "75000", 75000, 61000}, Case{Action::EndDate, "58000", 75000, 58000},
                          Case{Action::EndDate, "99999999999", 75000, 58000}})
    {
        auto* input = Act<InputFieldPopup>(c.action, 0, 0);
        EXPECT_EQ(input->TitleText->GetText(), "Time in msec");
        input->InputField->SetText(c.typed);
        // The change handler is called by hand between setting the text and confirming, so the
        // popup has dealt with the new text when the confirmation comes.
        input->OnInputChange();
        input->OnConfirmClick();
        Menu.Flush();
        // Both times are compared in each case, to show that editing one level leaves the other
        // alone.
        EXPECT_EQ(data->Events[0].Level2MinTime, c.level2) << c.typed;
        EXPECT_EQ(data->Events[0].Level3MinTime, c.level3) << c.typed;
    }
    EXPECT_EQ(Label(popup->RaceRows()[0]->StartDateButton), "75000");
}

TEST_F(ChallengeDevOptionsPopupTest, CoursePickerSetsAddsAndCreatesEvents)
{
    OpenPopup();
    // Builds the picker's answer. The course is a Slalom, while AddEvent makes Downhill runs by
    // default, so a race type taken from the chosen course can be told from one left over.
    auto course = [](const std::string& id, int areaId)
    {
        auto track = std::make_shared<TrackData>();
        track->Id = id;
        track->TrackName = "Course " + id;
        track->AreaId = areaId;
        track->RaceType = TrackRaceType::Slalom;
        return std::make_shared<TrackSelectionPopup::Result>(track);
    };
    Answer(Act<TrackSelectionPopup>(Action::TrackName, 0, 0), course("t9", AREA_B));
    // The event began in AREA_A; choosing a course from another area moves the event to that area.
    EXPECT_EQ(data->Events[0].AreaId, AREA_B);
    EXPECT_EQ(data->Events[0].RaceEntries[0].TrackId, "t9");
    EXPECT_EQ(Label(popup->RaceRows()[0]->TrackNameButton), "Course t9");

    // A second run makes the row a two-course row.
    Answer(Act<TrackSelectionPopup>(Action::AddCombiRace, 0, 0), course("t10", AREA_B));
    // Must hold before the second entry is read in the lines below.
    ASSERT_EQ(data->Events[0].RaceCount(), 2);
    EXPECT_EQ(data->Events[0].RaceEntries[1].RaceType, TrackRaceType::Slalom);
    EXPECT_EQ(data->Events[0].RaceEntries[1].PlayerTime, 1);
    ASSERT_NE(popup->RaceRows()[0]->CombiNameButton, nullptr);
    EXPECT_EQ(Label(popup->RaceRows()[0]->CombiNameButton), "Course t10");
    Answer(Act<TrackSelectionPopup>(Action::TrackName, 0, 1), course("t11", AREA_B));
    EXPECT_EQ(data->Events[0].RaceEntries[1].TrackId, "t11");
    Answer(Act<TrackSelectionPopup>(Action::TrackName, 0, 1), nullptr);
    EXPECT_EQ(data->Events[0].RaceEntries[1].TrackId, "t11") << "cancelled";

    // The row's delete only redraws; a new event starts now on the chosen course.
    popup->OnRaceElementButtonClick(Action::Delete, 0, 1);
    Menu.Flush();
    EXPECT_EQ(data->Events[0].RaceCount(), 2);
    // This button belongs to the popup and not to a row, so the picker it opens is fetched
    // directly instead of through Act.
    Click(popup->ButtonNewRace);
    Answer(Menu.Menu().GetPopup<TrackSelectionPopup>(), course("t12", AREA_A));
    ASSERT_EQ(data->Events.size(), 2u);
    EXPECT_EQ(data->Events[1].AreaId, AREA_A);
    // The start comes from the pinned clock. The end is the same moment, so a new event has no
    // length until its dates are edited.
    EXPECT_EQ(data->Events[1].Start, Local(1, 8).ToLocalTime());
    EXPECT_EQ(data->Events[1].End, data->Events[1].Start);
    EXPECT_EQ(data->Events[1].TrackId(), "t12");
    EXPECT_EQ(popup->RaceRows().size(), 2u);
}

TEST_F(ChallengeDevOptionsPopupTest, DetailsPageTurnsTheAnswerIntoAnUpdateOrADeletion)
{
    // Set before the transition, since the page is expected to show its DevButton as soon as it is
    // open.
    StateService::Get().ConfigState.EnableBoui = true;
    Controller->Lists[ChallengeSearchType::Public] = {data};
    Menu.Menu().TransitionTo(typeid(ChallengeDetails), std::make_shared<ChallengeDetails::Parameters>(data));
    Menu.Flush();
    auto* page = Menu.Find<ChallengeDetails>();
    ASSERT_TRUE(page->IsOpen());
    ASSERT_TRUE(page->DevButton->IsActiveSelf());

    Click(page->DevButton->GetComponent<engine::Button>());
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(popup->Data(), data) << "the page's own record";
    Click(popup->ButtonCancel);
    // The log also holds the calls made while the page opened, so it is searched as a whole
    // instead of looking at the last entry.
    EXPECT_TRUE(std::none_of(Controller->Calls.begin(), Controller->Calls.end(),
                             [](const std::string& call) { return call.starts_with("SetChallengeDevOptions"); }));

    Click(page->DevButton->GetComponent<engine::Button>());
    Click(popup->ButtonOk);
    EXPECT_EQ(Controller->Calls.back(), "SetChallengeDevOptions(c1)");
    EXPECT_TRUE(Menu.Menu().IsPopupOpen(typeid(ErrorMessagePopup))) << "the refusal is shown";
    // The error popup is closed first so that the next click finds only the page.
    Menu.Menu().GetPopup<ErrorMessagePopup>()->Close();
    Menu.Flush();

    // Delete asks first; Yes deletes and leaves the page.
    Click(page->DevButton->GetComponent<engine::Button>());
    Click(popup->ButtonDelete);
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    EXPECT_EQ(dialog->MessageText->GetText(), "Really delete this challenge?");
    // The options are children of ButtonSpace in the order shown: child 0 is Yes, child 1 is No.
    Click(dialog->ButtonSpace->GetTransform()->GetChild(1)->GetGameObject()->GetComponent<engine::Button>());
    EXPECT_TRUE(popup->IsOpen()) << "No keeps the options open";
    // No has left the options open, so Delete can be pressed again without going through the page;
    // it asks a second time.
    Click(popup->ButtonDelete);
    Click(dialog->ButtonSpace->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<engine::Button>());
    EXPECT_EQ(Controller->Calls.back(), "DeleteChallenge(c1)");
    EXPECT_FALSE(page->IsOpen()) << "the page is left after a deletion";
}

} // namespace
} // namespace korveld::menutest
