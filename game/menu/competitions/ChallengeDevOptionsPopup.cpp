/*
 * Lets a development build edit one competition's record in a popup and hand it back to whoever
 * opened it. Open takes the shared ChallengeData from its parameters and fills the widgets, then
 * the reward and event rows. Rewards and events are written into that shared record as soon as
 * they are added or changed, while description, flags and highlight are copied from the widgets
 * when OK is clicked. Row clicks and new events run as coroutines that wait for a picker popup,
 * write the answer and redraw the event list. Closing yields a Result whose flag separates update
 * from deletion, or null on cancel.
 */
#include "game/menu/competitions/ChallengeDevOptionsPopup.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/menu/competitions/ChallengeClock.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TextFields.h"
#include "game/model/TrackData.h"

namespace korveld::menu
{

namespace
{
// The order carries meaning: Open selects an entry by the numeric value of ChallengeFlags and OnOk
// casts the chosen position back. A name inserted in the middle would make every later choice
// store a different flag.
const char* const FLAG_NAMES[] = {"None",        "CommunityFeatured", "CommunityCup", "OfficialRegular",
                                  "OfficialCup", "Collection",        "Tutorial"};
// Positions here are cast straight to ERewardType in OnAddRewardClick, so the order has to match
// that enum's values.
const char* const REWARD_TYPE_NAMES[] = {"Percentage",      "Absolute",        "ParticipateRaces", "Timelimit",
                                         "OneMinimumLevel", "AllMinimumLevel", "JoinCompetition"};

// Taking the array by reference through `auto` keeps its length, so the loop covers name tables of
// different sizes without a separate count. The empty braces leave the second member of each
// option at its default.
std::vector<engine::Dropdown::OptionData> Options(const auto& names)
{
    std::vector<engine::Dropdown::OptionData> options;
    for (const char* name : names)
    {
        options.push_back({name, {}});
    }
    return options;
}

// Fills the number in after translation, so a translator can put the placeholder anywhere in the
// sentence. "Level {0} on one track." with limit 3 becomes "Level 3 on one track.".
std::string WithLimit(std::string pattern, std::int32_t limit)
{
    const std::size_t at = pattern.find("{0}");
    // A pattern without the placeholder is returned unchanged. Only the first occurrence is
    // replaced; the 3 below is the length of "{0}".
    if (at != std::string::npos)
    {
        pattern.replace(at, 3, std::to_string(limit));
    }
    return pattern;
}

// Falls back to a readable text when the catalogue does not exist or does not know the id, so a
// reward with item id 42 and no entry still gets a row, labelled "unknown item 42".
std::string ItemName(std::int32_t itemId)
{
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    const PlayerItem* item = catalogue != nullptr ? catalogue->Get(itemId) : nullptr;
    return item != nullptr ? item->Name : "unknown item " + std::to_string(itemId);
}

// A button left unassigned in the scene is skipped, so a layout may omit one without Setup
// failing.
void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

/// The course ids of every event, or of every race entry of every event, except `except`.
std::vector<std::string> OtherCourses(const ChallengeData& data, bool everyEntry, const ChallengeEvent* except,
                                      const std::string& exceptId)
{
    std::vector<std::string> ids;
    for (const ChallengeEvent& event : data.Events)
    {
        // In this mode an event is left out by address, not by course id, so `except` has to point
        // into `data.Events` itself; a copy would never match. Null leaves nothing out, which is
        // what NewRace relies on.
        if (!everyEntry)
        {
            if (&event != except)
            {
                ids.push_back(event.TrackId());
            }
            continue;
        }
        for (const EventRaceEntry& entry : event.RaceEntries)
        {
            // Here the course id decides and `except` plays no part: entries with `exceptId` are
            // dropped in whichever event they occur. With entries A, B in one event and A, C in
            // another, excluding A yields B, C.
            if (entry.TrackId != exceptId)
            {
                ids.push_back(entry.TrackId);
            }
        }
    }
    return ids;
}
} // namespace

// Turns type and limit into the row's label. A percentage reward with limit 10 reads "Top 10%", an
// absolute one "Top 10 Ranks". The level texts go through the translation table, the others are
// fixed English.
std::string ChallengeDevOptionsPopup::ConditionText(const ChallengeReward& reward, int eventCount)
{
    const std::string limit = std::to_string(reward.Limit);
    switch (reward.RewardType)
    {
    case ERewardType::Percentage:
        return "Top " + limit + "%";
    case ERewardType::Absolute:
        return "Top " + limit + " Ranks";
    case ERewardType::ParticipateRaces:
        // Tested before the singular case, so a competition with one event and limit 1 reads "All
        // Races" rather than "Any Race". With five events, limit 1 gives "Any Race" and limit 3
        // gives "Any 3 Races".
        if (reward.Limit == eventCount)
        {
            return "All Races";
        }
        return reward.Limit == 1 ? "Any Race" : "Any " + limit + " Races";
    case ERewardType::OneMinimumLevel:
        return WithLimit(TranslationDB::Get("Level {0} on one track."), reward.Limit);
    case ERewardType::AllMinimumLevel:
        return WithLimit(TranslationDB::Get("Level {0} on all tracks."), reward.Limit);
    case ERewardType::JoinCompetition:
        return "Join private competition";
    // Time limit rewards and values outside the enum share the empty label; the row is still
    // built, with its item and amount.
    case ERewardType::Timelimit:
    default:
        return {};
    }
}

void ChallengeDevOptionsPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    // A clock assigned before Setup is kept; the shared competition clock is only the default.
    // NewRace and the start date picker call `Now` without checking it, so it has to be set by the
    // time Setup ends.
    if (!Now)
    {
        Now = ChallengeClockNow;
    }
    Bind(ButtonAddReward, [this] { OnAddRewardClick(); });
    Bind(ButtonNewRace, [this] { OnNewRaceClick(); });
    Bind(ButtonOk, [this] { OnOk(); });
    Bind(ButtonCancel, [this] { OnCancel(); });
    Bind(ButtonDelete, [this] { OnDelete(); });
}

