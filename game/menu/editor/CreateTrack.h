#pragma once

#include "engine/math/Vector2.h"
#include "game/core/MenuPage.h"
#include "game/editor/ITrackEditorController.h"
#include "game/menu/editor/EditorElements.h"

#include <memory>
#include <optional>
#include <string>

namespace korveld
{
class TrackData;
namespace engine
{
class Button;
class GameObject;
class Slider;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// The course editor's page. Opened with Parameters (a ski area and one of the player's unpublished courses, or no
/// course for a new one): the editor controller loads the area's editor scene, the player chooses a discipline and
/// a start hut for a new course, taps the course towards a finish, edits its control points, and leaves through
/// the save, delete or discard flow back to the page it came from.
///
/// All course logic sits behind ITrackEditorController; the page turns gestures and buttons into its calls and
/// shows the zoom, the validity, the help line, the control-point panel, the finish panel and messages.
class CreateTrack : public MenuPage
{
public:
    KV_COMPONENT_CLONE(CreateTrack)
    std::string TypeName() const override { return "CreateTrack"; }

    struct Parameters : IParameters
    {
        Parameters(int areaId, std::shared_ptr<TrackData> trackData) : AreaId(areaId), TrackData(std::move(trackData))
        {
        }
        int AreaId = 0;
        /// The course to edit; null for a new course.
        std::shared_ptr<korveld::TrackData> TrackData;
    };

    using EHelpPage = TrackEditorInfoElement::EHelpPage;

    /// A press released closer than this to where it began, and sooner, is a tap.
    static constexpr float TAP_MAX_DISTANCE = 10.0f;
    static constexpr float DRAG_MIN_TIME = 0.3f;
    static constexpr float PINCH_ZOOM_PER_PIXEL = -0.001f;
    static constexpr float TWIST_PER_RADIAN = 100.0f;
    static constexpr float SLIDE_PER_PIXEL = 0.5f;
    static constexpr float MOUSE_ROTATE_X = 0.3f;
    static constexpr float MOUSE_ROTATE_Y = 1.0f;
    static constexpr float WHEEL_ZOOM = -0.5f;
    static constexpr const char* AREA_LOAD_HINT =
        "Could not load area, please check your internet connection and try again\n";

    // ---- Scene references ----
    engine::Slider* SliderZoom = nullptr;
    engine::Text* TextZoom = nullptr;
    engine::Button* ButtonValidity = nullptr;
    engine::GameObject* SymbolTrackValid = nullptr;
    engine::GameObject* SymbolTrackBuilding = nullptr;
    engine::GameObject* SymbolTrackInvalid = nullptr;
    engine::GameObject* Remove = nullptr;
    EditorPanelElement* EditorPanel = nullptr;
    TrackEditorInfoElement* InfoElement = nullptr;
    TrackEditorFinishElement* FinishPanel = nullptr;
    engine::Button* ButtonImport = nullptr;
    engine::GameObject* EditorUIRoot = nullptr;
    engine::Button* ButtonBack = nullptr;
    engine::Button* ButtonView = nullptr;
    engine::Button* ButtonZoomIn = nullptr;
    engine::Button* ButtonZoomOut = nullptr;

    // ---- Page steps ----
    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    void OnBackClick() override;

    // ---- Handlers ----
    void OnRaceTypeSelected(TrackRaceType raceType);
    void OnTrackCreated(bool success, const std::string& message);
    void SetZoom(float value);
    void ChangeZoom(float change);
    void UpdateValidity();
    void OnValiditySymbolClick();
    void OnViewClick();
    void OnUnfinishedLeaveDecision(int option);
    void OnSaveDecision(int option);
    void OnSaveClick();
    void OnDeleteClick();
    /// Development builds: loads a pasted course text as the edited course.
    void OnImportClick();
    void OnDiscardClick();
    void OnCancelClick();

    // ---- Control-point panel ----
    void UpdateEditControls();
    void ShowGateFlagEnabled(TrackDefinition::EGateType gateType, bool canDisable);
    void ShowSplittimeEnabled(TrackDefinition::EGateType gateType, bool enabled);
    void OnFlagsClick();
    void OnSplittimeClick();
    void OnWidthClick();
    void OnIceClick();
    void OnStampClick();
    void OnWidthChange();
    void OnIceChange();
    void OnRemoveClick();

    // ---- Gestures ----
    void HandleTouchInput();
    void HandleMouseInput();
    /// A UI element lies under the pointer (-1: the mouse).
    bool IsPointerOnUIElement(int pointerId) const;
    engine::Task<void> HandleClick(engine::Vector2 position);
    void HandleDragStart(engine::Vector2 position);
    void HandleDrag(engine::Vector2 newPosition, engine::Vector2 delta);
    void HandleDragEnd();
    void CancelDrag();
    void HandleRotate(engine::Vector2 delta);

    // ---- State (read by tests and the pictures) ----
    int SelectedControlPoint() const { return mSelectedControlPoint; }
    bool HasSelection() const { return mSelectedControlPoint >= 0; }
    bool IsDraggingControlPoint() const { return mIsDraggingControlPoint; }
    ITrackEditorController* Controller() const { return mTrackEditorController; }
    /// Tasks started by the page's handlers and not yet done (saving, leaving, taps).
    int RunningFlows() const { return mRunningFlows; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    /// A control point's values as the controller answers them.
    struct PointValues
    {
        TrackDefinition::EGateType Gate = TrackDefinition::EGateType::Hidden;
        bool Checkpoint = false;
        float Width = 0.0f;
        float Ice = 0.0f;
    };
    PointValues ReadSelectedPoint() const;
    void ToggleSubPanel(EditorPanelElement::EActivePanel panel, bool needsSelection);
    engine::Task<void> SaveFlow();
    engine::Task<void> ImportFlow();
    engine::Task<void> DeleteFlow();
    /// Unloads the course and the area, then goes back; the analytics event only with a `saved` value.
    engine::Task<void> LeaveEditor(std::optional<bool> saved);
    engine::Task<void> ChooseStarthut(engine::Vector2 position);
    engine::Task<void> SplittimeToggle();
    void ShowHelp(EHelpPage page);
    /// The zoom text from the slider's value.
    void ShowZoomText();
    void Queue(const std::string& message);
    void Run(engine::Task<void> task);
    template <class T> void Fire(engine::Task<T> task);
    void CloseSplash();

    ITrackEditorController* mTrackEditorController = nullptr;
    std::shared_ptr<TrackData> mTrackData;
    int mSelectedControlPoint = -1;
    bool mAllowRemoveButton = false;
    int mRunningFlows = 0;

    engine::Vector2 mTapStartPosition;
    float mTapStartTime = 0.0f;
    engine::Vector2 mLastDragPosition;
    int mDragFingerId = 0;
    bool mIsTouchDragging = false;
    bool mIsMouseDragging = false;
    bool mIsMouseZooming = false;
    bool mIsTouchZooming = false;
    float mLastZoomTouchDist = 0.0f;
    float mLastRotationTouchAngle = 0.0f;
    float mLastRotationTouchOffset = 0.0f;
    bool mIsDraggingControlPoint = false;
};

/// Registers the editor page and its elements with the scene format.
void RegisterEditorMenuComponents();

} // namespace korveld::menu
