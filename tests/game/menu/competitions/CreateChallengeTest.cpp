// The competition editor on the menu interface the content builder writes, against the competitions controller's
// stand-in: opening from the overview, the event rows and their pickers, name and options, and leaving with or
// without publishing (build/<preset>/artifacts/ui/competition_editor*.png, popup_challengeoptions.png).

#include "game/menu/competitions/CreateChallenge.h"

#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/competitions/ChallengeTexts.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/TrackData.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"

namespace korveld::menutest
{
namespace
{

using menu::ChallengeCreationElement;
using menu::ChallengeOptionsPopup;
using menu::Challenges;
using menu::ChallengeTexts;
using menu::CreateChallenge;
using menu::WeatherSelectionPopup;

// An instant in January 2027 on the full hour. The value is tagged as UTC, so it compares directly
// with the record's dates, while the date picker needs it turned into local time first.
DateTime Utc(int day, int hour)
{
    return DateTime::FromParts(2027, 1, day, hour, 0, 0, 0, DateTimeKind::Utc).Value();
}

// The name is derived from the id, so "t1" is labelled "Course t1", which the row label checks
// rely on. Area and race type are parameters because the tests check what the editor copies from
// each.
std::shared_ptr<TrackData> Course(const std::string& id, int areaId, TrackRaceType type = TrackRaceType::Slalom)
{
    auto track = std::make_shared<TrackData>();
    track->Id = id;
    track->TrackName = "Course " + id;
    track->AreaId = areaId;
    track->RaceType = type;
    return track;
}

// Drives the editor through its buttons and popups and then reads the record behind the page. The
// helpers that open or pick something expect the menu to be in the matching state already.
class CreateChallengeTest : public CompetitionFixture
{
protected:
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        page = Menu.Find<CreateChallenge>();
        ASSERT_NE(page, nullptr);
        // A fixed clock makes the dates exact: a new event starts and ends at Utc(1, 8), and the
        // date popup takes the same instant as its earliest value.
        page->Now = [] { return Utc(1, 8); };
    }

    /// The overview, then the editor through its create button.
    void OpenFromOverview()
    {
        Menu.Menu().TransitionTo(typeid(Challenges));
        Menu.Flush();
        Players->CreationPoints = 1;
        Click(Menu.Find<Challenges>()->ButtonCreate);
        ASSERT_TRUE(page->IsOpen());
    }
    // The add button opens the course picker and Pick answers it, so both steps are needed before
    // the new event is in the record.
    void AddEvent(std::shared_ptr<TrackData> course)
    {
        Click(page->AddTrackButton);
        Pick(std::move(course));
    }
    // The rows are asked for on each call because adding or deleting a course changes them, so use
    // the result at once. EXPECT_LT lets the test run on, and ASSERT cannot be used in a function
    // that returns a value, hence the second bounds check and the null.
    ChallengeCreationElement* Row(std::size_t index)
    {
        const std::vector<ChallengeCreationElement*> rows = page->Rows();
        EXPECT_LT(index, rows.size());
        return index < rows.size() ? rows[index] : nullptr;
    }
    static std::string Label(engine::Button* button) { return FirstTextIn(*button->GetGameObject())->GetText(); }
    // The row is asked for its weather image, and the button is found by walking up from that
    // image through its parents.
    static engine::Button* WeatherButton(ChallengeCreationElement* row)
    {
        return row->WeatherImage->GetGameObject()->GetComponentInParent<engine::Button>(true);
    }
    /// Picks `local` in the open date popup and confirms it.
    void PickDate(const DateTime& local)
    {
        auto* popup = Menu.Menu().GetPopup<DateTimePopup>();
        // A failed ASSERT leaves just this helper, not the calling test, so the checks after the
        // call still run.
        ASSERT_TRUE(popup->IsOpen());
        // The picker works on local calendar parts down to the minute. Callers pass local time and
        // compare the stored result with the UTC instant.
        const DateTime::Parts parts = local.ToParts();
        popup->DateTimePicker->SetValue(
            engine::DatePicker::Value{parts.year, parts.month, parts.day, parts.hour, parts.minute});
        Click(popup->ButtonDone);
    }
    // Looks the record up anew on each call, since the page makes another one when it is opened
    // again. The page must have a record, as the pointer is dereferenced unchecked.
    ChallengeData& Record() { return *page->Data(); }

