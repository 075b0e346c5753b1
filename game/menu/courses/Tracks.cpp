/*
 * Runs the course browser: it lists the courses of an area, previews the selected one and leads on
 * to racing, replays, rankings, the editor, publishing and deletion. Area, race type, filter,
 * weather and the list itself live in the shared GameStateData; the page adds the selection, the
 * search text and the rows. A list answer sizes the rows, fills them, settles the selection and
 * asks for missing details, whose answer fills the rows again. Departures to a race, replay or
 * area preview go through HandOver, and mHandingOver keeps a second one from starting meanwhile.
 */
#include "game/menu/courses/Tracks.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/IMenuHost.h"
#include "game/core/ITracksController.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/course/StartPosition.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/courses/AreaSelectionPopup.h"
#include "game/menu/courses/CourseTexts.h"
#include "game/menu/courses/ScreenControls.h"
#include "game/menu/courses/WhileAlive.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/menu/editor/CreateTrack.h"
#include "game/world/CameraManager.h"

#include <algorithm>

namespace korveld::menu
{

using engine::Log;

namespace
{
// Takes a null control, so UpdateButtons can go through its controls without a check for each one.
void SetInteractable(engine::Selectable* control, bool interactable)
{
    if (control != nullptr)
    {
        control->SetInteractable(interactable);
    }
}
// The state is dereferenced unchecked: GameStateData must exist before a page method runs.
GameStateData& Game()
{
    return *StateService::Get().GameStateData;
}
// Wraps a task so that its end can be polled. The flag is shared because HandOver stops waiting
// once one of its two tasks ends, and the other still writes its flag later. The task is taken by
// value so this coroutine owns it while it runs.
engine::Task<void> RunAndFlag(engine::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}
/// "{0}" of a translated format filled with `value`.
std::string Fill(const std::string& format, const std::string& value)
{
    std::string text = TranslationDB::Get(format);
    // With the text "Length: {0}m" and the value "850", the placeholder is found at 8 and its
    // three characters are replaced, giving "Length: 850m". A translation without the placeholder
    // comes back without the value.
    const std::size_t at = text.find("{0}");
    return at == std::string::npos ? text : text.replace(at, 3, value);
}
} // namespace

// ---- Read-outs ----

int Tracks::AreaId() const
{
    return Game().CurrentAreaId;
}
TrackRaceType Tracks::RaceType() const
{
    return Game().CurrentTrackRaceType;
}
WeatherType Tracks::Weather() const
{
    return Game().CurrentWeather;
}
TrackFilter Tracks::SelectedTrackFilter() const
{
    return Game().CurrentTrackFilter;
}

// Finds the selection by id, not by row index, so it stays right when the list is reordered. Null
// has three causes: no id is set, the id is not in the current list, or the entry's details have
// not arrived.
std::shared_ptr<TrackData> Tracks::SelectedTrackData() const
{
    if (mSelectedTrackId.empty())
    {
        return nullptr;
    }
    // The string_view picks the lookup by id; Get with an int looks up by position.
    const TrackList::Entry* entry = Game().TrackList.Get(std::string_view(mSelectedTrackId));
    return entry != nullptr ? entry->TrackData : nullptr;
}

// Setup already tries to fetch the controller. If it was not registered then, each call tries
// again until one is found, so callers must still expect null.
ITracksController* Tracks::Controller()
{
    if (mTracksController == nullptr)
    {
        mTracksController = ControllerManager::TryGetController<ITracksController>();
    }
    return mTracksController;
}

// Accepts a null course. A missing or empty player id never counts as owner, otherwise it would
// match a course whose creator id is empty too.
bool Tracks::IsOwnCourse(const TrackData* track) const
{
    const auto& player = StateService::Get().PlayerState.PlayerId;
    return track != nullptr && player.has_value() && !player->empty() && track->CreatorUserId == *player;
}

// ---- Page steps ----

void Tracks::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mTracksController = ControllerManager::TryGetController<ITracksController>();
    // Forgets the row pointers without destroying the rows, unlike DestroyRows, so the page starts
    // counting from zero.
    mTrackListElements.clear();
    Bind(RaceButton, [this] { OnStartRace(); });
    // Ranking and edit share one handler, which branches on whether the course is published.
    // UpdateButtons enables them by the same distinction, so the handler need not know which one
    // was pressed.
    Bind(RankingButton, [this] { OnEditOrRankingClick(); });
    Bind(EditButton, [this] { OnEditOrRankingClick(); });
    Bind(PublishButton, [this] { OnPublishClick(); });
    Bind(BackButton, [this] { OnBackClick(); });
    Bind(AreaButton, [this] { OnAreaClick(); });
    Bind(CreateButton, [this] { OnCreateNewTrackClick(); });
    Bind(FilterButton, [this] { OnFilterButtonClick(); });
    Bind(WeatherButton, [this] { OnWeatherClick(); });
    Bind(PreviewButton, [this] { OnPreviewClick(); });
    Bind(DeleteButton, [this] { OnDeleteClick(); });
    const std::pair<engine::Toggle*, TrackRaceType> toggles[] = {{RtDownhillButton, TrackRaceType::Downhill},
                                                                 {RtSuperGButton, TrackRaceType::SuperG},
                                                                 {RtSlalomButton, TrackRaceType::Slalom},
                                                                 {RtFreeButton, TrackRaceType::Free}};
    for (const auto& [toggle, type] : toggles)
    {
        if (toggle != nullptr)
        {
            // A structured binding cannot be captured by a lambda before C++20, and the listener
            // outlives the loop, so it gets a plain copy.
            const TrackRaceType option = type;
            toggle->OnValueChanged().AddListener(
                [this, option](bool on)
                {
                    // The listener receives both states; only switching on names a race type, so
                    // the report of a toggle going off is dropped.
                    if (on)
                    {
                        OnRaceTypeClick(option);
                    }
                });
        }
    }
    if (TrackListScroll != nullptr)
    {
        TrackListScroll->OnValueChanged().AddListener([this](engine::Vector2) { OnTracklistScroll(); });
    }
}

