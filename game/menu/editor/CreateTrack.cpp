/*
 * Runs the course editor page: it turns buttons, sliders, touches and mouse input into calls on
 * the track editor controller and shows the answers in panels, symbols and help pages. Open loads
 * the area, then either loads a stored course or asks for the discipline of a new one; both ways
 * report to OnTrackCreated. Editing works on mSelectedControlPoint, which is chosen by a click and
 * is -1 without a selection. Steps that wait for a popup or the controller run as tasks. Saving,
 * deleting and discarding meet in LeaveEditor, which unloads the course before the area.
 */
#include "game/menu/editor/CreateTrack.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/AnalyticsService.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ITracksController.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/course/StartPosition.h"
#include "game/core/AreaDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/editor/EditorText.h"
#include "game/model/TrackData.h"

#include <algorithm>
#include <cmath>

namespace korveld::menu
{

using engine::Input;
using engine::Vector2;
using engine::Vector3;
using EGateType = TrackDefinition::EGateType;
using EFlag = EditorPanelElement::EFlagButtonState;
using ESplit = EditorPanelElement::ESplittimeButtonState;
using EPanel = EditorPanelElement::EActivePanel;

namespace
{
// A button that is not set is skipped here, so Setup can bind its buttons without a check for each
// one.
void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}

void Show(engine::GameObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

Vector3 Screen(Vector2 p)
{
    return Vector3(p.x, p.y, 0.0f);
}

// Unscaled, so that tap times are measured in real time even when the game's time scale is changed
// or zero.
float Now()
{
    return engine::Time::Current().UnscaledTime();
}

/// The disciplines offered for a new course, in the order of the choice.
constexpr TrackRaceType NEW_COURSE_TYPES[] = {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Page steps

void CreateTrack::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    // The controller may be registered later than this; Open asks again if the pointer is still
    // null.
    mTrackEditorController = ControllerManager::GetController<ITrackEditorController>();
    if (InfoElement != nullptr)
    {
        InfoElement->Setup(menuManager);
    }
    Bind(ButtonBack, [this] { OnBackClick(); });
    Bind(ButtonValidity, [this] { OnValiditySymbolClick(); });
    Bind(ButtonView, [this] { OnViewClick(); });
    // A negative change zooms in, because the zoom value runs opposite to the slider: see
    // ChangeZoom.
    Bind(ButtonZoomIn, [this] { ChangeZoom(-0.1f); });
    Bind(ButtonZoomOut, [this] { ChangeZoom(0.1f); });
    if (EditorPanel != nullptr)
    {
        Bind(EditorPanel->ButtonFlags, [this] { OnFlagsClick(); });
        Bind(EditorPanel->ButtonSplittime, [this] { OnSplittimeClick(); });
        Bind(EditorPanel->ButtonWidth, [this] { OnWidthClick(); });
        Bind(EditorPanel->ButtonIce, [this] { OnIceClick(); });
        Bind(EditorPanel->ButtonStamps, [this] { OnStampClick(); });
        Bind(EditorPanel->ButtonRemove, [this] { OnRemoveClick(); });
        if (EditorPanel->SliderWidth != nullptr)
        {
            // The raw slider value is ignored: OnWidthChange reads the panel's WidthMeters
            // instead. The ice slider works the same way through Ice.
            EditorPanel->SliderWidth->OnValueChanged().AddListener([this](float) { OnWidthChange(); });
        }
        if (EditorPanel->SliderIce != nullptr)
        {
            EditorPanel->SliderIce->OnValueChanged().AddListener([this](float) { OnIceChange(); });
        }
    }
    if (FinishPanel != nullptr)
    {
        Bind(FinishPanel->ButtonSave, [this] { OnSaveClick(); });
        Bind(FinishPanel->ButtonDelete, [this] { OnDeleteClick(); });
        Bind(FinishPanel->ButtonDiscard, [this] { OnDiscardClick(); });
        Bind(FinishPanel->ButtonCancel, [this] { OnCancelClick(); });
    }
    // Bound whatever the build; Open decides whether the button can be seen.
    Bind(ButtonImport, [this] { OnImportClick(); });
}

void CreateTrack::OnImportClick()
{
    Run(ImportFlow());
}

// Waits for a pasted course text, wraps it in a new record for the current area and player, and
// loads that as if it were a stored course. Closing the popup without a result, or with an empty
// text, leaves the editor as it was.
engine::Task<void> CreateTrack::ImportFlow()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DevTextInputPopup), nullptr);
    // `pasted` points into the object that `result` owns, so `result` has to stay in scope until
    // the text has been copied.
    const auto* pasted = dynamic_cast<const DevTextInputPopup::Result*>(result.get());
    if (pasted == nullptr || pasted->Data.empty())
    {
        co_return;
    }
    StateService& state = StateService::Get();
    auto record = std::make_shared<TrackData>();
    record->AreaId = state.GameStateData->CurrentAreaId;
    record->CreatorUserId = state.PlayerState.PlayerId.value_or("");
    record->CreatorUserName = state.PlayerState.Name.value_or("");
    record->Data = pasted->Data;
    record->Flags = TrackFlags::None;
    record->Description.clear();
    // The discipline comes from the controller's present state, not from the pasted text.
    record->RaceType = mTrackEditorController->GetRaceType();
    record->Rating = -1.0f;
    record->TrackName = "imported";
    const AreaDB* areas = state.GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(record->AreaId) : nullptr;
    // Without an area database, or when the area is not in it, the version falls back to 0.
    record->Version = area != nullptr ? area->Version : 0;
    // A text that is no course opens as an empty course with the controller's error line.
    ITrackEditorController::ResultCallback created = [this](bool ok, const std::string& message)
    { OnTrackCreated(ok, message); };
    co_await mTrackEditorController->LoadTrack(record, created);
}

