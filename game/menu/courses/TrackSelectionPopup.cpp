/*
 * Runs the course picker: it holds the chosen area, filter, race type and search text, requests
 * the matching list and reports the picked course. Each change of a choice ends in SetupUI and
 * then RequestList; the answer resizes the rows, and Update fetches the data of visible rows a few
 * at a time. The list itself lives in the shared game state, while the rows here follow it by
 * index. Picking, confirming and cancelling all finish through Choose, which closes before it
 * calls back.
 */
#include "game/menu/courses/TrackSelectionPopup.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpPopup.h"
#include "game/core/ITracksController.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/courses/AreaSelectionPopup.h"
#include "game/menu/courses/CourseTexts.h"
#include "game/menu/courses/ScreenControls.h"
#include "game/menu/courses/WhileAlive.h"
#include "game/menu/courses/RaceTypePopup.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"

#include <algorithm>

namespace korveld::menu
{

using engine::Log;

namespace
{
// An index outside the list keeps the sprite shown so far, so the lists may be shorter than the
// enum.
void SetSprite(engine::Image* image, const std::vector<std::string>& sprites, int index)
{
    if (image != nullptr && index >= 0 && index < static_cast<int>(sprites.size()))
    {
        image->SetSpritePath(sprites[static_cast<std::size_t>(index)]);
    }
}
} // namespace

// Setup may find no controller; the lookup is then repeated on each call until one is found.
ITracksController* TrackSelectionPopup::Controller()
{
    if (mTrackController == nullptr)
    {
        mTrackController = ControllerManager::TryGetController<ITracksController>();
    }
    return mTrackController;
}

void TrackSelectionPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    mTrackController = ControllerManager::TryGetController<ITracksController>();
    Bind(AreaButton, [this] { OnAreaButtonClick(); });
    Bind(FilterButton, [this] { OnFilterButtonClick(); });
    Bind(RaceTypeButton, [this] { OnRaceTypeClick(); });
    Bind(ConfirmButton, [this] { OnConfirmClick(); });
    Bind(HelpButton, [this] { OnHelpClick(); });
    Bind(BackButtonControl, [this] { OnCancelClick(); });
}

void TrackSelectionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    if (mParameters == nullptr)
    {
        // The fallback keeps mParameters non-null for the reads below; it starts at area 0,
        // excludes no course and allows cancelling.
        Log::Error("TrackSelectionPopup: parameters missing or of the wrong class");
        mParameters = std::make_shared<Parameters>(0, "", std::vector<std::string>{}, false, TrackRaceType::Free,
                                                   true, nullptr);
    }
    AllowCancel = mParameters->AllowCancel;
    Popup::Open(parameters);
    mAreaId = mParameters->AreaId;
    // Each opening starts from the same filter with no search and no selection, whatever the last
    // one ended with; only the race type is taken over from the game state.
    mTrackFilter = TrackFilter::Rating;
    mSelectedTrack = nullptr;
    mCallback = mParameters->OnChosen;
    mSearchString = "";
    GameStateData& game = *StateService::Get().GameStateData;
    mRaceType = game.CurrentTrackRaceType;
    // Moves off a type the opener excludes: Downhill gives way to SuperG, any other type to
    // Downhill. The replacement is also written to the game state, so it outlasts this popup.
    if (mRaceType == mParameters->UnavailableRaceType)
    {
        mRaceType = mParameters->UnavailableRaceType == TrackRaceType::Downhill ? TrackRaceType::SuperG
                                                                                : TrackRaceType::Downhill;
        game.CurrentTrackRaceType = mRaceType;
    }
    if (BackButton != nullptr)
    {
        BackButton->SetActive(mParameters->AllowCancel);
    }
    // SetupUI comes first because it corrects a negative area id, which RequestList then sends.
    SetupUI();
    RequestList();
}

std::string TrackSelectionPopup::FilterName() const
{
    return CourseTexts::FilterName(mTrackFilter);
}