void Tracks::Update()
{
    MenuPage::Update();
}

// Settles which area to show before the page opens and starts loading it. The switch is not
// awaited: AreaLoadingDone finishes the work whenever the area is ready.
engine::Task<void> Tracks::Prepare()
{
    co_await MenuPage::Prepare();
    StateService& state = StateService::Get();
    int area = state.ConfigState.SelectedArea;
    AreaDB* areas = state.GetAreaDB();
    if (areas == nullptr || areas->GetById(area) == nullptr)
    {
        Log::Info("area not found: " + std::to_string(area));
        // An unknown area falls back to 0. The fallback is also written to the config, because
        // RequestList reads SelectedArea while no area is current.
        area = 0;
        state.ConfigState.SelectedArea = 0;
    }
    // Only the index is reset. The id of the last visit stays, so SelectInitialTrack can find the
    // same course again.
    mSelectedTrackIndex = -1;
    if (Preview != nullptr)
    {
        Preview->SetActive(false);
    }
    if (ITracksController* controller = Controller())
    {
        controller->SwitchArea(area, nullptr,
                               WhileAlive(this, &Tracks::AreaLoadingDone));
    }
}

engine::Task<ResourceService::LoadingResult> Tracks::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    // OnOpen takes no arguments, so it learns from this member whether the player came back from
    // another page.
    mWasBack = back;
    Log::Info("Tracks:Open");
    StateService& state = StateService::Get();
    GameStateData& game = Game();
    // The search text does not survive a visit, and an empty search is never sent: a list that was a search
    // comes back as the top-rated list.
    if (game.CurrentTrackFilter == TrackFilter::Search)
    {
        game.CurrentTrackFilter = TrackFilter::Rating;
    }
    mSearchString = "";
    // Sent before the scene switch below, so the answer can arrive while the page is still
    // opening. The rows are filled then, but SelectInitialTrack refuses until the page is open,
    // which is why OnOpen calls it again.
    RequestList("");
    const std::pair<engine::Toggle*, TrackRaceType> toggles[] = {{RtDownhillButton, TrackRaceType::Downhill},
                                                                 {RtSuperGButton, TrackRaceType::SuperG},
                                                                 {RtSlalomButton, TrackRaceType::Slalom},
                                                                 {RtFreeButton, TrackRaceType::Free}};
    for (const auto& [toggle, type] : toggles)
    {
        if (toggle != nullptr)
        {
            // Set without notifying, so that showing the stored race type is not taken for a
            // player's choice by the listeners from Setup.
            toggle->SetIsOnWithoutNotify(type == game.CurrentTrackRaceType);
        }
    }
    SetInteractable(FilterButton, game.CurrentTrackRaceType != TrackRaceType::Free);
    if (DeleteButtonObj != nullptr)
    {
        // Deleting needs both a development build and the EnableBoui switch; either one alone
        // leaves the button hidden.
        DeleteButtonObj->SetActive(engine::Platform::Get().IsDevelopmentBuild() && state.ConfigState.EnableBoui);
    }
    UpdateButtons();
    UpdateWeatherButton();
    ResourceService* resources = ResourceService::Instance();
    if (back && resources != nullptr)
    {
        resources->SetLoadingProgress(TranslationDB::Get(std::string("Loading Track Preview")), "", 0.3f);
    }
    // Without the resource service (headless tools) there are no scenes to switch.
    auto* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes != nullptr && resources != nullptr)
    {
        // The outcome of the scene switch is merged into that of the base page, so the caller gets
        // one result for both.
        result.Combine(co_await scenes->SwitchScenes(ESceneState::Tracks, true, -1));
    }
    // Paired with the Remove in OnOpen; the category stays pushed between the two steps.
    state.LoadingState->Push(LOADING_CATEGORY, false);
    co_return result;
}

engine::Task<void> Tracks::OnOpen()
{
    co_await MenuPage::OnOpen();
    // Catches up on the selection if the list arrived before the page was open. If a row is
    // already selected this does nothing.
    SelectInitialTrack();
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Off);
    }
    StateService::Get().LoadingState->Remove(LOADING_CATEGORY);
    if (mWasBack)
    {
        CheckForAppRating();
    }
}

// Waits for running controller work before applying the bookmark changes, and lets go of the
// preview only after that. The base page closes last, when nothing here needs it any more.
engine::Task<void> Tracks::Close()
{
    if (ITracksController* controller = Controller())
    {
        co_await controller->WaitWhileBusy();
        co_await controller->ApplyBookmarkChanges();
    }
    if (Preview != nullptr)
    {
        Preview->SetActive(false);
    }
    ReleasePreviewTexture();
    co_await MenuPage::Close();
}

// Only empties the image slot. The texture comes from the CameraManager, so it is not destroyed
// here.
void Tracks::ReleasePreviewTexture()
{
    if (PreviewImage != nullptr && PreviewImage->GetTexture() != nullptr)
    {
        Log::Info("releasing preview render texture");
        PreviewImage->SetTexture(nullptr);
    }
}

void Tracks::OnBackClick()
{
    // While LeaveBack waits the page can still be open, so IsOpen alone would not stop a second
    // press.
    if (!IsOpen() || mHandingOver)
    {
        return;
    }
    PlayClick();
    StartTask(LeaveBack());
}

engine::Task<void> Tracks::LeaveBack()
{
    mHandingOver = true;
    // Deselecting comes before DestroyRows because it switches off the highlight through the row
    // pointer. With -1 no course details are requested.
    OnTrackSelect(-1);
    DestroyRows();
    if (ITracksController* controller = Controller())
    {
        co_await controller->ApplyBookmarkChanges();
        controller->ClearTrackPreview();
    }
    auto* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes != nullptr && ResourceService::Instance() != nullptr)
    {
        co_await scenes->SwitchScenes(ESceneState::Menu3d, true, -1);
    }
    // Cleared before the transition, so the flag does not block the buttons on the next visit.
    mHandingOver = false;
    TransitionBack();
}