const std::shared_ptr<ChallengeData>& ChallengeDevOptionsPopup::Data() const
{
    // A static empty pointer gives the function something to return by reference before parameters
    // have been set. Callers can therefore compare the result with null instead of testing
    // mParameters first.
    static const std::shared_ptr<ChallengeData> none;
    return mParameters != nullptr ? mParameters->Data : none;
}

void ChallengeDevOptionsPopup::Open(std::shared_ptr<IParameters> parameters)
{
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    // The conditions are tried in order, so a build that is not a development build reports that
    // reason even when the parameters are invalid too. The null test on `own` must come before its
    // Data is read.
    const char* refusal = !engine::Platform::Get().IsDevelopmentBuild()
                              ? "ChallengeDevOptionsPopup is only available in development builds"
                          : own == nullptr || own->Data == nullptr ? "invalid parameters"
                                                                    : nullptr;
    // A refused opening leaves before Popup::Open and before any widget is filled. It is the menu
    // manager that is asked to close the popup here, not the popup's own Close.
    if (refusal != nullptr)
    {
        engine::Log::Error(refusal);
        if (mMenuManager != nullptr)
        {
            mMenuManager->ClosePopup(this);
        }
        return;
    }
    Popup::Open(std::move(parameters));
    // Has to be set before the two list updates below, because they read the record through
    // Data(). `own` is a separate shared pointer, so moving `parameters` into the base class above
    // does not empty it.
    mParameters = own;
    const ChallengeData& data = *own->Data;
    if (InputDescription != nullptr)
    {
        InputDescription->SetText(data.Description);
    }
    if (ToggleHighlight != nullptr)
    {
        ToggleHighlight->SetIsOn(data.Highlighted);
    }
    if (DropdownFlags != nullptr)
    {
        DropdownFlags->SetOptions(Options(FLAG_NAMES));
        DropdownFlags->SetValue(static_cast<int>(data.Flags));
    }
    UpdateRewardsList();
    UpdateRaceList();
}

