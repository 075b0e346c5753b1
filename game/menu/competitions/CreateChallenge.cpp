/*
 * Runs the page on which a player puts a competition together and publishes it. Open takes the
 * record from the parameters or has a new one made, and UpdateView rebuilds the rows from that
 * record after a change. Rows report a tap with their event index and round index to
 * ElementButtonCallback, which opens a popup or starts a task; the answer is written into the
 * record. The weather and date callbacks carry no index and rely on mSelectedRace. Going back with
 * at least one event leads through a question and a validation to Publish.
 */
#include "game/menu/competitions/CreateChallenge.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/competitions/ChallengeClock.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/TrackData.h"

namespace korveld::menu
{

namespace
{
// Both limits are enforced by the name popup they are passed to; NameChangeCallback stores what it
// gets without testing the length.
constexpr int NAME_MIN_LENGTH = 5;
constexpr int NAME_MAX_LENGTH = 20;
// These follow the order in which OnBackClick passes the labels to the dialog: Yes first, then No.
constexpr int OPTION_YES = 0;
constexpr int OPTION_NO = 1;

/// A race entry of a course that has not been raced yet: no race id, player time 1, rank 0.
void AddRace(ChallengeEvent& event, const TrackData& course)
{
    event.AddRaceEntry("", course.Id, course.TrackName, course.RaceType, 1, 0);
}
} // namespace

// Collects the course ids of all events in order, without removing duplicates. An id given as
// `except` is left out wherever it occurs, and an empty one leaves nothing out. With courses A, B
// and C and `except` B, the result is A and C.
std::vector<std::string> CreateChallenge::UsedCourses(const korveld::ChallengeData& data, const std::string& except)
{
    std::vector<std::string> ids;
    for (const ChallengeEvent& event : data.Events)
    {
        for (const EventRaceEntry& entry : event.RaceEntries)
        {
            if (except.empty() || entry.TrackId != except)
            {
                ids.push_back(entry.TrackId);
            }
        }
    }
    return ids;
}

void CreateChallenge::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    // A clock set beforehand is kept, so the page can run on another time source. AddEvent and the
    // start date popup call Now without testing it, hence the default here.
    if (!Now)
    {
        Now = ChallengeClockNow;
    }
    // May be null; CreateNewChallenge and PublishConfirmCallback test for that before using it.
    mChallengeController = ControllerManager::TryGetController<IChallengesController>();
    BindClick(NameButton, [this] { OnNameClick(); });
    BindClick(OptionsButton, [this] { OnOptionsClick(); });
    BindClick(AddTrackButton, [this] { OnAddTrackClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
}

// Returns a reference, so without parameters it needs an object that outlives the call, which is
// the static empty pointer. The reference follows mParameters; code that waits for a popup or the
// backend takes its own copy of the pointer instead.
const std::shared_ptr<korveld::ChallengeData>& CreateChallenge::Data() const
{
    static const std::shared_ptr<korveld::ChallengeData> none;
    return mParameters != nullptr ? mParameters->ChallengeData : none;
}

engine::Task<ResourceService::LoadingResult> CreateChallenge::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    // Parameters of the page's own type win, even on the way back. Coming back without them keeps
    // the record that was being edited, and any other opening starts afresh.
    if (auto own = std::dynamic_pointer_cast<Parameters>(parameters))
    {
        mParameters = std::move(own);
    }
    else if (!back || mParameters == nullptr)
    {
        // Opened without a record of its own: a new competition, as with empty parameters.
        mParameters = std::make_shared<Parameters>(nullptr);
    }
    if (mParameters->ChallengeData == nullptr)
    {
        CreateNewChallenge();
    }
    // Clears what an earlier visit left behind: an old index could select an event of another
    // record, and a publishing flag still set would make PublishConfirmCallback ignore a Yes.
    mSelectedRace = -1;
    mPublishing = false;
    UpdateView();
    co_return result;
}

// Leaves a record behind in every case, so that Open can go on to UpdateView. Without a
// controller, or if it returns null, the record is a blank one.
void CreateChallenge::CreateNewChallenge()
{
    if (mParameters == nullptr)
    {
        mParameters = std::make_shared<Parameters>(nullptr);
    }
    mParameters->ChallengeData = mChallengeController != nullptr ? mChallengeController->CreateNewChallenge() : nullptr;
    if (mParameters->ChallengeData == nullptr)
    {
        engine::Log::Error("competition editor: no competitions controller, editing a blank record");
        mParameters->ChallengeData = std::make_shared<korveld::ChallengeData>();
    }
}

// Throws the rows away and makes new ones. A row is given its event's position when it is built,
// so changes to the event list have to end here, or the rows would report outdated indices.
void CreateChallenge::UpdateView()
{
    const std::shared_ptr<korveld::ChallengeData>& data = Data();
    if (data == nullptr)
    {
        return;
    }
    // The prompt is shown but not stored: an unnamed record keeps its empty name.
    SetText(ChallengeNameText,
            data->Name.empty() ? TranslationDB::Get("Competition Name (Tap to change)") : data->Name);
    if (ScrollViewContent == nullptr)
    {
        return;
    }
    ClearChildren(*ScrollViewContent, nullptr);
    if (ElementTemplate == nullptr || CombiTemplate == nullptr)
    {
        return;
    }
    const auto callback = [this](EButtonAction action, int index, int roundIdx)
    { ElementButtonCallback(action, index, roundIdx); };
    for (std::size_t i = 0; i < data->Events.size(); ++i)
    {
        const ChallengeEvent& event = data->Events[i];
        // An event with fewer than two races uses the single row, one with two or more the
        // combined row. Adding a second course thus switches the template at the next rebuild.
        const engine::GameObject& source = event.RaceCount() < 2 ? *ElementTemplate : *CombiTemplate;
        engine::GameObject* row = InstantiateFromTemplate(source, *ScrollViewContent);
        auto* element = row != nullptr ? row->GetComponent<ChallengeCreationElement>() : nullptr;
        if (element != nullptr)
        {
            // Just the row gets local times. The record keeps its own values, and those are what
            // the date popups receive.
            element->SetData(static_cast<int>(i), event.Weather, event.Start.ToLocalTime(), event.End.ToLocalTime(),
                             event.RaceEntries, callback);
        }
    }
}

std::vector<ChallengeCreationElement*> CreateChallenge::Rows() const
{
    return ChallengeCreationElement::RowsIn(ScrollViewContent);
}

// Gives null for an index outside the list, so with two events 0 and 1 are valid while -1 and 2
// are not. The pointer leads into the vector: adding or erasing events can invalidate it, so it
// must not be kept across a wait.
ChallengeEvent* CreateChallenge::EventAt(int index)
{
    const std::shared_ptr<korveld::ChallengeData>& data = Data();
    if (data == nullptr || index < 0 || static_cast<std::size_t>(index) >= data->Events.size())
    {
        return nullptr;
    }
    return &data->Events[static_cast<std::size_t>(index)];
}

ChallengeEvent* CreateChallenge::SelectedEvent()
{
    return EventAt(mSelectedRace);
}

// ---------------------------------------------------------------------------------------------------------------
// Name and options

void CreateChallenge::OnNameClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(EnterName());
}