// ---- The list ----

void Tracks::RequestList(const std::string& searchString)
{
    ITracksController* controller = Controller();
    if (controller == nullptr)
    {
        Log::Error("Tracks: no course controller");
        return;
    }
    const GameStateData& game = Game();
    // A negative CurrentAreaId means no area is current yet, so the configured one is used: -1
    // with SelectedArea 4 requests area 4. Area 0 is a valid area and is kept.
    const int area = game.CurrentAreaId >= 0 ? game.CurrentAreaId : StateService::Get().ConfigState.SelectedArea;
    controller->UpdateTrackList(area, game.CurrentTrackFilter, game.CurrentTrackRaceType, searchString,
                                WhileAlive(this, &Tracks::ListUpdateCallback));
}

// Receives the answer to a list request. On success the rows are brought to the list's length
// before they are filled, since UpdateListItems pairs row and entry by index.
void Tracks::ListUpdateCallback(bool success, const std::string& message)
{
    if (!success)
    {
        // An overtaken request is not the player's business: the newer list answers for itself.
        if (CourseTexts::IsOvertaken(success, message))
        {
            Log::Info("Tracks: " + message);
            return;
        }
        QueueMessage(message);
        return;
    }
    UpdateTrackListElementCount();
    // The text is emptied as soon as the list has entries, even if their details are still
    // missing; those rows show their own loading state.
    SetText(LoadingText, Game().TrackList.Count() == 0 ? TranslationDB::Get(std::string("no tracks available")) : "");
    UpdateListItems();
}

// Receives the answer to a request for course details. The row count is matched again first,
// because the list can have changed between request and answer. On failure the rows stay as they
// are.
void Tracks::TrackListInfoCallback(bool success, const std::string& message)
{
    if (!success)
    {
        QueueMessage(message);
        return;
    }
    UpdateTrackListElementCount();
    UpdateListItems();
}

// Without a template or a content object there is nothing to build rows from, and the vector stays
// as it is.
void Tracks::UpdateTrackListElementCount()
{
    if (TrackListEntryTemplate != nullptr && TrackListContent != nullptr)
    {
        TrackListElement::ResizeRows(mTrackListElements, Game().TrackList.Count(), *TrackListEntryTemplate,
                                     *TrackListContent);
    }
}

void Tracks::DestroyRows()
{
    TrackListElement::DestroyRows(mTrackListElements);
}

// Fills each row in one of three ways: as loading while its entry has no details, as a start for
// free skiing, or as a full course row. It runs after every successful list or details answer, so
// filling a row that is already filled must do no harm.
void Tracks::UpdateListItems()
{
    TrackList& list = Game().TrackList;
    if (static_cast<int>(mTrackListElements.size()) != list.Count())
    {
        Log::Error("UpdateListItems: tracklist has " + std::to_string(list.Count()) + " items, UI-List has " +
                   std::to_string(mTrackListElements.size()) + " items");
        ListUpdateCallback(true, "");
        return;
    }
    const TrackRaceType raceType = Game().CurrentTrackRaceType;
    ITracksController* controller = Controller();
    for (int i = 0; i < list.Count(); ++i)
    {
        TrackListElement* row = mTrackListElements[static_cast<std::size_t>(i)];
        const std::shared_ptr<TrackData>& data = list.Get(i)->TrackData;
        if (data == nullptr)
        {
            // Rows already loading are left alone, so a repeated pass does not set them to loading
            // again.
            if (!row->IsLoading)
            {
                row->SetLoading();
            }
            continue;
        }
        if (raceType == TrackRaceType::Free)
        {
            // Free rows show which disciplines their start offers. If the start cannot be found,
            // all three flags are false and the row appears with its name alone.
            StartPosition* start = controller != nullptr ? controller->GetStartAnchor(data->StartId) : nullptr;
            row->SetData(data->TrackName, i, start != nullptr && start->Downhill, start != nullptr && start->SuperG,
                         start != nullptr && start->Slalom, 0.0f, [this](int index) { OnTrackClick(index); });
            continue;
        }
        // Rows that already showed data are refreshed without delay; only those coming out of the
        // loading state are staggered.
        float delay = 0.0f;
        if (row->IsLoading)
        {
            const float now = engine::Time::Current().UnscaledTime();
            delay = mNextFadeInTime > now ? mNextFadeInTime - now : 0.0f;
            // Each row books the next free moment. With a step of, say, 0.1, a time of 10.0 and
            // nothing booked, the first row gets delay 0 and books 10.1; the second gets 0.1 and
            // books 10.2. The first argument of max keeps a booking long past from letting several
            // rows appear at once.
            mNextFadeInTime = std::max(now + FADE_IN_STEP, mNextFadeInTime + FADE_IN_STEP);
        }
        row->SetData(data->TrackName, data->CreatorUserName, data->Rating, std::to_string(data->RaceCount),
                     data->IsBookmarked, data->IsPublished, false, i, delay, [this](int index) { OnTrackClick(index); },
                     [this](int index, bool bookmarked) { OnBookmarkClick(index, bookmarked); });
    }
    // With a row selected, OnTrackSelect is called again on the same index. If the course is still
    // listed this only renews the highlight; if the list was replaced, the lookup by id fails and
    // the course now at that index is requested.
    if (mSelectedTrackIndex == -1)
    {
        SelectInitialTrack();
    }
    else
    {
        OnTrackSelect(mSelectedTrackIndex);
    }
    // Asks for the details still missing. The answer leads back into this method, and the cycle
    // ends once RowsToRequest has nothing left to name.
    OnTracklistScroll();
    UpdateButtons();
}