// Gives back what the rows acquired while open: the icon references and the event rows. Reward
// rows stay until UpdateRewardsList clears them at the next opening.
void ChallengeDevOptionsPopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    ReleaseIcons();
    if (RacesContent != nullptr)
    {
        ClearChildren(*RacesContent, nullptr);
    }
}

// Releases one reference for each recorded id, so an item shown in two rows is released twice.
// Clearing the list afterwards makes a second call harmless, which matters because both Close and
// UpdateRewardsList call this.
void ChallengeDevOptionsPopup::ReleaseIcons()
{
    if (PlayerItemDB* catalogue = PlayerItemDB::Get())
    {
        for (std::int32_t itemId : mHeldIcons)
        {
            catalogue->ReleaseSpriteInstance(itemId);
        }
    }
    mHeldIcons.clear();
}

void ChallengeDevOptionsPopup::UpdateRewardsList()
{
    if (DropdownRewardType != nullptr)
    {
        DropdownRewardType->SetOptions(Options(REWARD_TYPE_NAMES));
    }
    if (DropdownItem != nullptr)
    {
        std::vector<engine::Dropdown::OptionData> items;
        if (PlayerItemDB* catalogue = PlayerItemDB::Get())
        {
            // The options follow the order of the catalogue's Items with nothing skipped or
            // sorted. OnAddRewardClick uses the dropdown position as an index into the same list,
            // so filtering here would make it pick the wrong item.
            for (const PlayerItem& item : catalogue->Items)
            {
                items.push_back({item.Name, {}});
            }
        }
        DropdownItem->SetOptions(std::move(items));
    }
    // The icons the old rows held go back before the rows are rebuilt.
    ReleaseIcons();
    if (RewardsContent != nullptr)
    {
        ClearChildren(*RewardsContent, RewardElementTemplate);
    }
    if (Data() == nullptr)
    {
        return;
    }
    for (const ChallengeReward& reward : Data()->Rewards)
    {
        AddRewardRow(reward);
    }
}

// Builds the row for one reward, both when the whole list is rebuilt and when a single reward has
// just been added. It does not touch the record itself.
void ChallengeDevOptionsPopup::AddRewardRow(const ChallengeReward& reward)
{
    if (RewardsContent == nullptr || RewardElementTemplate == nullptr || Data() == nullptr)
    {
        return;
    }
    engine::GameObject* row = InstantiateFromTemplate(*RewardElementTemplate, *RewardsContent);
    auto* element = row != nullptr ? row->GetComponent<RewardElement>() : nullptr;
    if (element == nullptr)
    {
        return;
    }
    engine::Sprite* icon = nullptr;
    if (PlayerItemDB* catalogue = PlayerItemDB::Get())
    {
        icon = catalogue->GetSpriteInstance(reward.ItemId);
        // Only icons actually obtained are recorded, so ReleaseIcons never gives back a reference
        // that was not taken. A reward without an icon still gets its row, with a null sprite.
        if (icon != nullptr)
        {
            mHeldIcons.push_back(reward.ItemId);
        }
    }
    element->Setup(ConditionText(reward, static_cast<int>(Data()->Events.size())), ItemName(reward.ItemId),
                   reward.ItemCount, icon);
    if (element->ImageCheckmark != nullptr)
    {
        // Nobody's progress is shown here.
        element->ImageCheckmark->SetActive(false);
    }
}

// Collections and tutorials are judged by two minimum times per event instead of a start and an
// end date. The answer comes from the record's Flags, which OnOk writes, not from the dropdown's
// current selection.
bool ChallengeDevOptionsPopup::IsLevelKind() const
{
    return Data() != nullptr &&
           (Data()->Flags == ChallengeFlags::Collection || Data()->Flags == ChallengeFlags::Tutorial);
}