// Resets panels, symbols, selection and gesture flags before loading, so nothing of an earlier
// visit stays on screen. Failures come back in the LoadingResult with the hint text appended. Once
// the loading popup is open, each exit has to see it closed: the failures and the new-course
// branch do it directly, a stored course through OnTrackCreated.
engine::Task<ResourceService::LoadingResult> CreateTrack::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult r = co_await MenuPage::Open(back, parameters);
    if (EditorPanel != nullptr)
    {
        EditorPanel->SetClosed();
        EditorPanel->SetActivePanel(EPanel::None);
    }
    if (FinishPanel != nullptr)
    {
        FinishPanel->SetClosed();
    }
    ShowHelp(EHelpPage::None);
    Show(SymbolTrackValid, false);
    Show(SymbolTrackBuilding, false);
    Show(SymbolTrackInvalid, false);
    if (ButtonImport != nullptr)
    {
        // The developer import reads pasted course texts: development builds with the back office switched on only.
        ButtonImport->GetGameObject()->SetActive(menu::BackOfficeEnabled());
    }
    auto* given = dynamic_cast<Parameters*>(parameters.get());
    mSelectedControlPoint = -1;
    mTrackData = given != nullptr ? given->TrackData : nullptr;
    // Value 0 puts the slider at 1, which is shown as 100%.
    SetZoom(0.0f);
    mIsMouseDragging = mIsMouseZooming = mIsTouchDragging = mIsTouchZooming = false;
    mIsDraggingControlPoint = false;
    AnalyticsService::Get().Editor_Open();
    if (mTrackEditorController == nullptr)
    {
        // Registered after the menu started (a host that brings its controllers later).
        mTrackEditorController = ControllerManager::TryGetController<ITrackEditorController>();
    }
    // This exit comes before the loading popup is opened, so there is none to close.
    if (mTrackEditorController == nullptr || given == nullptr)
    {
        r.Combine(ResourceService::LoadingResult(mTrackEditorController == nullptr ? "no track editor controller"
                                                                                    : "no editor parameters"));
        r.ErrorMessage += AREA_LOAD_HINT;
        co_return r;
    }
    OpenPopup(typeid(LoadingPopup), std::make_shared<LoadingPopup::Parameters>(""));
    if (mTrackData != nullptr && mTrackData->Data.empty())
    {
        // A course-list record carries no course text until the course is opened: it is fetched first, so a
        // course is never opened (and then saved) empty.
        const std::string id = mTrackData->Id;
        ITracksController* courses = ControllerManager::TryGetController<ITracksController>();
        // Not a conditional expression around the co_await: g++ 12 destroys the awaited result there twice, which
        // drops a reference to a course the list still holds.
        std::shared_ptr<TrackData> full;
        if (courses != nullptr)
        {
            full = co_await courses->GetTrackData(id);
        }
        if (full == nullptr || full->Data.empty())
        {
            CloseSplash();
            engine::Log::Warning("the course editor could not get course " + id);
            r.Combine(ResourceService::LoadingResult("could not get course " + id));
            r.ErrorMessage += AREA_LOAD_HINT;
            co_return r;
        }
        mTrackData = std::move(full);
    }
    // Callbacks are named locals: g++ 12 destroys a function object made inside a co_await expression twice.
    ITrackEditorController::ProgressCallback noProgress;
    // The area comes first: if it fails, neither LoadTrack nor the choice of a discipline is
    // reached.
    const ResourceService::LoadingResult loaded = co_await mTrackEditorController->LoadArea(given->AreaId, noProgress);
    r.Combine(loaded);
    if (!r.Success())
    {
        CloseSplash();
        r.ErrorMessage += AREA_LOAD_HINT;
        co_return r;
    }
    // No record means a new course. Open returns while the choice is still on screen, and the work
    // goes on in OnRaceTypeSelected once the player has answered.
    if (mTrackData == nullptr)
    {
        CloseSplash();
        std::vector<std::string> names;
        for (TrackRaceType type : NEW_COURSE_TYPES)
        {
            names.push_back(TranslationDB::Get(std::string(ToString(type))));
        }
        Popup* chooser = GetPopup(typeid(ConfigOptionPopup));
        if (chooser != nullptr)
        {
            // A new course cannot start without a discipline, so cancelling is switched off for
            // this one choice. The callback switches it on again before it looks at the index, so
            // the setting does not outlast the choice.
            chooser->AllowCancel = false;
        }
        OpenPopup(typeid(ConfigOptionPopup), std::make_shared<ConfigOptionPopup::Parameters>(
                                                 std::move(names),
                                                 [this, chooser](int idx)
                                                 {
                                                     if (chooser != nullptr)
                                                     {
                                                         chooser->AllowCancel = true;
                                                     }
                                                     // Indexes 0 to 2 match NEW_COURSE_TYPES, so 1 gives
                                                     // SuperG. The 3 has to follow the length of the
                                                     // array when a discipline is added.
                                                     if (idx >= 0 && idx < 3)
                                                     {
                                                         OnRaceTypeSelected(NEW_COURSE_TYPES[idx]);
                                                     }
                                                 }));
        co_return r;
    }
    ITrackEditorController::ResultCallback created = [this](bool ok, const std::string& message)
    { OnTrackCreated(ok, message); };
    co_await mTrackEditorController->LoadTrack(mTrackData, created);
    ShowHelp(EHelpPage::Edit);
    co_return r;
}

void CreateTrack::CloseSplash()
{
    ClosePopup(typeid(LoadingPopup));
}