// Called on scrolling and after each fill. RowsToRequest decides which entries are needed, and
// with none of them no request goes out.
void Tracks::OnTracklistScroll()
{
    ITracksController* controller = Controller();
    if (controller == nullptr)
    {
        return;
    }
    std::vector<int> indexes = TrackListElement::RowsToRequest(mTrackListElements, Game().TrackList);
    if (indexes.empty())
    {
        return;
    }
    controller->GetTracks(std::move(indexes),
                          WhileAlive(this, &Tracks::TrackListInfoCallback));
}

// ---- Selection ----

void Tracks::SelectInitialTrack()
{
    ITracksController* controller = Controller();
    // Refuses while the controller is busy, before the page is open, or when a row is selected.
    // OnOpen, AreaLoadingDone and UpdateListItems each try again, so a refusal only puts the
    // choice off.
    if ((controller != nullptr && controller->IsBusy()) || !IsOpen() || mSelectedTrackIndex != -1)
    {
        return;
    }
    // Prefers the course remembered by id and looks up its present row, which may have moved.
    // Otherwise the first row is taken, and an empty list leaves nothing selected.
    if (SelectedTrackData() != nullptr)
    {
        const TrackList& list = Game().TrackList;
        for (int i = 0; i < list.Count(); ++i)
        {
            if (list.Data[static_cast<std::size_t>(i)].Id == mSelectedTrackId)
            {
                OnTrackSelect(i);
                return;
            }
        }
    }
    if (!mTrackListElements.empty())
    {
        OnTrackSelect(0);
    }
}

// Selects a row, or nothing with -1. Selection has two stages: the index changes at once, the id
// only when OnTrackSelectDataCallback brings the details. In between SelectedTrackData is null and
// the buttons that need a course are off.
void Tracks::OnTrackSelect(int index)
{
    const int rows = static_cast<int>(mTrackListElements.size());
    // The same course is not requested twice. Its highlight is still renewed, because the row may
    // have been rebuilt or refilled since.
    if (index == mSelectedTrackIndex && SelectedTrackData() != nullptr)
    {
        if (index >= 0 && index < rows)
        {
            mTrackListElements[static_cast<std::size_t>(index)]->Select(true);
        }
        return;
    }
    // The old index is checked against the present row count, as the list can have shrunk since it
    // was selected.
    if (mSelectedTrackIndex >= 0 && mSelectedTrackIndex < rows)
    {
        mTrackListElements[static_cast<std::size_t>(mSelectedTrackIndex)]->Select(false);
    }
    mSelectedTrackIndex = index;
    // Must be emptied before UpdateButtons, which would otherwise still enable actions for the
    // previous course.
    mSelectedTrackId = "";
    SetText(PreviewName, "");
    SetText(PreviewLength, "");
    SetText(PreviewDrop, "");
    UpdateButtons();
    ITracksController* controller = Controller();
    if (index >= 0 && index < rows && controller != nullptr)
    {
        controller->GetTrackData(index, WhileAlive(this, &Tracks::OnTrackSelectDataCallback));
    }
}

// Completes the selection that OnTrackSelect began. Without details the id stays empty, so the
// course counts as not selected although its index is set.
void Tracks::OnTrackSelectDataCallback(std::shared_ptr<TrackData> trackData, const std::string& message)
{
    if (trackData == nullptr)
    {
        QueueMessage(message);
        return;
    }
    // Opening is accepted as well as Open; in any later state the answer is dropped, so a page
    // that is closing starts no new preview.
    if (PageState() != EPageState::Open && PageState() != EPageState::Opening)
    {
        Log::Info("OnTrackDataCallback: screen not open, state: " + std::string(ToString(PageState())));
        return;
    }
    SetText(PreviewName, trackData->TrackName);
    if (Game().CurrentTrackRaceType == TrackRaceType::Free)
    {
        // Free skiing has no set course to measure, so both read-outs stay empty.
        SetText(PreviewLength, "");
        SetText(PreviewDrop, "");
    }
    else
    {
        double length = 0.0;
        double drop = 0.0;
        if (CourseTexts::LengthAndDrop(*trackData, length, drop))
        {
            SetText(PreviewLength, Fill("Length: {0}m", CourseTexts::WholeMetres(length)));
            SetText(PreviewDrop, Fill("Drop: {0}m", CourseTexts::WholeMetres(drop)));
        }
        else
        {
            // A course that does not decode stays selectable; only its length and drop are left
            // blank.
            Log::Warning("Tracks: course " + trackData->Id + " does not decode");
            SetText(PreviewLength, "");
            SetText(PreviewDrop, "");
        }
    }
    // Must be set before the next two calls, since both find the course through this id.
    mSelectedTrackId = trackData->Id;
    StartTask(UpdateTrackPreview());
    UpdateButtons();
    if (mSelectedTrackIndex >= 0 && mSelectedTrackIndex < static_cast<int>(mTrackListElements.size()))
    {
        mTrackListElements[static_cast<std::size_t>(mSelectedTrackIndex)]->Select(true);
    }
}

// Has the controller build the picture of the selected course and then puts it into the image
// slot. It needs a current area whose core is loaded; otherwise it ends without touching the slot.
engine::Task<void> Tracks::UpdateTrackPreview()
{
    std::shared_ptr<TrackData> selected = SelectedTrackData();
    GameStateData& game = Game();
    ITracksController* controller = Controller();
    if (selected == nullptr || !game.CurrentAreaCoreLoaded || game.CurrentAreaId < 0 || controller == nullptr)
    {
        co_return;
    }
    co_await controller->CreateTrackPreview(selected, nullptr);
    // The camera is looked up after the wait, so the texture is the one present when the preview
    // is done.
    if (PreviewImage != nullptr && game.CoreSceneSetup && game.CoreSceneSetup->CameraManager != nullptr)
    {
        PreviewImage->SetTexture(game.CoreSceneSetup->CameraManager->PreviewTargetTexture);
    }
    // Without a picture the slot keeps its placeholder.
    if (Preview != nullptr)
    {
        // The panel appears if it has no image slot at all or if the slot has a texture; a slot
        // without a texture keeps it hidden.
        Preview->SetActive(PreviewImage == nullptr || PreviewImage->GetTexture() != nullptr);
    }
    UpdateButtons();
}