std::string TrackSelectionPopup::RaceTypeName() const
{
    return CourseTexts::RaceTypeName(mRaceType);
}

// Brings the labels, sprites and the area button in line with the current choices; call it after
// changing any of them.
void TrackSelectionPopup::SetupUI()
{
    if (mAreaId < 0)
    {
        mAreaId = 0;
    }
    AreaDB* areas = StateService::Get().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(mAreaId) : nullptr;
    if (AreaText != nullptr)
    {
        AreaText->SetText(area != nullptr ? area->Name : "");
    }
    if (AreaButton != nullptr)
    {
        // With LimitToArea the opener's area is fixed and the button cannot be pressed.
        AreaButton->SetInteractable(mParameters == nullptr || !mParameters->LimitToArea);
    }
    if (FilterText != nullptr)
    {
        FilterText->SetText(FilterName());
    }
    // The enum's numeric value is the index, so the sprites must be listed in the enum's order.
    SetSprite(FilterImage, FilterSprites, static_cast<int>(mTrackFilter));
    if (RaceTypeText != nullptr)
    {
        RaceTypeText->SetText(RaceTypeName());
    }
    SetSprite(RacetypeImage, RacetypeSprites, static_cast<int>(mRaceType));
}

void TrackSelectionPopup::RequestList()
{
    ITracksController* controller = Controller();
    if (controller == nullptr)
    {
        Log::Error("TrackSelectionPopup: no course controller");
        return;
    }
    // The answer comes back through ListUpdateCallback; until then the rows still show the
    // previous list.
    controller->UpdateTrackList(mAreaId, mTrackFilter, mRaceType, mSearchString,
                                WhileAlive(this, &TrackSelectionPopup::ListUpdateCallback));
}

void TrackSelectionPopup::ListUpdateCallback(bool success, const std::string& message)
{
    if (!success)
    {
        // A newer request has replaced this one and brings its own answer, so the player gets no
        // message and the rows stay as they are.
        if (CourseTexts::IsOvertaken(success, message))
        {
            Log::Info("TrackSelectionPopup: " + message);
            return;
        }
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return;
    }
    // The row count must match the new list before the rows are filled, as UpdateListItems creates
    // none itself.
    if (TrackListElementTemplate != nullptr && TrackList != nullptr)
    {
        TrackListElement::ResizeRows(mTrackListElements, StateService::Get().GameStateData->TrackList.Count(),
                                     *TrackListElementTemplate, *TrackList);
    }
    UpdateListItems();
}

// Receives the answer to the row data asked for in Update. The list's length has not changed, so
// refilling the rows is enough.
void TrackSelectionPopup::ListInfoCallback(bool success, const std::string& message)
{
    if (!success)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return;
    }
    UpdateListItems();
}

void TrackSelectionPopup::UpdateListItems()
{
    korveld::TrackList& list = StateService::Get().GameStateData->TrackList;
    const bool development = engine::Platform::Get().IsDevelopmentBuild();
    // The conditional yields a temporary vector, a copy of the ids or an empty one; binding it to
    // a const reference keeps it alive to the end of the function.
    const auto& unavailable = mParameters != nullptr ? mParameters->UnavailableTrackIds : std::vector<std::string>{};
    // Guards both lookups below when the rows could not be created or the list has changed length.
    const int count = std::min(list.Count(), static_cast<int>(mTrackListElements.size()));
    for (int i = 0; i < count; ++i)
    {
        TrackListElement* row = mTrackListElements[static_cast<std::size_t>(i)];
        const korveld::TrackList::Entry* entry = list.Get(i);
        const std::shared_ptr<TrackData>& data = entry->TrackData;
        if (data == nullptr)
        {
            // Also clears the row's request mark, so Update can ask for it again.
            row->SetLoading();
            continue;
        }
        // An unpublished course can be picked only in development builds; one the opener ruled out
        // is blocked in every build.
        const bool inactive = (!data->IsPublished && !development) ||
                              std::find(unavailable.begin(), unavailable.end(), entry->Id) != unavailable.end();
        // The row's index goes into the callbacks instead of the course, so a click looks the
        // course up in the list as it is at that moment.
        row->SetData(data->TrackName, data->CreatorUserName, data->Rating, std::to_string(data->RaceCount),
                     data->IsBookmarked, data->IsPublished, inactive, i, 0.0f,
                     [this](int index) { OnTrackSelect(index); },
                     [this](int index, bool bookmarked) { OnBookmarkClick(index, bookmarked); });
    }
}