// Rebuilds all event rows from the record, so after a change to the events it is enough to call
// this; no row is patched in place.
void ChallengeDevOptionsPopup::UpdateRaceList()
{
    if (RacesContent == nullptr)
    {
        return;
    }
    ClearChildren(*RacesContent, nullptr);
    if (Data() == nullptr || RaceElementTemplate == nullptr || CombiElementTemplate == nullptr)
    {
        return;
    }
    const bool levels = IsLevelKind();
    // Each row gets a copy of this callback and reports its own position through it, which is how
    // a click finds its way to RowAction.
    const auto callback = [this](EButtonAction action, int index, int subIdx)
    { OnRaceElementButtonClick(action, index, subIdx); };
    for (std::size_t i = 0; i < Data()->Events.size(); ++i)
    {
        const ChallengeEvent& event = Data()->Events[i];
        // An event with no race entry or one uses the single row; two or more use the combined
        // one.
        const engine::GameObject& source = event.RaceCount() < 2 ? *RaceElementTemplate : *CombiElementTemplate;
        engine::GameObject* row = InstantiateFromTemplate(source, *RacesContent);
        auto* element = row != nullptr ? row->GetComponent<ChallengeCreationElement>() : nullptr;
        if (element == nullptr)
        {
            continue;
        }
        // The index is the event's position in the record, not a count of rows built. A row
        // skipped above therefore does not shift the numbers of those after it.
        const int index = static_cast<int>(i);
        if (levels)
        {
            // The level overload shows the two minimum times where the other one shows the dates.
            // RowAction makes the same distinction when the start or end button is clicked.
            element->SetData(index, event.TrackName(), event.Weather, event.Level2MinTime, event.Level3MinTime,
                             callback);
        }
        else
        {
            element->SetData(index, event.Weather, event.Start.ToLocalTime(), event.End.ToLocalTime(),
                             event.RaceEntries, callback);
        }
    }
}

// Adds a reward from the input widgets. Nothing is stored unless limit and amount both parse as
// 32-bit integers and the dropdown points at an existing catalogue entry; otherwise the click has
// no effect and shows no message.
void ChallengeDevOptionsPopup::OnAddRewardClick()
{
    if (!IsOpen() || Data() == nullptr || InputLimit == nullptr || InputLimit->GetText().empty())
    {
        return;
    }
    const std::optional<std::int32_t> limit = textfields::ParseInt32(InputLimit->GetText());
    const std::optional<std::int32_t> amount =
        InputAmount != nullptr ? textfields::ParseInt32(InputAmount->GetText()) : std::nullopt;
    PlayerItemDB* catalogue = PlayerItemDB::Get();
    // A missing dropdown yields -1, which the range check below rejects together with an empty
    // catalogue.
    const int position = DropdownItem != nullptr ? DropdownItem->GetValue() : -1;
    if (!limit || !amount || catalogue == nullptr || position < 0 ||
        static_cast<std::size_t>(position) >= catalogue->Items.size())
    {
        return;
    }
    ChallengeReward reward;
    reward.RewardType = static_cast<ERewardType>(DropdownRewardType != nullptr ? DropdownRewardType->GetValue() : 0);
    reward.RaceId = "";
    reward.Limit = *limit;
    // The catalogue entry's own id: the catalogue need not list its items in id order.
    reward.ItemId = catalogue->Items[static_cast<std::size_t>(position)].Id;
    reward.ItemCount = *amount;
    Data()->Rewards.push_back(reward);
    // Only the new row is appended, so the existing rows and their icon references stay as they
    // are.
    AddRewardRow(reward);
}

void ChallengeDevOptionsPopup::OnNewRaceClick()
{
    if (!IsOpen())
    {
        return;
    }
    StartTask(NewRace());
}

// Waits for a course to be picked, then appends an event with that course as its single entry.
// Nothing is added to the record before the answer arrives, so a cancelled picker leaves it
// untouched.
engine::Task<void> ChallengeDevOptionsPopup::NewRace()
{
    // A copy of the shared pointer, not a reference: it lives in the coroutine and keeps the
    // record alive while the picker is open.
    std::shared_ptr<ChallengeData> data = Data();
    auto picker = std::make_shared<TrackSelectionPopup::Parameters>(
        -1, "", OtherCourses(*data, false, nullptr, ""), true, TrackRaceType::Free, true, nullptr);
    std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(TrackSelectionPopup), picker);
    // The pointer cast gives null both for a missing answer and for a result of another type, so a
    // single test covers both.
    const auto* chosen = dynamic_cast<const TrackSelectionPopup::Result*>(answer.get());
    if (chosen == nullptr || chosen->TrackData == nullptr)
    {
        co_return;
    }
    const TrackData& course = *chosen->TrackData;
    ChallengeEvent event;
    event.Start = Now().ToLocalTime();
    // The new event starts and ends at the same moment; its dates are then set through the row's
    // start and end buttons.
    event.End = event.Start;
    event.AreaId = course.AreaId;
    event.AddRaceEntry("", course.Id, course.TrackName, course.RaceType, 1, 0);
    data->Events.push_back(std::move(event));
    UpdateRaceList();
}