void Tracks::OnTrackClick(int index)
{
    if (!IsOpen())
    {
        return;
    }
    // The first click selects a row, a second click on the same row opens the help for the list.
    // OnTrackSelect then only renews the highlight.
    if (index == mSelectedTrackIndex)
    {
        OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("track_list", ""));
    }
    OnTrackSelect(index);
}

// Takes away the highlight and nothing else; index and id stay. OnFilterChange resets those
// itself, and it must call this before the rows are destroyed.
void Tracks::DeselectCurrentTrack()
{
    if (mSelectedTrackIndex >= 0 && mSelectedTrackIndex < static_cast<int>(mTrackListElements.size()))
    {
        mTrackListElements[static_cast<std::size_t>(mSelectedTrackIndex)]->Select(false);
    }
}

void Tracks::OnBookmarkClick(int index, bool bookmarked)
{
    if (!IsOpen())
    {
        return;
    }
    ITracksController* controller = Controller();
    // The row knows only its index, which is turned into an id here, so the bookmark belongs to
    // the course and not to its place in the list. The changes are applied when the page is left.
    const TrackList::Entry* entry = controller != nullptr ? controller->GetTrackList().Get(index) : nullptr;
    if (entry != nullptr)
    {
        controller->SetBookmark(entry->Id, bookmarked);
    }
}

// ---- Buttons ----

void Tracks::UpdateButtons()
{
    ITracksController* controller = Controller();
    // Without a controller nothing can be loading, so the page counts as idle and the back button
    // stays usable.
    const bool idle = controller == nullptr || !controller->IsLoading();
    const std::shared_ptr<TrackData> selected = SelectedTrackData();
    // True only for a non-null course, which is why the publish and edit lines below may
    // dereference it after testing this flag.
    const bool own = IsOwnCourse(selected.get());
    const TrackRaceType raceType = Game().CurrentTrackRaceType;
    SetInteractable(RaceButton, selected != nullptr && idle);
    // Ranking does not wait for loading, unlike racing and editing. For a player's own published
    // course ranking is on while edit and publish are off.
    SetInteractable(RankingButton, selected != nullptr && selected->IsPublished && raceType != TrackRaceType::Free);
    SetInteractable(PublishButton, own && !selected->IsPublished);
    SetInteractable(EditButton, own && !selected->IsPublished && idle);
    SetInteractable(BackButton, idle);
    SetInteractable(AreaButton, idle);
    SetInteractable(CreateButton, idle);
    SetInteractable(RtDownhillButton, idle);
    SetInteractable(RtSuperGButton, idle);
    SetInteractable(RtFreeButton, idle);
    // Slalom is chosen here only inside the authoring environment, which a built game never is.
    SetInteractable(RtSlalomButton, false);
    UpdateWeatherButton();
    UpdateFilterButton();
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    // A missing player controller counts as zero points, matching the check in OnPublishClick.
    const int points = player != nullptr ? player->Creationpoints() : 0;
    SetText(PublishCounterText, std::to_string(points));
    if (PublishCounterImage != nullptr && mMenuManager != nullptr)
    {
        PublishCounterImage->SetColor(points > 0 ? mMenuManager->TextColorWarning : mMenuManager->TextColorDefault);
    }
}

void Tracks::UpdateWeatherButton()
{
    // The enum value serves as index into the sprites. With three sprites the values 0 to 2 pick a
    // picture, while any other leaves the present one. A negative value turns into a huge unsigned
    // number and fails the same check.
    const auto weather = static_cast<std::size_t>(Game().CurrentWeather);
    if (WeatherImage != nullptr && weather < WeatherSprites.size())
    {
        WeatherImage->SetSpritePath(WeatherSprites[weather]);
    }
}

void Tracks::UpdateFilterButton()
{
    const GameStateData& game = Game();
    const auto filter = static_cast<std::size_t>(game.CurrentTrackFilter);
    if (FilterImage != nullptr && filter < FilterSprites.size())
    {
        FilterImage->SetSpritePath(FilterSprites[filter]);
    }
    SetText(FilterText, CourseTexts::FilterName(game.CurrentTrackFilter));
    // Free skiing offers no filter choice, so the button is off for that race type.
    SetInteractable(FilterButton, game.CurrentTrackRaceType != TrackRaceType::Free);
}

// Runs after a switched area whether or not it worked. The name is read from the current state,
// and an area the database does not know shows as empty text.
void Tracks::AreaLoadingDone(bool, const std::string&)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(Game().CurrentAreaId) : nullptr;
    SetText(AreaText, area != nullptr ? area->Name : "");
    SelectInitialTrack();
    UpdateButtons();
}

// ---- Filter, search, race type, weather, area ----

void Tracks::OnFilterButtonClick()
{
    if (!IsOpen())
    {
        return;
    }
    OpenPopup(typeid(TrackFilterPopup),
              std::make_shared<TrackFilterPopup::Parameters>([this](TrackFilter filter) { FilterPopupCallback(filter); }));
}

void Tracks::FilterPopupCallback(TrackFilter filter)
{
    // The filter is not changed yet: it switches to Search only after a usable text was entered,
    // so closing the input leaves the present list untouched.
    if (filter == TrackFilter::Search)
    {
        StartTask(AskForSearchText());
        return;
    }
    // A search text left over from before would otherwise be sent along with the new filter.
    mSearchString = "";
    Game().CurrentTrackFilter = filter;
    OnFilterChange();
}