void TrackSelectionPopup::Update()
{
    Popup::Update();
    if (!IsOpeningOrOpen())
    {
        return;
    }
    ITracksController* controller = Controller();
    if (controller == nullptr)
    {
        return;
    }
    // Runs on every update, but RowsToRequest marks what it returns, so a visible row is not
    // requested again each frame. Scrolling new rows into view leads to further requests, each for
    // at most TRACKS_PER_REQUEST courses.
    std::vector<int> indexes =
        TrackListElement::RowsToRequest(mTrackListElements, StateService::Get().GameStateData->TrackList);
    if (indexes.empty())
    {
        return;
    }
    controller->GetTracks(std::move(indexes),
                          WhileAlive(this, &TrackSelectionPopup::ListInfoCallback));
}

// Common end of the popup. A null track means nothing was chosen; the opener gets it both in the
// Result and in the callback.
void TrackSelectionPopup::Choose(std::shared_ptr<TrackData> track)
{
    // Copied first, since the callback may open this popup again and Open replaces mCallback.
    Callback callback = mCallback;
    Close(std::make_shared<Result>(track));
    if (callback)
    {
        callback(track);
    }
}

void TrackSelectionPopup::OnTrackSelect(int index)
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    const korveld::TrackList::Entry* entry = StateService::Get().GameStateData->TrackList.Get(index);
    // The list may have been replaced since the row was filled, so the index can be out of date or
    // its data not loaded.
    if (entry == nullptr || entry->TrackData == nullptr)
    {
        return;
    }
    mSelectedTrack = entry->TrackData;
    Choose(mSelectedTrack);
}

void TrackSelectionPopup::OnConfirmClick()
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    if (ITracksController* controller = Controller(); controller != nullptr && mMenuManager != nullptr)
    {
        // Started on the menu manager and not on this popup, which closes in the next step.
        mMenuManager->StartTask(controller->ApplyBookmarkChanges());
    }
    Choose(mSelectedTrack);
}

void TrackSelectionPopup::OnCancelClick()
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    if (ITracksController* controller = Controller(); controller != nullptr && mMenuManager != nullptr)
    {
        mMenuManager->StartTask(controller->ApplyBookmarkChanges());
    }
    // Closes with a Result that holds no track, so the opener's callback runs for a cancel as
    // well.
    Choose(nullptr);
}

void TrackSelectionPopup::OnHelpClick()
{
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("challenge_trackselection", ""));
}

void TrackSelectionPopup::OnBookmarkClick(int index, bool bookmarked)
{
    ITracksController* controller = Controller();
    const korveld::TrackList::Entry* entry = controller != nullptr ? controller->GetTrackList().Get(index) : nullptr;
    // A non-null entry implies a controller, as the lookup above gives null without one.
    if (entry != nullptr)
    {
        controller->SetBookmark(entry->Id, bookmarked);
    }
}

void TrackSelectionPopup::OnAreaButtonClick()
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    StartTask(ChooseArea());
}