engine::Task<void> CreateChallenge::EnterName()
{
    // A copy, because the page's record may change while the popup is open.
    const std::string current = Data() != nullptr ? Data()->Name : std::string();
    auto entry = std::make_shared<InputFieldPopup::Parameters>(
        TranslationDB::Get("Enter a name for your competition"), current, TranslationDB::Get("Competition name..."),
        TranslationDB::Get("Ok"), NAME_MIN_LENGTH, NAME_MAX_LENGTH,
        StringValidation::EValidationType::LetterDigitSpaceDash, nullptr);
    std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(typeid(InputFieldPopup), entry);
    // The text popup also hands its text over when it is cancelled: only a confirmed name is stored.
    if (const auto* typed = dynamic_cast<const InputFieldPopup::Result*>(answer.get()))
    {
        NameChangeCallback(typed->Text);
    }
}

void CreateChallenge::NameChangeCallback(const std::string& name)
{
    if (Data() == nullptr)
    {
        return;
    }
    Data()->Name = name;
    UpdateView();
}

void CreateChallenge::OnOptionsClick()
{
    if (!IsOpen() || Data() == nullptr)
    {
        return;
    }
    PlayClick();
    const korveld::ChallengeData& data = *Data();
    // The popup asks about hiding the weather while the record stores showing it, so the flag is
    // inverted here and turned back in OptionsCallback. A record with ShowWeather true opens with
    // the switch off.
    OpenPopup(typeid(ChallengeOptionsPopup),
              std::make_shared<ChallengeOptionsPopup::Parameters>(
                  data.Admission == ChallengeAdmissionType::Private, !data.ShowWeather, data.Description,
                  [this](bool isPrivate, bool hideWeather, const std::string& description)
                  { OptionsCallback(isPrivate, hideWeather, description); }));
}