engine::Task<void> Tracks::AskForSearchText()
{
    auto parameters = CourseTexts::SearchEntry();
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(InputFieldPopup), parameters);
    // Only a confirmed text that keeps the search rules goes to the server; closing the popup changes nothing.
    const auto* entry = dynamic_cast<const InputFieldPopup::Result*>(result.get());
    // The cast gives null both for a popup closed without a result and for a result of another
    // type, so one check covers both.
    if (entry == nullptr)
    {
        co_return;
    }
    const std::string pattern = CourseTexts::SearchPattern(entry->Text);
    if (pattern.empty())
    {
        Log::Warning("Tracks: search text refused");
        co_return;
    }
    // Text and filter are set together, just before the request that uses both. Every earlier exit
    // leaves them as they were.
    mSearchString = pattern;
    Game().CurrentTrackFilter = TrackFilter::Search;
    OnFilterChange();
}

// Starts over with a new list. The highlight is removed while the rows still exist, then index and
// id are reset so that UpdateListItems makes a fresh choice when the answer comes.
void Tracks::OnFilterChange()
{
    PlayClick();
    DeselectCurrentTrack();
    Log::Info("deselecting track");
    mSelectedTrackIndex = -1;
    mSelectedTrackId = "";
    DestroyRows();
    UpdateButtons();
    RequestList(mSearchString);
}

void Tracks::OnRaceTypeClick(TrackRaceType option)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    GameStateData& game = Game();
    // Choosing the current race type again plays the click but requests nothing.
    if (option == game.CurrentTrackRaceType)
    {
        return;
    }
    // The request below carries no search text, so the Search filter has to give way to the rating
    // list first.
    if (game.CurrentTrackFilter == TrackFilter::Search)
    {
        game.CurrentTrackFilter = TrackFilter::Rating;
    }
    game.CurrentTrackRaceType = option;
    // Drops the selection at once, since it belongs to the old race type. The rows remain until
    // the answer resizes and refills them.
    OnTrackSelect(-1);
    UpdateButtons();
    RequestList("");
}

void Tracks::OnWeatherClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(ShowWeatherChoice());
}

engine::Task<void> Tracks::ShowWeatherChoice()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(WeatherSelectionPopup));
    // Closing the popup without a choice keeps the present weather. The stored value is what a
    // race or scoreboard opened from here will use.
    if (const auto* weather = dynamic_cast<const WeatherSelectionPopup::Result*>(result.get()))
    {
        Game().CurrentWeather = weather->Weather;
        UpdateWeatherButton();
    }
}

void Tracks::OnAreaClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(ShowAreaChoice());
}

// The popup can end in two ways: the player only wants to look at an area, or chooses it for
// browsing. Only the second changes the configured area and requests a list.
engine::Task<void> Tracks::ShowAreaChoice()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(AreaSelectionPopup));
    const auto* choice = dynamic_cast<const AreaSelectionPopup::Result*>(result.get());
    ITracksController* controller = Controller();
    if (choice == nullptr || controller == nullptr)
    {
        co_return;
    }
    GameStateData& game = Game();
    // Both outcomes give up the search, because the request below is sent without a text.
    if (game.CurrentTrackFilter == TrackFilter::Search)
    {
        game.CurrentTrackFilter = TrackFilter::Rating;
    }
    if (choice->Preview)
    {
        // The page waits for the switch to finish: PreviewSwitchAreaDone then starts the departure
        // to the preview.
        controller->SwitchArea(choice->AreaId, nullptr,
                               WhileAlive(this, &Tracks::PreviewSwitchAreaDone));
        co_return;
    }
    OnTrackSelect(-1);
    AreaDB* areas = StateService::Get().GetAreaDB();
    // An id the database does not know becomes area 0, the same fallback as in Prepare.
    const int area = areas != nullptr && areas->GetById(choice->AreaId) != nullptr ? choice->AreaId : 0;
    StateService::Get().ConfigState.SelectedArea = area;
    controller->SwitchArea(area, nullptr,
                           WhileAlive(this, &Tracks::AreaLoadingDone));
    // Names the chosen area itself instead of calling RequestList, which would read CurrentAreaId
    // while the switch may still be under way.
    controller->UpdateTrackList(area, game.CurrentTrackFilter, game.CurrentTrackRaceType, "",
                                WhileAlive(this, &Tracks::ListUpdateCallback));
    UpdateButtons();
}

// ---- Actions ----

engine::Task<void> Tracks::HandOver(std::string logLine, std::function<void()> enter)
{
    // Common way out for race, replay and area preview. It shows the loading screen, waits for the
    // controller, clears the preview and calls `enter` last, so the next page does not start while
    // this one is still tidying up.
    mHandingOver = true;
    if (ResourceService* resources = ResourceService::Instance())
    {
        resources->SetScreenMode(ResourceService::EScreenMode::Loading);
    }
    if (ITracksController* controller = Controller())
    {
        auto bookmarksDone = std::make_shared<bool>(false);
        auto idle = std::make_shared<bool>(false);
        // Both run on after the page is left; either one ending is enough to go on.
        GetMenuManager()->StartTask(RunAndFlag(controller->ApplyBookmarkChanges(), bookmarksDone));
        GetMenuManager()->StartTask(RunAndFlag(controller->WaitWhileBusy(), idle));
        // Looks at the flags once per frame, so the menu keeps running during the wait.
        while (!*bookmarksDone && !*idle)
        {
            co_await engine::NextFrame();
        }
        DeselectCurrentTrack();
        controller->ClearTrackPreview();
    }
    if (!logLine.empty())
    {
        Log::Info(logLine);
    }
    // Reset before `enter`, which leaves the page; otherwise the buttons guarded by the flag would
    // stay dead on return.
    mHandingOver = false;
    enter();
}

// Tells whether this game can load the course and, if not, shows the message and waits until it is
// closed before returning false. The course must not be null.
engine::Task<bool> Tracks::CheckVersion(std::shared_ptr<TrackData> track, bool checkFormat)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(track->AreaId) : nullptr;
    // An area at version 3 is too old for a course made with version 5, while equal versions fit.
    // An area that is not in the database does not count as too old.
    const bool areaTooOld = area != nullptr && area->Version < track->Version;
    // A race also checks the course format, a replay only the area version.
    if (!areaTooOld && (!checkFormat || track->IsSupportedVersion()))
    {
        co_return true;
    }
    co_await DisplayPopupModal(typeid(ErrorMessagePopup),
                               std::make_shared<ErrorMessagePopup::Parameters>(
                                   TranslationDB::Get(std::string(NEEDS_NEWER_GAME)), false));
    co_return false;
}