void CreateTrack::Update()
{
    MenuPage::Update();
    if (!IsOpen())
    {
        return;
    }
    // Touch is handled in addition to the mouse, not instead of it; the two keep separate dragging
    // and zooming flags but share the last drag position and the tap start.
    if (Input::TouchSupported() && Input::MultiTouchEnabled())
    {
        HandleTouchInput();
    }
    HandleMouseInput();
}

// ---------------------------------------------------------------------------------------------------------------
// Course modes, zoom, validity

void CreateTrack::OnRaceTypeSelected(TrackRaceType raceType)
{
    Run(mTrackEditorController->NewTrack(raceType, [this](bool ok, const std::string& message)
                                         { OnTrackCreated(ok, message); }));
    // Shown without waiting for NewTrack, since Run only starts the task.
    ShowHelp(EHelpPage::SelectStarthut);
}

// Callback for new, stored and imported courses. Success and message are not looked at: the
// loading popup is closed and the zoom and symbols are set from the controller's state in either
// case.
void CreateTrack::OnTrackCreated(bool /*success*/, const std::string& /*message*/)
{
    CloseSplash();
    if (mTrackEditorController->IsInStarthutSelectionMode())
    {
        // While a start hut is being chosen the zoom value is 1, the far end of the range, with
        // the slider at 0.
        SetZoom(1.0f);
    }
    else if (SliderZoom != nullptr)
    {
        // ZoomToWholeTrack answers a zoom value that just has to be shown: 0.3 puts the slider at
        // 0.7. SetZoom would also send the value to ZoomCamera.
        SliderZoom->SetValueWithoutNotify(1.0f - mTrackEditorController->ZoomToWholeTrack());
        ShowZoomText();
    }
    UpdateValidity();
}

void CreateTrack::ShowZoomText()
{
    if (SliderZoom != nullptr && TextZoom != nullptr)
    {
        // The cast cuts off the fraction, so a slider at 0.755 reads 75%.
        TextZoom->SetText(FillFormat("Zoom: {0}%", std::to_string(static_cast<int>(SliderZoom->GetValue() * 100.0f))));
    }
}

// The zoom value and the slider run in opposite directions over 0 to 1: value 0 is slider 1, value
// 1 is slider 0. The range is not checked here; ChangeZoom clamps, and the other callers pass
// constants inside it.
void CreateTrack::SetZoom(float value)
{
    if (SliderZoom != nullptr)
    {
        SliderZoom->SetValueWithoutNotify(1.0f - value);
        ShowZoomText();
    }
    if (mTrackEditorController != nullptr)
    {
        mTrackEditorController->ZoomCamera(value);
    }
}

void CreateTrack::ChangeZoom(float change)
{
    // The slider itself holds the current zoom. At 0.5, a change of -0.1 gives the value 1 - 0.5 -
    // 0.1 = 0.4 and so moves the slider to 0.6. Without a slider the current zoom counts as value
    // 0.
    const float current = SliderZoom != nullptr ? SliderZoom->GetValue() : 1.0f;
    SetZoom(std::clamp(1.0f - current + change, 0.0f, 1.0f));
}

void CreateTrack::UpdateValidity()
{
    // At most one of the three symbols is shown; leaving the area and crossing itself share the
    // invalid one.
    const ETrackValidityResult r = mTrackEditorController->IsTrackValid();
    Show(SymbolTrackValid, r == ETrackValidityResult::Valid);
    Show(SymbolTrackBuilding, r == ETrackValidityResult::NotConnected);
    Show(SymbolTrackInvalid, r == ETrackValidityResult::OutsideArea || r == ETrackValidityResult::SelfIntersecting);
    // Whether a gate may be switched off is asked afresh with every validity update, so the flag
    // button follows changes to the course. The index is checked first because it can be -1 or a
    // negative result code stored by HandleClick.
    if (mTrackEditorController->IsValidControlPoint(mSelectedControlPoint))
    {
        EGateType gate = EGateType::Hidden;
        bool checkpoint = false;
        float width = 0.0f;
        float ice = 0.0f;
        mTrackEditorController->GetCpParams(mSelectedControlPoint, gate, checkpoint, width, ice);
        ShowGateFlagEnabled(gate, mTrackEditorController->CanDeactivateGate(mSelectedControlPoint));
    }
}

void CreateTrack::OnValiditySymbolClick()
{
    if (!IsOpen())
    {
        return;
    }
    // Asked afresh, and the result is passed on so that the controller knows which kind of issue
    // to focus; a valid course has none.
    const ETrackValidityResult r = mTrackEditorController->IsTrackValid();
    if (r != ETrackValidityResult::Valid)
    {
        (void)mTrackEditorController->FocusValidityIssue(r);
    }
}