void CreateChallenge::OptionsCallback(bool isPrivate, bool hideWeather, const std::string& description)
{
    if (Data() == nullptr)
    {
        return;
    }
    // Admission by code is never offered here: switching private off makes any competition public.
    Data()->Admission = isPrivate ? ChallengeAdmissionType::Private : ChallengeAdmissionType::Public;
    Data()->ShowWeather = !hideWeather;
    Data()->Description = description;
    UpdateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Events

engine::Task<std::shared_ptr<TrackData>>
CreateChallenge::PickCourse(int areaId, std::string trackId, std::vector<std::string> unavailable, bool limitToArea)
{
    auto picker = std::make_shared<TrackSelectionPopup::Parameters>(areaId, std::move(trackId), std::move(unavailable),
                                                                    limitToArea, TrackRaceType::Free, true, nullptr);
    std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(typeid(TrackSelectionPopup), picker);
    const auto* chosen = dynamic_cast<const TrackSelectionPopup::Result*>(answer.get());
    // Null means that no course was chosen: the cast gives null for a missing answer as well as
    // for a result of another type. The callers test for it and leave the events unchanged.
    co_return chosen != nullptr ? chosen->TrackData : nullptr;
}

void CreateChallenge::OnAddTrackClick()
{
    if (!IsOpen() || Data() == nullptr)
    {
        return;
    }
    PlayClick();
    StartTask(AddEvent());
}

engine::Task<void> CreateChallenge::AddEvent()
{
    // The record is held across the wait: it is the one the picker's answer belongs to.
    std::shared_ptr<korveld::ChallengeData> data = Data();
    // Courses already used in any event are passed as unavailable. The dereference relies on
    // OnAddTrackClick having tested the record.
    std::vector<std::string> used = UsedCourses(*data);
    std::string none;
    // A new event has no area yet, so the choice is not limited to one, unlike in ChangeCourse and
    // AddSecondRace.
    std::shared_ptr<TrackData> course = co_await PickCourse(-1, none, used, false);
    if (course == nullptr)
    {
        co_return;
    }
    ChallengeEvent event;
    event.Start = Now();
    // Start and end are the same moment at first; the event gets a duration when one of the dates
    // is edited.
    event.End = event.Start;
    event.AreaId = course->AreaId;
    AddRace(event, *course);
    data->Events.push_back(std::move(event));
    // Selects the event just added: with three events in the list this is 2.
    mSelectedRace = static_cast<int>(data->Events.size()) - 1;
    UpdateView();
}

void CreateChallenge::ElementButtonCallback(EButtonAction buttonAction, int index, int roundIdx)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    // Set before a popup opens, because the weather and date callbacks find their event through
    // it.
    mSelectedRace = index;
    ChallengeEvent* event = EventAt(index);
    if (event == nullptr)
    {
        engine::Log::Warning("competition editor: row action for event " + std::to_string(index) +
                             ", which does not exist");
        return;
    }
    switch (buttonAction)
    {
    case EButtonAction::TrackName:
        // Returns without a rebuild, since the task calls UpdateView itself once the picker has
        // answered.
        StartTask(ChangeCourse(index, roundIdx));
        return;
    case EButtonAction::AddCombiRace:
        StartTask(AddSecondRace(index));
        return;
    case EButtonAction::Weather:
        OpenPopup(typeid(WeatherSelectionPopup), std::make_shared<WeatherSelectionPopup::Parameters>(
                                                     [this](WeatherType weather) { WeatherSelectCallback(weather); }));
        break;
    case EButtonAction::StartDate:
        OpenPopup(typeid(DateTimePopup), std::make_shared<DateTimePopup::Parameters>(event->Start, Now(),
                                                                                     [this](const DateTime& dateTime)
                                                                                     { StartDateCallback(dateTime); }));
        break;
    case EButtonAction::EndDate:
        OpenPopup(typeid(DateTimePopup), std::make_shared<DateTimePopup::Parameters>(event->End, event->Start,
                                                                                     [this](const DateTime& dateTime)
                                                                                     { EndDateCallback(dateTime); }));
        break;
    case EButtonAction::Delete:
        if (roundIdx >= 0 && static_cast<std::size_t>(roundIdx) < event->RaceEntries.size())
        {
            // Removing the first race of a two-course event leaves the second as the event's only course.
            event->RaceEntries.erase(event->RaceEntries.begin() + roundIdx);
        }
        // With courses A and B, deleting round 0 leaves B and keeps the event; deleting B as well
        // removes the event. The erase makes `event` invalid, and nothing below reads it.
        if (event->RaceEntries.empty())
        {
            Data()->Events.erase(Data()->Events.begin() + index);
            // Later events have moved down by one, so the old index could now name a different
            // event.
            mSelectedRace = -1;
        }
        break;
    }
    UpdateView();
}