void ChallengeDevOptionsPopup::OnRaceElementButtonClick(EButtonAction buttonAction, int index, int subIdx)
{
    StartTask(RowAction(buttonAction, index, subIdx));
}

// Handles a click on one row: opens the picker that fits the button, waits, writes the answer and
// redraws. `index` is the position in Events, while `subIdx` picks the race entry and is used only
// when a course is replaced.
engine::Task<void> ChallengeDevOptionsPopup::RowAction(EButtonAction buttonAction, int index, int subIdx)
{
    std::shared_ptr<ChallengeData> data = Data();
    // Rejecting negative indexes here lets the lookup below test only the upper bound after each
    // wait.
    if (data == nullptr || index < 0 || static_cast<std::size_t>(index) >= data->Events.size())
    {
        co_return;
    }
    // Every answer is written by position: the list may not change while a picker is open, but the record is
    // looked up again after each wait all the same.
    const auto event = [data, index]() -> ChallengeEvent* {
        return static_cast<std::size_t>(index) < data->Events.size() ? &data->Events[static_cast<std::size_t>(index)]
                                                                     : nullptr;
    };
    const bool levels = IsLevelKind();
    switch (buttonAction)
    {
    case EButtonAction::TrackName:
    case EButtonAction::AddCombiRace:
    {
        const bool add = buttonAction == EButtonAction::AddCombiRace;
        // This reference is used only to build the picker's parameters. After the wait the event
        // is fetched again as `target`, since an append to the vector in between could have moved
        // its elements.
        const ChallengeEvent& current = *event();
        auto picker = std::make_shared<TrackSelectionPopup::Parameters>(
            current.AreaId, current.TrackId(), OtherCourses(*data, add, &current, current.TrackId()), true,
            TrackRaceType::Free, true, nullptr);
        std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(TrackSelectionPopup), picker);
        const auto* chosen = dynamic_cast<const TrackSelectionPopup::Result*>(answer.get());
        ChallengeEvent* target = event();
        if (chosen != nullptr && chosen->TrackData != nullptr && target != nullptr)
        {
            const TrackData& course = *chosen->TrackData;
            // Adding appends a further entry and leaves the event's area alone. Replacing also
            // takes over the new course's area, and is skipped when `subIdx` matches no entry.
            if (add)
            {
                target->AddRaceEntry("", course.Id, course.TrackName, course.RaceType, 1, 0);
            }
            else if (subIdx >= 0 && static_cast<std::size_t>(subIdx) < target->RaceEntries.size())
            {
                target->AreaId = course.AreaId;
                target->RaceEntries[static_cast<std::size_t>(subIdx)].TrackId = course.Id;
                target->RaceEntries[static_cast<std::size_t>(subIdx)].TrackName = course.TrackName;
            }
        }
        break;
    }
    case EButtonAction::Weather:
    {
        std::shared_ptr<IResult> answer = co_await DisplayPopupModal(
            typeid(WeatherSelectionPopup), std::make_shared<WeatherSelectionPopup::Parameters>(nullptr));
        const auto* chosen = dynamic_cast<const WeatherSelectionPopup::Result*>(answer.get());
        if (chosen != nullptr && event() != nullptr)
        {
            event()->Weather = chosen->Weather;
        }
        break;
    }
    case EButtonAction::StartDate:
    case EButtonAction::EndDate:
    {
        const bool start = buttonAction == EButtonAction::StartDate;
        if (levels)
        {
            // For collections and tutorials the start button edits the level 2 time and the end
            // button the level 3 time, both in milliseconds.
            const std::int32_t shown = start ? event()->Level2MinTime : event()->Level3MinTime;
            auto input = std::make_shared<InputFieldPopup::Parameters>(
                "Time in msec", std::to_string(shown), "", "Ok", 0, 10, StringValidation::EValidationType::Digit,
                nullptr);
            std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(InputFieldPopup), input);
            const auto* typed = dynamic_cast<const InputFieldPopup::Result*>(answer.get());
            const std::optional<std::int32_t> time =
                typed != nullptr ? textfields::ParseInt32(typed->Text) : std::nullopt;
            // Text that does not parse, or a cancelled popup, leaves the old time in place. Zero
            // is a valid input, because the test is on the optional and not on the number.
            if (time && event() != nullptr)
            {
                (start ? event()->Level2MinTime : event()->Level3MinTime) = *time;
            }
            break;
        }
        const ChallengeEvent& current = *event();
        auto picker = std::make_shared<DateTimePopup::Parameters>(start ? current.Start : current.End,
                                                                  start ? Now() : current.Start, nullptr);
        std::shared_ptr<IResult> answer = co_await DisplayPopupModal(typeid(DateTimePopup), picker);
        const auto* picked = dynamic_cast<const DateTimePopup::Result*>(answer.get());
        ChallengeEvent* target = event();
        if (picked != nullptr && target != nullptr)
        {
            // The date just picked wins and the other one follows, so the start never ends up
            // after the end. For an event from 10:00 to 12:00, picking 13:00 as start moves the
            // end to 13:00; picking 09:00 as end moves the start to 09:00.
            if (start)
            {
                target->Start = picked->DateTime;
                if (target->End < picked->DateTime)
                {
                    target->End = picked->DateTime;
                }
            }
            else
            {
                target->End = picked->DateTime;
                if (target->Start > picked->DateTime)
                {
                    target->Start = picked->DateTime;
                }
            }
        }
        break;
    }
    case EButtonAction::Delete:
        // The row's delete only redraws here: events are removed in the competition editor.
        break;
    }
    // Reached by every button, also after a cancelled picker, so the rows show what the record
    // holds. Only the early return for an invalid index skips it.
    UpdateRaceList();
}