void CreateTrack::OnViewClick()
{
    mTrackEditorController->SetCameraViewMode(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Back, save, delete, discard

void CreateTrack::OnBackClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    // The course's state picks the way out: unfinished or invalid courses can only be left or kept
    // open, a valid new course gets a save question, and a valid stored course gets the finish
    // panel with save, delete, discard and cancel.
    const ETrackValidityResult r = mTrackEditorController->IsTrackValid();
    auto leave = [this](int option) { OnUnfinishedLeaveDecision(option); };
    if (r == ETrackValidityResult::NotConnected)
    {
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      TranslationDB::Get(std::string(
                          "Your track is not finished. Do you want to leave the editor without saving?")),
                      TranslationDB::Get(std::string("Leave")), TranslationDB::Get(std::string("Stay")), leave));
        return;
    }
    // NotConnected has been dealt with above, so this covers the remaining faults, such as a
    // course outside the area.
    if (r != ETrackValidityResult::Valid)
    {
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      TranslationDB::Get(std::string("Your track is not valid. You can only save valid tracks. Do you "
                                                     "want to leave and discard your track?")),
                      TranslationDB::Get(std::string("Leave")), TranslationDB::Get(std::string("Stay")), leave));
        return;
    }
    const int checkpoints = mTrackEditorController->CheckpointCount();
    engine::Log::Info("track has " + std::to_string(checkpoints) + " checkpoints");
    if (mTrackEditorController->IsNewTrack())
    {
        std::string text =
            TranslationDB::Get(std::string("Do you want to save this track? You can still modify it while it is not published."));
        // A missing checkpoint does not prevent saving; the note is put in front of the question.
        if (checkpoints == 0)
        {
            text = TranslationDB::Get(std::string("Your track is valid, but does not have a checkpoint.")) + "\n" + text;
        }
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      text, TranslationDB::Get(std::string("Save")), TranslationDB::Get(std::string("Discard")),
                      TranslationDB::Get(std::string("Cancel")), [this](int option) { OnSaveDecision(option); }));
        return;
    }
    const bool ok = checkpoints > 0;
    const std::string status = TranslationDB::Get(std::string(ok ? "Your track is ok" : "Track has no checkpoints"));
    // The control-point panel makes room for the finish panel; the selection itself is kept.
    if (EditorPanel != nullptr)
    {
        EditorPanel->Close();
    }
    if (FinishPanel != nullptr)
    {
        FinishPanel->Set(status, ok, mTrackEditorController->IsTrackValid() == ETrackValidityResult::Valid);
        FinishPanel->Open();
    }
}

void CreateTrack::OnUnfinishedLeaveDecision(int option)
{
    // Options count the buttons in the order given to the dialog: 0 is Leave. Stay changes
    // nothing.
    if (option == 0)
    {
        Run(LeaveEditor(false));
    }
}

void CreateTrack::OnSaveDecision(int option)
{
    // 0 is Save and 1 is Discard; Cancel, as 2, falls through and the player stays in the editor.
    if (option == 0)
    {
        OnSaveClick();
    }
    else if (option == 1)
    {
        mSelectedControlPoint = -1;
        Run(LeaveEditor(false));
    }
}

void CreateTrack::OnSaveClick()
{
    // Has no check for an open finish panel, unlike delete, discard and cancel, because
    // OnSaveDecision also calls it for a new course, where that panel is not used.
    Run(SaveFlow());
}

engine::Task<void> CreateTrack::SaveFlow()
{
    PlayClick();
    const auto& edited = StateService::Get().GameStateData->RaceState.TrackData;
    // Offers the present name of the course being edited, or "new" when the race state holds no
    // course. It is a copy, so it does not depend on that state while the popup is open.
    const std::string current = edited != nullptr ? edited->TrackName : std::string("new");
    auto parameters = std::make_shared<InputFieldPopup::Parameters>(
        TranslationDB::Get(std::string("Set track name")), current, TranslationDB::Get(std::string("Track Name...")),
        TranslationDB::Get(std::string("Done")), 5, 20, StringValidation::EValidationType::LetterDigitSpaceDash,
        nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(InputFieldPopup), parameters);
    // Null when the popup closed without a name; then nothing is saved and the finish panel stays
    // as it is. Otherwise `entry` points into `result`, which keeps the text alive through the
    // save.
    const auto* entry = dynamic_cast<const InputFieldPopup::Result*>(result.get());
    if (entry == nullptr)
    {
        co_return;
    }
    if (FinishPanel != nullptr)
    {
        FinishPanel->Close();
    }
    const BackendReply reply = co_await mTrackEditorController->SaveTrack(entry->Text);
    if (!reply.Success())
    {
        // The course and its edits stay in the editor: the player can try again or leave without saving.
        Queue(reply.Message());
        co_return;
    }
    // Changed after the save has succeeded, so a refused save leaves the player's chosen filter
    // alone.
    StateService::Get().GameStateData->CurrentTrackFilter = TrackFilter::Own;
    mSelectedControlPoint = -1;
    co_await LeaveEditor(true);
}

void CreateTrack::OnDeleteClick()
{
    // A press that arrives while the panel is closed must not start the deletion.
    if (FinishPanel == nullptr || !FinishPanel->IsOpen())
    {
        return;
    }
    Run(DeleteFlow());
}

engine::Task<void> CreateTrack::DeleteFlow()
{
    PlayConfirm();
    auto parameters = std::make_shared<DialogPopup::Parameters>(
        TranslationDB::Get(std::string("Sure you want to delete the track?")), TranslationDB::Get(std::string("Yes")),
        TranslationDB::Get(std::string("No")), nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DialogPopup), parameters);
    const auto* choice = dynamic_cast<const DialogPopup::Result*>(result.get());
    // Just the first option, Yes, goes on; No and a popup closed without a result both end here.
    if (choice == nullptr || choice->SelectedOption != 0)
    {
        co_return;
    }
    const BackendReply reply = co_await mTrackEditorController->DeleteTrack();
    if (!reply.Success())
    {
        // The message is queued before leaving, and the editor is left whether or not the deletion
        // succeeded.
        Queue(TranslationDB::Get(std::string("Error while deleting track: ")) + reply.Message());
    }
    mSelectedControlPoint = -1;
    co_await LeaveEditor(false);
}

void CreateTrack::OnDiscardClick()
{
    if (FinishPanel == nullptr || !FinishPanel->IsOpen())
    {
        return;
    }
    PlayClick();
    // No value means that this way out is not reported to analytics, whereas false reports leaving
    // without a save.
    Run(LeaveEditor(std::nullopt));
}