engine::Task<void> CreateChallenge::ChangeCourse(int index, int roundIdx)
{
    std::shared_ptr<korveld::ChallengeData> data = Data();
    const ChallengeEvent* event = EventAt(index);
    if (event == nullptr || roundIdx < 0 || static_cast<std::size_t>(roundIdx) >= event->RaceEntries.size())
    {
        co_return;
    }
    // Copied out of the entry, which may be gone by the time the picker answers.
    const std::string current = event->RaceEntries[static_cast<std::size_t>(roundIdx)].TrackId;
    // The race's own course stays available: choosing it again changes nothing.
    std::vector<std::string> used = UsedCourses(*data, current);
    std::shared_ptr<TrackData> course = co_await PickCourse(event->AreaId, current, used, true);
    // The event is looked up again: the list is the same record, but the wait is not ours to trust.
    ChallengeEvent* target = Data() == data ? EventAt(index) : nullptr;
    // The round is tested again because a race may have been deleted during the wait, which would
    // put the index past the end.
    if (course != nullptr && target != nullptr && static_cast<std::size_t>(roundIdx) < target->RaceEntries.size())
    {
        target->AreaId = course->AreaId;
        EventRaceEntry& entry = target->RaceEntries[static_cast<std::size_t>(roundIdx)];
        entry.TrackId = course->Id;
        entry.TrackName = course->TrackName;
    }
    UpdateView();
}

engine::Task<void> CreateChallenge::AddSecondRace(int index)
{
    std::shared_ptr<korveld::ChallengeData> data = Data();
    const ChallengeEvent* event = EventAt(index);
    if (event == nullptr)
    {
        co_return;
    }
    // Includes this event's own first course, so the picker is told not to offer it a second time.
    std::vector<std::string> used = UsedCourses(*data);
    std::string none;
    std::shared_ptr<TrackData> course = co_await PickCourse(event->AreaId, none, used, true);
    ChallengeEvent* target = Data() == data ? EventAt(index) : nullptr;
    if (course != nullptr && target != nullptr)
    {
        AddRace(*target, *course);
    }
    UpdateView();
}