// Copies the remaining widgets into the record and closes with the deletion flag off. A widget
// missing from the scene leaves its field as it was.
void ChallengeDevOptionsPopup::OnOk()
{
    if (!IsOpen() || Data() == nullptr)
    {
        return;
    }
    ChallengeData& data = *Data();
    if (InputDescription != nullptr)
    {
        data.Description = InputDescription->GetText();
    }
    if (DropdownFlags != nullptr)
    {
        data.Flags = static_cast<ChallengeFlags>(DropdownFlags->GetValue());
    }
    if (ToggleHighlight != nullptr)
    {
        data.Highlighted = ToggleHighlight->IsOn();
    }
    Close(std::make_shared<Result>(Data(), false));
}

// Closes with a null result, so the caller gets no record to act on. Rewards and events changed
// meanwhile are already in the shared record; this does not take them back.
void ChallengeDevOptionsPopup::OnCancel()
{
    if (IsOpen())
    {
        Close(nullptr);
    }
}

void ChallengeDevOptionsPopup::OnDelete()
{
    if (!IsOpen())
    {
        return;
    }
    // The popup stays open behind the question. The dialog reports its choice by number, and
    // DeleteCallback takes 0, the first answer "Yes", as consent.
    OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>("Really delete this challenge?", "Yes",
                                                                             "No", [this](int option)
                                                                             { DeleteCallback(option); }));
}

void ChallengeDevOptionsPopup::DeleteCallback(int option)
{
    // The open check is repeated because the answer arrives later, when this popup may already
    // have been closed. Nothing is deleted here: the flag set to true in the result tells the
    // caller to do it.
    if (option == 0 && IsOpen())
    {
        Close(std::make_shared<Result>(Data(), true));
    }
}