void CreateTrack::OnCancelClick()
{
    if (FinishPanel == nullptr || !FinishPanel->IsOpen())
    {
        return;
    }
    PlayClick();
    FinishPanel->Close();
}

// Last step shared by all ways out. `saved` is what analytics is told: true after a save, false
// after leaving without one or deleting, and empty for no report.
engine::Task<void> CreateTrack::LeaveEditor(std::optional<bool> saved)
{
    if (saved.has_value())
    {
        AnalyticsService::Get().Editor_Leave(*saved);
    }
    // The course is unloaded before the area it lies in, and the page is left after both are gone.
    mTrackEditorController->UnloadTrack();
    ITrackEditorController::ResultCallback none;
    co_await mTrackEditorController->UnloadArea(none);
    // The base version is named on purpose: this class's own OnBackClick would ask about saving
    // again.
    MenuPage::OnBackClick();
}

// ---------------------------------------------------------------------------------------------------------------
// Control-point panel

void CreateTrack::UpdateEditControls()
{
    // Brings the panel in line with the selection. To be called after each change to the selection
    // or to the selected point's values, as the panel does not follow them by itself.
    const bool selected = HasSelection();
    if (EditorPanel != nullptr)
    {
        if (selected)
        {
            EditorPanel->Open();
        }
        else
        {
            EditorPanel->Close();
        }
    }
    Show(Remove, selected && mAllowRemoveButton);
    // Everything below reads the selected point, so it needs a valid index.
    if (!selected)
    {
        return;
    }
    auto [gate, checkpoint, width, ice] = ReadSelectedPoint();
    ShowGateFlagEnabled(gate, mTrackEditorController->CanDeactivateGate(mSelectedControlPoint));
    ShowSplittimeEnabled(gate, checkpoint);
    if (EditorPanel != nullptr)
    {
        EditorPanel->SetWidthMeters(width);
        EditorPanel->SetIce(ice);
    }
}

void CreateTrack::ShowGateFlagEnabled(EGateType gateType, bool canDisable)
{
    if (EditorPanel == nullptr)
    {
        return;
    }
    EFlag face = EFlag::Enabled;
    // Chooses the look of the flag button. In slalom each visible gate type has its own face; in
    // the other disciplines a Both gate is Enabled when it may be switched off and CannotDisable
    // when the course needs it.
    switch (gateType)
    {
    case EGateType::Hidden:
        face = EFlag::Disabled;
        break;
    case EGateType::Both:
        if (mTrackEditorController->GetRaceType() == TrackRaceType::Slalom)
        {
            face = EFlag::SlalomBoth;
        }
        else
        {
            face = canDisable ? EFlag::Enabled : EFlag::CannotDisable;
        }
        break;
    case EGateType::Inner:
        face = EFlag::SlalomInner;
        break;
    case EGateType::Vertical:
        face = EFlag::SlalomVertical;
        break;
    default:
        face = EFlag::Enabled;
        break;
    }
    EditorPanel->SetFlagButtonState(face);
}

void CreateTrack::ShowSplittimeEnabled(EGateType gateType, bool enabled)
{
    if (EditorPanel == nullptr)
    {
        return;
    }
    // Hidden and vertical gates cannot carry a split time. OnFlagsClick and SplittimeToggle keep
    // to the same rule, so the three have to change together.
    if (gateType == EGateType::Hidden || gateType == EGateType::Vertical)
    {
        EditorPanel->SetSplittimeButtonState(ESplit::CannotEnable);
    }
    else
    {
        EditorPanel->SetSplittimeButtonState(enabled ? ESplit::Enabled : ESplit::Disabled);
    }
}

void CreateTrack::OnFlagsClick()
{
    if (!HasSelection() || !IsOpen())
    {
        return;
    }
    auto [gate, checkpoint, width, ice] = ReadSelectedPoint();
    // Slalom gates switch between Vertical and Inner and are not hidden here: a Both gate turns
    // Vertical on the first press and Inner on the second. Turning Vertical drops the split time.
    if (mTrackEditorController->GetRaceType() == TrackRaceType::Slalom)
    {
        if (gate == EGateType::Vertical)
        {
            gate = EGateType::Inner;
        }
        else
        {
            gate = EGateType::Vertical;
            checkpoint = false;
        }
    }
    else if (gate == EGateType::Hidden)
    {
        gate = EGateType::Both;
    }
    else if (mTrackEditorController->CanDeactivateGate(mSelectedControlPoint))
    {
        gate = EGateType::Hidden;
        checkpoint = false;
    }
    // SetCPparams takes all values of a point at once, so the width and ice just read are passed
    // back untouched.
    Fire(mTrackEditorController->SetCPparams(mSelectedControlPoint, gate, checkpoint, width, ice));
    Fire(mTrackEditorController->RefreshTrack());
    UpdateEditControls();
    PlayClick();
}

void CreateTrack::OnSplittimeClick()
{
    if (!HasSelection() || !IsOpen())
    {
        return;
    }
    Run(SplittimeToggle());
}

engine::Task<void> CreateTrack::SplittimeToggle()
{
    PlayClick();
    auto [gate, checkpoint, width, ice] = ReadSelectedPoint();
    // The button is shown as CannotEnable for these gates, yet a press still arrives here and has
    // to be ignored.
    if (gate == EGateType::Hidden || gate == EGateType::Vertical)
    {
        co_return;
    }
    // Awaited, unlike the other parameter changes, because the answer matters: false means that
    // the point did not get its split time, and the player is told the limit.
    const bool taken = co_await mTrackEditorController->SetCPparams(mSelectedControlPoint, gate, !checkpoint, width, ice);
    if (!taken)
    {
        Queue(FillFormat(TranslationDB::Get(std::string("You have reached the maximum of {0} checkpoints.")),
                         std::to_string(TrackConstants::MAX_CHECKPOINTS)));
    }
    // Reads the point again, so after a refusal the button shows the old state.
    UpdateEditControls();
}