void CreateChallenge::WeatherSelectCallback(WeatherType weatherType)
{
    // Nothing is selected after an event was deleted; the answer is then dropped.
    if (ChallengeEvent* event = SelectedEvent())
    {
        event->Weather = weatherType;
    }
    UpdateView();
}

void CreateChallenge::StartDateCallback(const DateTime& dateTime)
{
    if (ChallengeEvent* event = SelectedEvent())
    {
        event->Start = dateTime;
        // Keeps the end from falling before the start. For an event from 10:00 to 12:00, a new
        // start of 14:00 moves the end to 14:00, while 11:00 leaves it alone.
        if (event->End < dateTime)
        {
            event->End = dateTime;
        }
    }
    UpdateView();
}

void CreateChallenge::EndDateCallback(const DateTime& dateTime)
{
    if (ChallengeEvent* event = SelectedEvent())
    {
        event->End = dateTime;
        // The mirror of StartDateCallback: here the end wins. For an event from 10:00 to 12:00, a
        // new end of 08:00 pulls the start back to 08:00.
        if (event->Start > dateTime)
        {
            event->Start = dateTime;
        }
    }
    UpdateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Leaving and publishing

void CreateChallenge::OnBackClick()
{
    if (!IsOpen())
    {
        return;
    }
    // Without events there is nothing to publish, so the page closes without asking.
    if (Data() == nullptr || Data()->Events.empty())
    {
        MenuPage::OnBackClick();
        return;
    }
    PlayClick();
    OpenPopup(typeid(DialogPopup),
              std::make_shared<DialogPopup::Parameters>(
                  TranslationDB::Get("Do you really want to publish this competition?"), TranslationDB::Get("Yes"),
                  TranslationDB::Get("No"), [this](int option) { PublishConfirmCallback(option); }));
}

void CreateChallenge::PublishConfirmCallback(int option)
{
    if (option == OPTION_NO)
    {
        LeavePage();
        return;
    }
    // An answer that is neither Yes nor No keeps the page open, and a second Yes during a running
    // upload does not start another.
    if (option != OPTION_YES || mPublishing || Data() == nullptr)
    {
        return;
    }
    if (mChallengeController == nullptr)
    {
        engine::Log::Error("competition editor: no competitions controller, nothing published");
        return;
    }
    // Checked before the flag is set, so a rejected record can be corrected and confirmed again.
    const BackendReply validity = mChallengeController->ValidateChallenge(*Data());
    if (!validity.Success())
    {
        QueueMessage(validity.Message());
        return;
    }
    // Set before the task starts: Publish clears the flag, and if it finished at once, setting it
    // afterwards would leave it on.
    mPublishing = true;
    StartTask(Publish());
}

engine::Task<void> CreateChallenge::Publish()
{
    // This copy keeps the record alive during the upload, even if the page moves on to another
    // one.
    std::shared_ptr<korveld::ChallengeData> data = Data();
    const BackendReply reply = co_await mChallengeController->PublishChallenge(data);
    // Cleared before the reply is examined, so both outcomes allow a further attempt.
    mPublishing = false;
    if (!reply.Success())
    {
        // The record stays on the page to be corrected and published again.
        QueueMessage(reply.Message());
        co_return;
    }
    LeavePage();
}

// Calls the base version by its qualified name, because this class's own OnBackClick would ask the
// publishing question again.
void CreateChallenge::LeavePage()
{
    // The unpublished record goes with the parameters; the next opening starts a new competition.
    MenuPage::OnBackClick();
}

// Goes through the references listed in the registration. One left out would make a cloned page
// write to the widgets of the page it was copied from.
void CreateChallenge::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ChallengeNameText);
    context.Remap(ScrollViewContent);
    context.Remap(ElementTemplate);
    context.Remap(CombiTemplate);
    context.Remap(AddTrackButton);
    context.Remap(NameButton);
    context.Remap(OptionsButton);
    context.Remap(ButtonBack);
}

} // namespace korveld::menu