engine::Task<void> TrackSelectionPopup::ChooseArea()
{
    // The result must stay in this variable, because choice below is only a plain pointer into it.
    std::shared_ptr<IResult> result = co_await DisplayPopupModal(typeid(AreaSelectionPopup));
    const auto* choice = dynamic_cast<const AreaSelectionPopup::Result*>(result.get());
    // Closing without a choice or picking the current area changes nothing and sends no request.
    if (choice == nullptr || choice->AreaId == mAreaId)
    {
        co_return;
    }
    // A search does not carry over to another area: searching "%ice%" in area 1 and then picking
    // area 2 lists area 2 by popularity. Other filters are kept.
    if (mTrackFilter == TrackFilter::Search)
    {
        mTrackFilter = TrackFilter::Popularity;
        mSearchString = "";
    }
    mSelectedTrack = nullptr;
    mAreaId = choice->AreaId;
    SetupUI();
    RequestList();
}

void TrackSelectionPopup::OnFilterButtonClick()
{
    if (IsOpeningOrOpen())
    {
        StartTask(ChooseFilter());
    }
}

// Takes one step for ordinary filters and two for a search, which also needs a text. The filter
// and search text change only once the whole choice is complete, so leaving the text entry keeps
// the current list.
engine::Task<void> TrackSelectionPopup::ChooseFilter()
{
    std::shared_ptr<IResult> result = co_await DisplayPopupModal(typeid(TrackFilterPopup));
    const auto* choice = dynamic_cast<const TrackFilterPopup::Result*>(result.get());
    if (choice == nullptr)
    {
        co_return;
    }
    if (choice->Filter != TrackFilter::Search)
    {
        mSearchString = "";
        mTrackFilter = choice->Filter;
        OnFilterChange();
        co_return;
    }
    auto parameters = CourseTexts::SearchEntry();
    std::shared_ptr<IResult> text = co_await DisplayPopupModal(typeid(InputFieldPopup), parameters);
    // Only a confirmed text that keeps the search rules goes to the server.
    const auto* entry = dynamic_cast<const InputFieldPopup::Result*>(text.get());
    // A confirmed "ice" becomes "%ice%"; a dismissed entry or a text that breaks the rules gives
    // "" and ends the search below.
    const std::string pattern = entry != nullptr ? CourseTexts::SearchPattern(entry->Text) : "";
    if (pattern.empty())
    {
        co_return;
    }
    mSearchString = pattern;
    // Filter and pattern are set together, as RequestList sends both.
    mTrackFilter = TrackFilter::Search;
    OnFilterChange();
}

void TrackSelectionPopup::OnFilterChange()
{
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    SetupUI();
    RequestList();
}

void TrackSelectionPopup::OnRaceTypeClick()
{
    if (!IsOpeningOrOpen())
    {
        return;
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->PlayClick();
    }
    StartTask(ChooseRaceType());
}

engine::Task<void> TrackSelectionPopup::ChooseRaceType()
{
    // Opened without RaceTypePopup::Parameters, so that popup allows cancelling, refuses free ride
    // and has no callback; the choice arrives only as its Result.
    std::shared_ptr<IResult> result = co_await DisplayPopupModal(typeid(RaceTypePopup));
    const auto* choice = dynamic_cast<const RaceTypePopup::Result*>(result.get());
    if (choice == nullptr)
    {
        co_return;
    }
    // Unlike the area, picking the current type again is not filtered out and reloads the list.
    mRaceType = choice->RaceType;
    // As with a new area, an active search ends here and the list falls back to popularity.
    if (mTrackFilter == TrackFilter::Search)
    {
        mTrackFilter = TrackFilter::Popularity;
        mSearchString = "";
    }
    SetupUI();
    RequestList();
}

// Redirects the scene pointers of a cloned popup to the clone's own objects. A pointer left out
// would keep referring to the original's control.
void TrackSelectionPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(AreaText);
    context.Remap(FilterText);
    context.Remap(RaceTypeText);
    context.Remap(FilterImage);
    context.Remap(RacetypeImage);
    context.Remap(AreaButton);
    context.Remap(FilterButton);
    context.Remap(RaceTypeButton);
    context.Remap(ConfirmButton);
    context.Remap(HelpButton);
    context.Remap(BackButtonControl);
    context.Remap(TrackList);
    context.Remap(TrackListElementTemplate);
    context.Remap(BackButton);
}

} // namespace korveld::menu