void CreateTrack::ToggleSubPanel(EditorPanelElement::EActivePanel panel, bool needsSelection)
{
    if (!IsOpen() || EditorPanel == nullptr)
    {
        return;
    }
    PlayClick();
    // Pressing the button of the panel already shown closes it, and pressing another one switches
    // over: with Width open, Width gives None and Ice gives Ice. A panel that needs a selection
    // also ends at None without one.
    const bool shown = EditorPanel->ActivePanel() == panel;
    EditorPanel->SetActivePanel(shown || (needsSelection && !HasSelection()) ? EPanel::None : panel);
}

void CreateTrack::OnWidthClick()
{
    ToggleSubPanel(EPanel::Width, true);
}

void CreateTrack::OnIceClick()
{
    ToggleSubPanel(EPanel::Ice, true);
}

void CreateTrack::OnStampClick()
{
    // Stamps do not belong to a control point, so this panel opens without a selection.
    ToggleSubPanel(EPanel::Stamps, false);
}

void CreateTrack::OnWidthChange()
{
    if (!HasSelection() || !IsOpen() || EditorPanel == nullptr)
    {
        return;
    }
    // Reads the whole point and replaces one value, so that the gate, split time and ice survive
    // the write.
    auto [gate, checkpoint, width, ice] = ReadSelectedPoint();
    Fire(mTrackEditorController->SetCPparams(mSelectedControlPoint, gate, checkpoint, EditorPanel->WidthMeters(), ice));
    UpdateEditControls();
    // A new width is followed by a validity check; a new ice value, below, is not.
    UpdateValidity();
}

void CreateTrack::OnIceChange()
{
    if (!HasSelection() || !IsOpen() || EditorPanel == nullptr)
    {
        return;
    }
    auto [gate, checkpoint, width, ice] = ReadSelectedPoint();
    Fire(mTrackEditorController->SetCPparams(mSelectedControlPoint, gate, checkpoint, width, EditorPanel->Ice()));
    UpdateEditControls();
}

void CreateTrack::OnRemoveClick()
{
    if (!HasSelection() || !IsOpen())
    {
        return;
    }
    PlayClick();
    mTrackEditorController->DeleteControlPoint(mSelectedControlPoint);
    // The old index no longer stands for the deleted point, so the selection has to be dropped
    // before the panel is updated.
    mSelectedControlPoint = -1;
    UpdateEditControls();
}

// ---------------------------------------------------------------------------------------------------------------
// Gestures

bool CreateTrack::IsPointerOnUIElement(int pointerId) const
{
    const engine::EventSystem* events = engine::EventSystem::Current();
    // Without an event system no press counts as being on the interface, and all of them reach the
    // course. The mouse is asked for with -1, a touch with its finger id.
    return events != nullptr && events->IsPointerOverGameObject(pointerId);
}

void CreateTrack::HandleTouchInput()
{
    const int count = Input::TouchCount();
    // Two fingers do three things at once: their distance zooms, the angle of the line between
    // them turns the camera, and their mean height tilts it. Each uses the change since the last
    // frame.
    if (count == 2)
    {
        const engine::Touch t0 = Input::GetTouch(0);
        const engine::Touch t1 = Input::GetTouch(1);
        const float d = Vector2::Distance(t0.position, t1.position);
        const Vector2 line = (t0.position - t1.position).Normalized();
        const float a = std::atan2(line.y, line.x);
        const float m = (t0.position.y + t1.position.y) * 0.5f;
        if (mIsTouchZooming)
        {
            ChangeZoom((d - mLastZoomTouchDist) * PINCH_ZOOM_PER_PIXEL);
            HandleRotate(Vector2((a - mLastRotationTouchAngle) * TWIST_PER_RADIAN,
                                 (m - mLastRotationTouchOffset) * SLIDE_PER_PIXEL));
        }
        else
        {
            // The first frame with two fingers has nothing to compare with, so it just records the
            // values below; using older ones would make the camera jump.
            mIsTouchZooming = true;
        }
        mLastZoomTouchDist = d;
        mLastRotationTouchAngle = a;
        mLastRotationTouchOffset = m;
        return;
    }
    if (count != 1)
    {
        mIsTouchDragging = false;
        mIsTouchZooming = false;
        return;
    }
    const engine::Touch touch = Input::GetTouch(0);
    switch (touch.phase)
    {
    case engine::TouchPhase::Began:
        if (IsPointerOnUIElement(touch.fingerId))
        {
            break;
        }
        // A press beside an open sub-panel only closes it. The dragging flag stays false, so the
        // rest of this touch neither moves the camera nor sets a point.
        if (EditorPanel != nullptr && EditorPanel->ActivePanel() != EPanel::None)
        {
            EditorPanel->SetActivePanel(EPanel::None);
            break;
        }
        mIsTouchDragging = true;
        mLastDragPosition = mTapStartPosition = touch.position;
        mTapStartTime = Now();
        mDragFingerId = touch.fingerId;
        HandleDragStart(touch.position);
        break;
    case engine::TouchPhase::Moved:
        // Only the finger that started the drag may continue it.
        if (touch.fingerId == mDragFingerId && mIsTouchDragging)
        {
            const Vector2 delta = touch.position - mLastDragPosition;
            mLastDragPosition = touch.position;
            HandleDrag(touch.position, delta);
        }
        break;
    case engine::TouchPhase::Ended:
        if (mIsTouchDragging)
        {
            // A tap has to be both short in distance and short in time; a press held longer, or
            // moved farther, ends as a drag.
            if (Vector2::Distance(touch.position, mTapStartPosition) < TAP_MAX_DISTANCE &&
                Now() - mTapStartTime < DRAG_MIN_TIME)
            {
                // A tap on the selected point has already begun a drag and may have shifted the
                // point a little, so that move is undone before the click is handled.
                CancelDrag();
                Run(HandleClick(touch.position));
            }
            else
            {
                HandleDragEnd();
            }
        }
        mIsTouchDragging = false;
        break;
    case engine::TouchPhase::Canceled:
        // The system took the touch away, so the move is undone instead of being kept as at a
        // normal end.
        mIsTouchDragging = false;
        CancelDrag();
        break;
    case engine::TouchPhase::Stationary:
        break;
    }
}