void Tracks::OnStartRace()
{
    if (!IsOpen() || mHandingOver)
    {
        return;
    }
    PlayClick();
    if (SelectedTrackData() == nullptr)
    {
        return;
    }
    StartTask(StartRace());
}

engine::Task<void> Tracks::StartRace()
{
    // Holds the course itself, so a changed selection during the waits below cannot change which
    // course is raced.
    std::shared_ptr<TrackData> track = SelectedTrackData();
    if (!co_await CheckVersion(track, true))
    {
        co_return;
    }
    // Named before the co_await: g++ 12 destroys a capturing lambda written inside a co_await expression twice.
    std::function<void()> enter = [this, track]
                      {
                          RaceMenuStartParameters parameters;
                          // Area and weather are read when the lambda runs, after the wait in
                          // HandOver, while the course was fixed at the start.
                          parameters.AreaId = Game().CurrentAreaId;
                          parameters.TrackData = track;
                          parameters.Weather = Game().CurrentWeather;
                          parameters.ChallengeFlags = ChallengeFlags::None;
                          parameters.Season = StateService::Get().AppConfig.GetInt("CurrentSeason");
                          parameters.Run = 0;
                          if (IMenuHost* host = IMenuHost::Instance())
                          {
                              host->TransitionTo(parameters);
                          }
                          // Only the index is dropped. The id stays, so the same course can be
                          // selected again when the player returns.
                          mSelectedTrackIndex = -1;
                          UpdateButtons();
                      };
    co_await HandOver("going from tracks to race", std::move(enter));
}

void Tracks::OnEditOrRankingClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    std::shared_ptr<TrackData> selected = SelectedTrackData();
    // A published course leads to its scoreboard, whoever made it. An unpublished one opens in the
    // editor if it is the player's own; otherwise the click has no further effect.
    if (selected != nullptr && selected->IsPublished)
    {
        const TrackList::Entry* entry = Game().TrackList.Get(mSelectedTrackIndex);
        ScoreboardParameters parameters;
        // The list entry at the selected index comes first; the course found by id steps in if
        // that entry is gone.
        parameters.TrackId = entry != nullptr ? entry->Id : selected->Id;
        parameters.TrackName = entry != nullptr && entry->TrackData != nullptr ? entry->TrackData->TrackName
                                                                                 : selected->TrackName;
        parameters.PlayerCentric = false;
        parameters.Weather = Game().CurrentWeather;
        parameters.ButtonStyle = EScoreboardButtonStyle::MovieClapper;
        parameters.AllowSeasonSwitch = true;
        // Lets the scoreboard start a replay through this page, which still has the course
        // selected.
        parameters.StartReplay = WhileAlive(this, &Tracks::ScoreboardReplayCallback);
        if (IMenuHost* host = IMenuHost::Instance())
        {
            host->OpenPopup(parameters);
        }
        return;
    }
    if (selected != nullptr && IsOwnCourse(selected.get()))
    {
        if (ITracksController* controller = Controller())
        {
            controller->ClearTrackPreview();
        }
        OpenEditor(selected);
    }
}

void Tracks::OpenEditor(std::shared_ptr<TrackData> track)
{
    // A null course asks the editor to begin a new one, as OnCreateNewTrackClick does.
    TransitionTo<CreateTrack>(std::make_shared<CreateTrack::Parameters>(Game().CurrentAreaId, std::move(track)));
}

void Tracks::ScoreboardReplayCallback(const std::string& playerId, const std::string& challengeId,
                                      const std::string&, WeatherType weather, int season)
{
    // StartReplay dereferences the selected course, so a request without one must end here.
    if (mHandingOver || SelectedTrackData() == nullptr)
    {
        return;
    }
    StartTask(StartReplay(playerId, challengeId, weather, season));
}

// Takes its strings by value, because the references the callback received may be gone once this
// coroutine has waited.
engine::Task<void> Tracks::StartReplay(std::string playerId, std::string challengeId, WeatherType weather, int season)
{
    std::shared_ptr<TrackData> track = SelectedTrackData();
    if (!co_await CheckVersion(track, false))
    {
        co_return;
    }
    // Does not capture the page: everything the replay needs is copied in, and the area is read
    // from the shared state when it runs.
    std::function<void()> enter = [track, playerId, challengeId, weather, season]
                      {
                          RaceMenuStartParameters parameters;
                          parameters.AreaId = Game().CurrentAreaId;
                          parameters.TrackData = track;
                          parameters.ChallengeId = challengeId;
                          parameters.ReplayPlayerId = playerId;
                          parameters.Weather = weather;
                          parameters.ChallengeFlags = ChallengeFlags::None;
                          parameters.Season = season;
                          parameters.Run = 0;
                          if (IMenuHost* host = IMenuHost::Instance())
                          {
                              host->TransitionTo(parameters);
                          }
                      };
    co_await HandOver("", std::move(enter));
}

void Tracks::OnPreviewClick()
{
    if (!IsOpen() || mHandingOver)
    {
        return;
    }
    PlayClick();
    // The lambda can be written in place here, since the call is not part of a co_await
    // expression.
    StartTask(HandOver("going from tracks to preview", [this] { EnterAreaPreview(); }));
}

// Continues ShowAreaChoice once the area has been switched. The outcome is not looked at; the
// preview opens for whichever area is current.
void Tracks::PreviewSwitchAreaDone(bool, const std::string&)
{
    if (mHandingOver)
    {
        return;
    }
    StartTask(HandOver("going from tracks to preview", [this] { EnterAreaPreview(); }));
}