    CreateChallenge* page = nullptr;
};

// Pins the values a new record starts with, and that going back from an editor without events
// neither asks nor publishes.
TEST_F(CreateChallengeTest, OpensBlankFromTheOverviewAndAFreshEditorLeavesWithoutAQuestion)
{
    OpenFromOverview();
    ASSERT_NE(page->Data(), nullptr);
    EXPECT_EQ(Record().Admission, ChallengeAdmissionType::Public);
    EXPECT_TRUE(Record().ShowWeather);
    EXPECT_EQ(Record().CreatorUserId, StateService::Get().PlayerState.PlayerId.value());
    EXPECT_TRUE(Record().Events.empty());
    EXPECT_EQ(page->ChallengeNameText->GetText(), "Competition Name (Tap to change)");
    EXPECT_TRUE(page->Rows().empty());
    Menu.Snapshot("competition_editor_empty");

    Click(page->ButtonBack);
    EXPECT_TRUE(Menu.Find<Challenges>()->IsOpen());
    EXPECT_FALSE(Menu.Menu().IsPopupOpen(typeid(DialogPopup)));
    // Calls are logged with the competition's name in brackets, as in "PublishChallenge(Winter
    // Cup)", so the search goes by prefix to catch a call for any name.
    EXPECT_EQ(std::count_if(Controller->Calls.begin(), Controller->Calls.end(),
                            [](const std::string& call) { return call.starts_with("PublishChallenge"); }),
              0);
}

// Follows one event through its life: one course, two courses, a changed second course, back to
// one, then gone. Each step builds on the record the step before left behind.
TEST_F(CreateChallengeTest, EventsGetCoursesSecondRunsAndLoseRacesUntilTheyAreGone)
{
    OpenFromOverview();
    Click(page->AddTrackButton);
    Pick(nullptr);
    EXPECT_TRUE(Record().Events.empty()) << "a picker closed without a choice adds nothing";

    AddEvent(Course("t1", AREA_A, TrackRaceType::Downhill));
    ASSERT_EQ(Record().Events.size(), 1u);
    // This reference points into the event list, so it is read before the next event is added;
    // growing the list may move its elements. Later checks index the record again.
    const ChallengeEvent& first = Record().Events[0];
    EXPECT_EQ(first.AreaId, AREA_A);
    EXPECT_EQ(first.Start, Utc(1, 8));
    EXPECT_EQ(first.End, Utc(1, 8));
    ASSERT_EQ(first.RaceCount(), 1);
    EXPECT_EQ(first.RaceEntries[0].RaceId, "");
    EXPECT_EQ(first.RaceEntries[0].TrackId, "t1");
    EXPECT_EQ(first.RaceEntries[0].RaceType, TrackRaceType::Downhill);
    // A time of 1 and a rank of 0 are what the editor gives a race nobody has run yet.
    EXPECT_EQ(first.RaceEntries[0].PlayerTime, 1);
    EXPECT_EQ(first.RaceEntries[0].PlayerRank, 0);
    EXPECT_EQ(page->SelectedRace(), 0);
    EXPECT_EQ(Label(Row(0)->TrackNameButton), "Course t1");
    EXPECT_EQ(Row(0)->CombiNameButton, nullptr) << "one-course row";
    EXPECT_EQ(Label(Row(0)->StartDateButton), ChallengeTexts::FormatDate(Utc(1, 8)));

    // A second run of the same area makes the row a two-course row.
    Click(Row(0)->AddCombiButton);
    Pick(Course("t2", AREA_A));
    ASSERT_EQ(Record().Events[0].RaceCount(), 2);
    EXPECT_EQ(Record().Events[0].RaceEntries[1].TrackId, "t2");
    EXPECT_EQ(Record().Events[0].RaceEntries[1].RaceType, TrackRaceType::Slalom);
    ASSERT_NE(Row(0)->CombiNameButton, nullptr);
    EXPECT_EQ(Label(Row(0)->CombiNameButton), "Course t2");

    // Changing the second course takes the new course's area; the race keeps its type.
    Click(Row(0)->CombiNameButton);
    // This course differs from t2 in both area and type, so the checks can tell what is taken over
    // (AREA_B) from what stays (Slalom, not SuperG).
    Pick(Course("t3", AREA_B, TrackRaceType::SuperG));
    EXPECT_EQ(Record().Events[0].AreaId, AREA_B);
    EXPECT_EQ(Record().Events[0].RaceEntries[1].TrackId, "t3");
    EXPECT_EQ(Record().Events[0].RaceEntries[1].TrackName, "Course t3");
    EXPECT_EQ(Record().Events[0].RaceEntries[1].RaceType, TrackRaceType::Slalom);
    Click(Row(0)->TrackNameButton);
    Pick(nullptr);
    EXPECT_EQ(Record().Events[0].RaceEntries[0].TrackId, "t1") << "cancelled";

    AddEvent(Course("t4", AREA_B));
    ASSERT_EQ(page->Rows().size(), 2u);
    Menu.Snapshot("competition_editor");

    // Deleting the first race of the two-course event leaves the former second course; deleting the only race
    // removes the event and the row.
    Click(Row(0)->DeleteButton);
    ASSERT_EQ(Record().Events[0].RaceCount(), 1);
    EXPECT_EQ(Record().Events[0].RaceEntries[0].TrackId, "t3");
    EXPECT_EQ(Row(0)->CombiNameButton, nullptr);
    Click(Row(0)->DeleteButton);
    // With the first event gone, t4's event moves from index 1 to 0, and its row has to follow.
    ASSERT_EQ(Record().Events.size(), 1u);
    EXPECT_EQ(Record().Events[0].TrackId(), "t4");
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(Row(0)->Index(), 0) << "the rows are numbered anew";
}

// Calls the static helper on hand-made records, without opening the page. Courses come back in
// event order and, within an event, in race order; the optional id is left out so that a race can
// keep its own course when its picker opens.
TEST_F(CreateChallengeTest, CoursesInUseAreUnavailableExceptTheRacesOwn)
{
    ChallengeData data;
    // Both races are added through this reference before the next emplace_back, which may move the
    // events and leave it dangling.
    ChallengeEvent& combi = data.Events.emplace_back();
    combi.AddRaceEntry("", "a", "A", TrackRaceType::Slalom, 1, 0);
    combi.AddRaceEntry("", "b", "B", TrackRaceType::Slalom, 1, 0);
    data.Events.emplace_back().AddRaceEntry("", "c", "C", TrackRaceType::Downhill, 1, 0);
    EXPECT_EQ(CreateChallenge::UsedCourses(data), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(CreateChallenge::UsedCourses(data, "b"), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(CreateChallenge::UsedCourses(ChallengeData{}).empty());
}

// Uses two events so that a change landing on the wrong row shows up in the other one.
TEST_F(CreateChallengeTest, WeatherAndDatesApplyToTheRowsEventAndPushEachOther)
{
    OpenFromOverview();
    AddEvent(Course("t1", AREA_A));
    AddEvent(Course("t2", AREA_A));

    // The second row is used on purpose: an editor that always changed the first event would fail
    // here.
    Click(WeatherButton(Row(1)));
    auto* weather = Menu.Menu().GetPopup<WeatherSelectionPopup>();
    ASSERT_TRUE(weather->IsOpen());
    Click(weather->ButtonFor(static_cast<int>(WeatherType::Ice)));
    EXPECT_EQ(Record().Events[1].Weather, WeatherType::Ice);
    EXPECT_EQ(Record().Events[0].Weather, WeatherType::Sun);
    EXPECT_EQ(Row(1)->WeatherImage->GetSpritePath(), Row(1)->SpriteWeatherIce);
    Click(WeatherButton(Row(0)));
    Click(weather->CancelButton);
    EXPECT_EQ(Record().Events[0].Weather, WeatherType::Sun) << "closed without a choice";

    // A start after the end moves the end along; an end before the start moves the start.
    const DateTime later = Utc(14, 10).ToLocalTime();
    Click(Row(0)->StartDateButton);
    // The event still ends on 1 January at 8:00, so a start on the 14th at 10:00 pulls the end to
    // that same instant.
    PickDate(later);
    EXPECT_EQ(Record().Events[0].Start, Utc(14, 10));
    EXPECT_EQ(Record().Events[0].End, Utc(14, 10));
    Click(Row(0)->EndDateButton);
    // The 20th lies after the start on the 14th, so this pick is in order and the start stays put.
    PickDate(Utc(20, 10).ToLocalTime());
    EXPECT_EQ(Record().Events[0].Start, Utc(14, 10));
    EXPECT_EQ(Record().Events[0].End, Utc(20, 10));
    Click(Row(0)->EndDateButton);
    // The 11th at 7:00 is before the start on the 14th, so the start moves back to it. It is still
    // later than the fixed now, so raising to now plays no part.
    PickDate(Utc(11, 7).ToLocalTime());
    EXPECT_EQ(Record().Events[0].Start, Utc(11, 7));
    EXPECT_EQ(Record().Events[0].End, Utc(11, 7));
    EXPECT_EQ(Label(Row(0)->StartDateButton), ChallengeTexts::FormatDate(Utc(11, 7)));
    EXPECT_EQ(Record().Events[1].Start, Utc(1, 8)) << "the other event keeps its dates";

    // A cancelled date popup leaves the date as it was, even where it showed a later earliest date.
    Record().Events[1].Start = Utc(1, 2);
    Click(Row(1)->StartDateButton);
    auto* date = Menu.Menu().GetPopup<DateTimePopup>();
    ASSERT_TRUE(date->IsOpen());
    EXPECT_EQ(date->PickedValue(), Utc(1, 8)) << "shown raised to now";
    Click(date->ButtonCancel);
    EXPECT_EQ(Record().Events[1].Start, Utc(1, 2));
}

TEST_F(CreateChallengeTest, OnlyAConfirmedNameIsStored)
{
    OpenFromOverview();
    auto* input = Menu.Menu().GetPopup<InputFieldPopup>();
    Click(page->NameButton);
    ASSERT_TRUE(input->IsOpen());
    EXPECT_EQ(input->TitleText->GetText(), "Enter a name for your competition");
    EXPECT_EQ(input->InputField->GetText(), "");
    input->InputField->SetText("Winter Cup");
    // The change handler is called by hand after SetText so that the popup judges the new text.
    // The name is valid here, so it is the cancel that drops it, not the rules.
    input->OnInputChange();
    Click(input->ButtonCancel);
    EXPECT_EQ(Record().Name, "");
    EXPECT_EQ(page->ChallengeNameText->GetText(), "Competition Name (Tap to change)");

    Click(page->NameButton);
    input->InputField->SetText("Winter Cup");
    input->OnInputChange();
    EXPECT_TRUE(input->Button->IsInteractable());
    Click(input->Button);
    EXPECT_EQ(Record().Name, "Winter Cup");
    EXPECT_EQ(page->ChallengeNameText->GetText(), "Winter Cup");

    // The rules of the field: 5 to 20 letters, digits, single spaces and dashes.
    Click(page->NameButton);
    EXPECT_EQ(input->InputField->GetText(), "Winter Cup") << "pre-filled";
    // Each text breaks one rule: "Cup" has 3 characters, "Cup  2" is long enough but has a double
    // space, and "Cup #1" contains a character outside the allowed set.
    for (const char* bad : {"Cup", "Cup  2", "Cup #1"})
    {
        input->InputField->SetText(bad);
        input->OnInputChange();
        EXPECT_FALSE(input->IsValid()) << bad;
    }
    // The text has 27 characters and the field keeps 20. No change handler is called, so the limit
    // applies as the text is set.
    input->InputField->SetText("A name much too long for it");
    EXPECT_EQ(input->InputField->GetText().size(), 20u);
}

// Opens the popup four times on one record: cancelled, confirmed with private off, confirmed with
// private on, and reopened to see the stored choice.
TEST_F(CreateChallengeTest, OptionsSetAdmissionWeatherAndDescriptionOnlyWhenConfirmed)
{
    OpenFromOverview();
    // Starts from an admission that is neither Public nor Private. The toggle has just two states,
    // so cancelling must keep this value while confirming replaces it.
    Record().Admission = ChallengeAdmissionType::RegisterByCode;
    Record().Description = "old";
    auto* options = Menu.Menu().GetPopup<ChallengeOptionsPopup>();
    Click(page->OptionsButton);
    ASSERT_TRUE(options->IsOpen());
    EXPECT_FALSE(options->TogglePrivate->IsOn()) << "only Private counts as private";
    EXPECT_FALSE(options->ToggleHideWeather->IsOn());
    EXPECT_EQ(options->InputDescription->GetText(), "old");
    Menu.Snapshot("popup_challengeoptions");

    // The toggle is the reverse of the record's field: hide switched on is stored as ShowWeather
    // false.
    options->ToggleHideWeather->SetIsOn(true);
    options->InputDescription->SetText("dropped");
    Click(options->ButtonCancel);
    EXPECT_EQ(Record().Admission, ChallengeAdmissionType::RegisterByCode);
    EXPECT_TRUE(Record().ShowWeather);
    EXPECT_EQ(Record().Description, "old");

    // Confirmed with private off: public, even from admission by code.
    Click(page->OptionsButton);
    EXPECT_FALSE(options->ToggleHideWeather->IsOn()) << "opened with the record's values again";
    Click(options->ButtonConfirm);
    EXPECT_EQ(Record().Admission, ChallengeAdmissionType::Public);
    // The result can still be read after the popup has closed. The cast gives null for any other
    // result type, which the assertion catches before the field is read.
    const auto* result = dynamic_cast<const ChallengeOptionsPopup::Result*>(options->GetResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->IsPrivate);

    Click(page->OptionsButton);
    options->TogglePrivate->SetIsOn(true);
    options->ToggleHideWeather->SetIsOn(true);
    options->InputDescription->SetText("Two runs on Blauberg");
    Click(options->ButtonConfirm);
    EXPECT_EQ(Record().Admission, ChallengeAdmissionType::Private);
    EXPECT_FALSE(Record().ShowWeather);
    EXPECT_EQ(Record().Description, "Two runs on Blauberg");

    Click(page->OptionsButton);
    EXPECT_TRUE(options->TogglePrivate->IsOn());
    Click(options->ButtonHelp);
    EXPECT_TRUE(Menu.Menu().IsPopupOpen(typeid(HelpPopup)));
}

TEST_F(CreateChallengeTest, LeavingAsksToPublishAndFailuresKeepTheRecordOnThePage)
{
    OpenFromOverview();
    AddEvent(Course("t1", AREA_A));
    // The name is set directly, skipping the name popup; it then appears in the logged calls
    // checked below.
    Record().Name = "Winter Cup";
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();

    Click(page->ButtonBack);
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "Do you really want to publish this competition?");
    Menu.Snapshot("competition_editor_publish");

    // Refused by the validation: the message, no request, still on the page.
    Controller->Validation = BackendReply{false, "Race end date must be at least one hour from now"};
    ChooseOption(0);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Race end date must be at least one hour from now");
    Click(message->ButtonOk);
    EXPECT_TRUE(page->IsOpen());
    // Validation being the last logged call shows that no publish request followed the refusal.
    EXPECT_EQ(Controller->Calls.back(), "ValidateChallenge(Winter Cup)");

    // Refused by the server: its message, still on the page with the record.
    Controller->Validation = BackendReply{true, "ok"};
    Controller->PublishAnswer = BackendReply{false, "Competition name already taken"};
    Click(page->ButtonBack);
    ChooseOption(0);
    EXPECT_EQ(Controller->Calls.back(), "PublishChallenge(Winter Cup)");
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Competition name already taken");
    Click(message->ButtonOk);
    EXPECT_TRUE(page->IsOpen());
    EXPECT_EQ(Record().Events.size(), 1u);

    // Published: the page is left.
    Controller->PublishAnswer = BackendReply{true, "ok"};
    // Kept before leaving so that the pointer comparison can show the controller received the very
    // record edited on the page, not a copy.
    const std::shared_ptr<ChallengeData> edited = page->Data();
    Click(page->ButtonBack);
    ChooseOption(0);
    // Two publish calls have been made by now, but the list holds one entry: the refused attempt
    // is not in it.
    ASSERT_EQ(Controller->Published.size(), 1u);
    EXPECT_EQ(Controller->Published[0], edited);
    EXPECT_TRUE(Menu.Find<Challenges>()->IsOpen());
}

TEST_F(CreateChallengeTest, NoLeavesWithoutPublishingAndTheNextOpeningStartsAfresh)
{
    OpenFromOverview();
    AddEvent(Course("t1", AREA_A));
    // Holding the old record keeps it alive, so a new one cannot be given the same address and the
    // comparison below is meaningful.
    const std::shared_ptr<ChallengeData> dropped = page->Data();
    Click(page->ButtonBack);
    // Option 0 publishes and option 1 declines. Declining must also skip the validation, so an
    // unfinished competition can be dropped without an error message.
    ChooseOption(1);
    EXPECT_TRUE(Menu.Find<Challenges>()->IsOpen());
    EXPECT_TRUE(Controller->Published.empty());
    EXPECT_EQ(std::count_if(Controller->Calls.begin(), Controller->Calls.end(),
                            [](const std::string& call) { return call.starts_with("ValidateChallenge"); }),
              0);

    // The overview is already showing, so its button is pressed directly instead of going through
    // OpenFromOverview.
    Click(Menu.Find<Challenges>()->ButtonCreate);
    ASSERT_TRUE(page->IsOpen());
    EXPECT_NE(page->Data(), dropped);
    EXPECT_TRUE(Record().Events.empty());
}

} // namespace
} // namespace korveld::menutest