void CreateTrack::HandleMouseInput()
{
    const Vector2 pointer = Input::MousePosition();
    if (Input::GetMouseButtonDown(0))
    {
        // Returning here also leaves out the right button and the wheel for this frame.
        if (IsPointerOnUIElement(-1))
        {
            return;
        }
        if (EditorPanel != nullptr && EditorPanel->ActivePanel() != EPanel::None)
        {
            EditorPanel->SetActivePanel(EPanel::None);
            return;
        }
        mIsMouseDragging = true;
        mLastDragPosition = mTapStartPosition = pointer;
        mTapStartTime = Now();
        HandleDragStart(pointer);
    }
    // Handled before the drag step below: the flag is cleared here, so the frame of the release
    // does not move anything further.
    if (Input::GetMouseButtonUp(0) && mIsMouseDragging)
    {
        if (Vector2::Distance(pointer, mTapStartPosition) < TAP_MAX_DISTANCE && Now() - mTapStartTime < DRAG_MIN_TIME)
        {
            CancelDrag();
            // Uses the place where the button went down, not where it came up.
            Run(HandleClick(mTapStartPosition));
        }
        else
        {
            HandleDragEnd();
        }
        mIsMouseDragging = false;
    }
    if (Input::GetMouseButtonDown(1))
    {
        if (IsPointerOnUIElement(-1))
        {
            return;
        }
        mIsMouseZooming = true;
        // Starts from the present position, so the first rotation step is zero.
        mLastDragPosition = pointer;
    }
    else if (Input::GetMouseButtonUp(1))
    {
        mIsMouseZooming = false;
    }
    if (mIsMouseDragging)
    {
        const Vector2 delta = pointer - mLastDragPosition;
        mLastDragPosition = pointer;
        HandleDrag(pointer, delta);
    }
    if (mIsMouseZooming)
    {
        const Vector2 delta = pointer - mLastDragPosition;
        mLastDragPosition = pointer;
        HandleRotate(Vector2(delta.x * MOUSE_ROTATE_X, delta.y * MOUSE_ROTATE_Y));
    }
    if (const float axis = Input::GetAxis(Input::SCROLL_AXIS); axis != 0.0f)
    {
        ChangeZoom(axis * WHEEL_ZOOM);
    }
}

engine::Task<void> CreateTrack::HandleClick(Vector2 position)
{
    // Until a start hut is chosen there is no course to edit, and a click can only pick a hut.
    if (mTrackEditorController->IsInStarthutSelectionMode())
    {
        co_await ChooseStarthut(position);
        UpdateValidity();
        co_return;
    }
    int i = mTrackEditorController->GetControlPointAtCoord(Screen(position), false);
    // A click on an existing point selects it; -1 means that none was hit, and a new point is
    // tried instead. The old selection is dropped before the wait below.
    mSelectedControlPoint = i;
    if (i == -1)
    {
        i = co_await mTrackEditorController->CreatePointAtCoord(Screen(position));
        // From 0 upwards the answer is the index of the new point; the branches after this one
        // match the negative result codes. The first point made moves the help from CreatePoints
        // to BuildToFinish.
        if (i >= 0)
        {
            if (InfoElement != nullptr && InfoElement->SelectedHelpPage() == EHelpPage::CreatePoints)
            {
                ShowHelp(EHelpPage::BuildToFinish);
            }
        }
        else if (i == TrackEditorTool::CP_RESULT_TOO_FAR_FROM_TRACK)
        {
            Queue(TranslationDB::Get(std::string("Distance from previous gate is too large.")));
        }
        else if (i == TrackEditorTool::CP_RESULT_MAXIMUM_REACHED)
        {
            Queue(FillFormat(TranslationDB::Get(std::string("You reached the maximum of {0} control points.")),
                             std::to_string(TrackConstants::MAX_CONTROLPOINTS)));
        }
        else if (i == TrackEditorTool::CP_RESULT_TRACK_FINISHED)
        {
            ShowHelp(EHelpPage::Edit);
        }
    }
    if (i >= 0 || i == TrackEditorTool::CP_RESULT_TRACK_FINISHED)
    {
        mTrackEditorController->PanToControlPoint(i);
        PlayClick();
    }
    // After a creation this is the new point, so it is selected at once and its panel opens; after
    // a refusal a negative code is stored, which is no point's index.
    mSelectedControlPoint = i;
    UpdateEditControls();
    UpdateValidity();
}