std::vector<ChallengeCreationElement*> ChallengeDevOptionsPopup::RaceRows() const
{
    return ChallengeCreationElement::RowsIn(RacesContent);
}

// Lists the same references that the registration below binds with `Ref`. A new scene reference
// has to be added in both places, or a cloned popup would keep the pointer of the one it was
// copied from.
void ChallengeDevOptionsPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DropdownFlags);
    context.Remap(DropdownRewardType);
    context.Remap(DropdownItem);
    context.Remap(InputLimit);
    context.Remap(InputAmount);
    context.Remap(InputDescription);
    context.Remap(ToggleHighlight);
    context.Remap(RewardElementTemplate);
    context.Remap(RewardsContent);
    context.Remap(RaceElementTemplate);
    context.Remap(CombiElementTemplate);
    context.Remap(RacesContent);
    context.Remap(ButtonAddReward);
    context.Remap(ButtonNewRace);
    context.Remap(ButtonOk);
    context.Remap(ButtonCancel);
    context.Remap(ButtonDelete);
}

// Makes the event row and the popup known to the scene loader under their type names. References
// to scene objects go through `Ref`, sprites and plain values through `Field`.
void RegisterChallengeDevOptionsComponents()
{
    using engine::SceneArchive;
    auto& registry = engine::ComponentRegistry::Get();
    // The quoted names are the keys under which the archive is read, so renaming a member in code
    // must leave its string as it is, unless the scene data changes along with it.
    registry.Register<ChallengeCreationElement>("ChallengeCreationElement",
                                                [](ChallengeCreationElement& c, SceneArchive& a)
                                                {
                                                    a.Ref("TrackNameButton", c.TrackNameButton);
                                                    a.Ref("StartDateButton", c.StartDateButton);
                                                    a.Ref("EndDateButton", c.EndDateButton);
                                                    a.Ref("DeleteButton", c.DeleteButton);
                                                    a.Ref("AddCombiButton", c.AddCombiButton);
                                                    a.Ref("CombiNameButton", c.CombiNameButton);
                                                    a.Ref("CombiDeleteButton", c.CombiDeleteButton);
                                                    a.Ref("WeatherImage", c.WeatherImage);
                                                    a.Field("SpriteWeatherSun", c.SpriteWeatherSun);
                                                    a.Field("SpriteWeatherSnow", c.SpriteWeatherSnow);
                                                    a.Field("SpriteWeatherIce", c.SpriteWeatherIce);
                                                    a.Field("SpriteSingleRound", c.SpriteSingleRound);
                                                    a.Field("SpriteTwoRounds", c.SpriteTwoRounds);
                                                });
    registry.Register<ChallengeDevOptionsPopup>("ChallengeDevOptionsPopup",
                                                [](ChallengeDevOptionsPopup& c, SceneArchive& a)
                                                {
                                                    a.Field("AllowCancel", c.AllowCancel);
                                                    a.Ref("DropdownFlags", c.DropdownFlags);
                                                    a.Ref("DropdownRewardType", c.DropdownRewardType);
                                                    a.Ref("DropdownItem", c.DropdownItem);
                                                    a.Ref("InputLimit", c.InputLimit);
                                                    a.Ref("InputAmount", c.InputAmount);
                                                    a.Ref("InputDescription", c.InputDescription);
                                                    a.Ref("ToggleHighlight", c.ToggleHighlight);
                                                    a.Ref("RewardElementTemplate", c.RewardElementTemplate);
                                                    a.Ref("RewardsContent", c.RewardsContent);
                                                    a.Ref("RaceElementTemplate", c.RaceElementTemplate);
                                                    a.Ref("CombiElementTemplate", c.CombiElementTemplate);
                                                    a.Ref("RacesContent", c.RacesContent);
                                                    a.Ref("ButtonAddReward", c.ButtonAddReward);
                                                    a.Ref("ButtonNewRace", c.ButtonNewRace);
                                                    a.Ref("ButtonOk", c.ButtonOk);
                                                    a.Ref("ButtonCancel", c.ButtonCancel);
                                                    a.Ref("ButtonDelete", c.ButtonDelete);
                                                });
}

} // namespace korveld::menu