void Tracks::EnterAreaPreview()
{
    // The preview is always shown in sunshine, whatever weather is chosen for racing.
    TransitionTo<AreaPreview>(std::make_shared<AreaPreview::Parameters>(Game().CurrentAreaId, WeatherType::Sun));
    mSelectedTrackIndex = -1;
    UpdateButtons();
}

void Tracks::OnCreateNewTrackClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    const PlayerData& player = StateService::Get().PlayerState;
    // Confirmation is checked before the account type, so an unconfirmed guest is asked to confirm
    // the e-mail address first.
    if (!player.IsConfirmed)
    {
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(TranslationDB::Get(std::string(CONFIRM_EMAIL)),
                                                            TranslationDB::Get(std::string("Ok")), nullptr));
        return;
    }
    if (player.IsGuest())
    {
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(TranslationDB::Get(std::string(NEEDS_ACCOUNT)),
                                                            TranslationDB::Get(std::string("Ok")), nullptr));
        return;
    }
    if (ITracksController* controller = Controller())
    {
        controller->ClearTrackPreview();
    }
    OpenEditor(nullptr);
}

void Tracks::OnPublishClick()
{
    if (!IsOpen())
    {
        return;
    }
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    std::shared_ptr<TrackData> selected = SelectedTrackData();
    // Checks again what UpdateButtons uses to enable the button, because the selection can have
    // changed since.
    if (selected == nullptr || !IsOwnCourse(selected.get()) || selected->IsPublished)
    {
        return;
    }
    // Points and trial run are checked before the question is asked, so the player is not asked to
    // confirm something that would then be refused. Nothing is spent until the dialog is answered.
    if (player == nullptr || player->Creationpoints() <= 0)
    {
        QueueMessage(TranslationDB::Get(std::string(NO_CREATION_POINTS)));
        return;
    }
    // A course needs a finished trial run before it can be published; development builds may skip
    // it.
    if (!HasFlag(selected->Flags, TrackFlags::HadTrialRun) && !engine::Platform::Get().IsDevelopmentBuild())
    {
        QueueMessage(TranslationDB::Get(std::string(NEEDS_TRIAL_RUN)));
        return;
    }
    OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>(
                                       TranslationDB::Get(std::string(PUBLISH_QUESTION)),
                                       TranslationDB::Get(std::string("Yes")), TranslationDB::Get(std::string("No")),
                                       [this](int option) { PublishDecision(option); }));
}

void Tracks::PublishDecision(int option)
{
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    // Option 0 is the first button, "Yes"; any other answer ends the matter. From here the steps
    // follow one another through callbacks: spend a point, publish, refresh the list.
    if (option != 0 || player == nullptr)
    {
        return;
    }
    player->UseCreationpoint(
        WhileAlive(this, &Tracks::UseCreationpointCallback));
}

// Second step of publishing, reached once the server has answered about the point. The course is
// published only if spending it succeeded.
void Tracks::UseCreationpointCallback(bool success, const std::string& message)
{
    std::shared_ptr<TrackData> selected = SelectedTrackData();
    ITracksController* controller = Controller();
    if (!success)
    {
        QueueMessage(message);
        return;
    }
    if (selected == nullptr || controller == nullptr)
    {
        Log::Error("Tracks: the course to publish is no longer selected");
        return;
    }
    controller->PublishTrack(selected->Id,
                             WhileAlive(this, &Tracks::PublishCallback));
}

void Tracks::PublishCallback(bool success, const std::string& message)
{
    if (!success)
    {
        QueueMessage(message);
    }
    // Runs after a failure too: a point was already used by then, so the counter has to be redrawn
    // in either case.
    UpdateButtons();
    RequestList(mSearchString);
}

void Tracks::OnDeleteClick()
{
    if (!IsOpen() || SelectedTrackData() == nullptr)
    {
        return;
    }
    OpenPopup(typeid(DialogPopup),
              std::make_shared<DialogPopup::Parameters>("Really delete?", "Yes", "No",
                                                        [this](int option) { DeleteCallback(option); }));
}

void Tracks::DeleteCallback(int option)
{
    // The selection is read again, because it can have changed or gone while the dialog was open.
    std::shared_ptr<TrackData> selected = SelectedTrackData();
    ITracksController* controller = Controller();
    if (option != 0 || selected == nullptr || controller == nullptr)
    {
        return;
    }
    controller->DeleteTrack(selected->Id,
                            WhileAlive(this, &Tracks::DeletedCallback));
}

void Tracks::DeletedCallback(bool success, const std::string& message)
{
    if (!success)
    {
        QueueMessage(message);
    }
    // The list is requested again whether or not the deletion worked, so it shows what really
    // exists.
    RequestList("");
}

// Points the widget fields of a cloned page at the clone's own widgets. A new widget field needs
// its line here, or the clone would keep working on the widget of the page it was copied from.
void Tracks::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TrackListContent);
    context.Remap(TrackListEntryTemplate);
    context.Remap(TrackListScroll);
    context.Remap(Preview);
    context.Remap(PreviewImage);
    context.Remap(RaceButton);
    context.Remap(RankingButton);
    context.Remap(EditButton);
    context.Remap(PublishButton);
    context.Remap(BackButton);
    context.Remap(AreaButton);
    context.Remap(CreateButton);
    context.Remap(FilterButton);
    context.Remap(WeatherButton);
    context.Remap(PreviewButton);
    context.Remap(DeleteButton);
    context.Remap(DeleteButtonObj);
    context.Remap(RtDownhillButton);
    context.Remap(RtSuperGButton);
    context.Remap(RtSlalomButton);
    context.Remap(RtFreeButton);
    context.Remap(FilterText);
    context.Remap(AreaText);
    context.Remap(PreviewName);
    context.Remap(PreviewLength);
    context.Remap(PreviewDrop);
    context.Remap(LoadingText);
    context.Remap(WeatherImage);
    context.Remap(FilterImage);
    context.Remap(BackgroundImage);
    context.Remap(PublishCounter);
    context.Remap(PublishCounterText);
    context.Remap(PublishCounterImage);
}

} // namespace korveld::menu