engine::Task<void> CreateTrack::ChooseStarthut(Vector2 position)
{
    StartPosition* hut = mTrackEditorController->GetStarthutAtCoord(Screen(position));
    if (hut == nullptr)
    {
        co_return;
    }
    // Copied before the dialog, so the hut's pointer is not needed after the wait.
    const int hutId = hut->Id;
    const TrackRaceType type = mTrackEditorController->GetRaceType();
    // The hut must be marked for the chosen discipline: one marked only for Slalom does not suit a
    // Downhill course and leads to the question below.
    const bool suits = (hut->Downhill && type == TrackRaceType::Downhill) ||
                       (hut->SuperG && type == TrackRaceType::SuperG) || (hut->Slalom && type == TrackRaceType::Slalom);
    if (!suits)
    {
        auto parameters = std::make_shared<DialogPopup::Parameters>(
            "This start hut is not ideal for your selected race discipline. Continue anyway?", "Continue", "Cancel",
            nullptr);
        std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(DialogPopup), parameters);
        const auto* choice = dynamic_cast<const DialogPopup::Result*>(result.get());
        // Anything but Continue leaves the page in hut selection, so the player can click another
        // hut.
        if (choice == nullptr || choice->SelectedOption != 0)
        {
            co_return;
        }
    }
    // The id is selected first, since the help page and the move to control point 0 belong to the
    // course that starts there.
    co_await mTrackEditorController->SelectStarthut(hutId);
    PlayConfirm();
    ShowHelp(EHelpPage::CreatePoints);
    mTrackEditorController->PanToControlPoint(0);
    // Puts the slider at 0.85, close in on the first point.
    SetZoom(0.15f);
}

void CreateTrack::HandleDragStart(Vector2 position)
{
    const int i = mTrackEditorController->GetControlPointAtCoord(Screen(position), true);
    // Only the point already selected can be dragged; a drag that starts elsewhere moves the
    // camera. The test for i >= 0 is needed because a miss and an empty selection may both be -1
    // and would then match.
    if (i >= 0 && i == mSelectedControlPoint)
    {
        mIsDraggingControlPoint = true;
        // Stored before the first move, so that CancelDrag can put the point back.
        mTrackEditorController->SaveControlPointUndoPos(i);
        UpdateEditControls();
    }
    else
    {
        mIsDraggingControlPoint = false;
    }
}

void CreateTrack::HandleDrag(Vector2 newPosition, Vector2 delta)
{
    if (mIsDraggingControlPoint)
    {
        // The point follows the pointer's position itself, while the camera below is moved by the
        // change since the last frame.
        Fire(mTrackEditorController->MoveControlPoint(mSelectedControlPoint, Screen(newPosition)));
        UpdateValidity();
    }
    else
    {
        mTrackEditorController->MoveCamera(delta);
    }
}

void CreateTrack::HandleDragEnd()
{
    if (!mIsDraggingControlPoint)
    {
        return;
    }
    // The last move decides: if it ended with the result Delete, letting go removes the point
    // instead of placing it.
    if (mTrackEditorController->GetLastMoveResult() == TrackEditorTool::EMoveResult::Delete && HasSelection())
    {
        mTrackEditorController->DeleteControlPoint(mSelectedControlPoint);
        mSelectedControlPoint = -1;
        UpdateEditControls();
    }
    // The refresh is left to the end of the drag; while moving, just the validity is updated.
    Fire(mTrackEditorController->RefreshTrack());
    UpdateValidity();
    mIsDraggingControlPoint = false;
}

void CreateTrack::CancelDrag()
{
    // Does nothing for a camera drag, which has no stored position to return to.
    if (mIsDraggingControlPoint)
    {
        Fire(mTrackEditorController->UndoControlPointMove(mSelectedControlPoint));
        mIsDraggingControlPoint = false;
    }
}

void CreateTrack::HandleRotate(Vector2 delta)
{
    mTrackEditorController->RotateCamera(delta);
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers

CreateTrack::PointValues CreateTrack::ReadSelectedPoint() const
{
    // GetCpParams fills the fields by reference. Callers check for a selection first and unpack
    // the result in the order gate, checkpoint, width, ice.
    PointValues v;
    mTrackEditorController->GetCpParams(mSelectedControlPoint, v.Gate, v.Checkpoint, v.Width, v.Ice);
    return v;
}

void CreateTrack::ShowHelp(EHelpPage page)
{
    if (InfoElement != nullptr)
    {
        InfoElement->ShowHelp(page);
    }
}

void CreateTrack::Queue(const std::string& message)
{
    QueueMessage(message);
}

// Starts a task that belongs to the page and counts it in mRunningFlows until it has finished. Use
// it for flows of several steps, and Fire for single controller calls that need no counting.
void CreateTrack::Run(engine::Task<void> task)
{
    ++mRunningFlows;
    // The page and the task are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with this temporary lambda at the first wait.
    StartTask(
        [](CreateTrack* page, engine::Task<void> inner) -> engine::Task<void>
        {
            co_await std::move(inner);
            --page->mRunningFlows;
        }(this, std::move(task)));
}

// The task's answer is dropped and the caller goes on at once, so code that needs the result has
// to await the call instead, as SplittimeToggle does.
template <class T> void CreateTrack::Fire(engine::Task<T> task)
{
    StartTask(std::move(task));
}

void CreateTrack::RemapReferences(const engine::CloneContext& context)
{
    // Points the scene references at the clone's own objects. A reference field added to the page
    // needs a line here too, or a clone would go on using the object of its source.
    context.Remap(SliderZoom);
    context.Remap(TextZoom);
    context.Remap(ButtonValidity);
    context.Remap(SymbolTrackValid);
    context.Remap(SymbolTrackBuilding);
    context.Remap(SymbolTrackInvalid);
    context.Remap(Remove);
    context.Remap(EditorPanel);
    context.Remap(InfoElement);
    context.Remap(FinishPanel);
    context.Remap(ButtonImport);
    context.Remap(EditorUIRoot);
    context.Remap(ButtonBack);
    context.Remap(ButtonView);
    context.Remap(ButtonZoomIn);
    context.Remap(ButtonZoomOut);
}

} // namespace korveld::menu
