#pragma once

#include "engine/scene/Handle.h"
#include "game/editor/ITrackEditorController.h"

#include <memory>

namespace korveld
{

class CameraManager;
class CoreSceneSetup;
class EditorSceneSetup;
class GameStateData;
class TrackRenderer;
class TrackEditorTool;

/// The track editor controller without the game server: loads the area's editor scene (scene state Editor), makes
/// the editor course renderer of the discipline under the area's course root, and passes the screen's edits to
/// the area's editing tool with screen positions turned into ground points by the editor camera. Saving,
/// publishing and deleting are left to the online controller.
///
/// The edited course's definition is owned here while a course is loaded; the listing record is the state's
/// RaceState.TrackData and gets the encoded course only when saved.
class TrackEditorControllerCommon : public ITrackEditorController
{
public:
    TrackEditorControllerCommon();
    ~TrackEditorControllerCommon() override;

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    engine::Task<ResourceService::LoadingResult> LoadArea(int areaId, ProgressCallback progressCallback) override;
    engine::Task<void> UnloadArea(ResultCallback callback) override;
    engine::Task<void> LoadTrack(std::shared_ptr<TrackData> trackData, ResultCallback callback) override;
    engine::Task<void> NewTrack(TrackRaceType trackType, ResultCallback callback) override;
    bool IsNewTrack() const override;
    bool IsValidControlPoint(int cpIdx) const override;
    void SetCreationParams(EGateType gateType, bool splittime, float width, float ice) override;
    int GetControlPointAtCoord(engine::Vector3 screenCoordinate, bool dontDeselect) override;
    engine::Task<int> CreatePointAtCoord(engine::Vector3 screenCoordinate) override;
    engine::Task<EMoveResult> MoveControlPoint(int cpRef, engine::Vector3 screenPos) override;
    EMoveResult GetLastMoveResult() const override;
    void SaveControlPointUndoPos(int cpRef) override;
    engine::Task<void> UndoControlPointMove(int cpRef) override;
    engine::Task<void> RefreshTrack() override;
    engine::Task<bool> SetCPparams(int cpRef, EGateType gateType, bool isCheckpoint, float width, float ice) override;
    void GetCpParams(int cpRef, EGateType& gateType, bool& isCheckpoint, float& width, float& ice) const override;
    bool CanDeactivateGate(int cpRef) const override;
    void DeleteControlPoint(int cpRef) override;
    ETrackValidityResult IsTrackValid() const override;
    bool IsInStarthutSelectionMode() const override { return mStarthutSelectionMode; }
    StartPosition* GetStarthutAtCoord(engine::Vector3 screenCoordinate) override;
    engine::Task<void> SelectStarthut(int startAreaId) override;
    void UnloadTrack() override;
    void MoveCamera(engine::Vector2 moveDelta) override;
    void ZoomCamera(float zoomFactor) override;
    void RotateCamera(engine::Vector2 rotationDelta) override;
    void SetCameraViewMode(bool mode3d) override;
    float ZoomToWholeTrack() override;
    void PanToControlPoint(int cpRef) override;
    float FocusValidityIssue(ETrackValidityResult validityResult) override;
    TrackRaceType GetRaceType() const override;
    RaceTypeParams GetRaceTypeParams() const override;
    int CheckpointCount() const override;

    /// The fixed editing limits of a discipline (all 0 for free ride).
    static RaceTypeParams RaceTypeLimits(TrackRaceType type);

    TrackEditorTool* EditorTool() const { return mTrackEditorTool; }
    TrackRenderer* EditedRenderer() const { return mTrackRenderer; }
    const TrackDefinition* EditedDefinition() const { return mDefinition.get(); }
    /// The ground point under a screen position (the near-plane point when the ray hits nothing).
    engine::Vector3 ScreenToTerrain(const engine::Vector3& screen) const;

protected:
    GameStateData& Game() const;
    CoreSceneSetup* CoreScene() const;
    CameraManager* Camera() const;
    /// The edited listing record; null when none.
    TrackData* Record() const;

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;

private:
    engine::Task<ResourceService::LoadingResult> SceneLoad(int areaId);
    /// Makes the editor course renderer of `type` under the course root; false when it cannot.
    bool CreateRenderer(TrackRaceType type);
    engine::Task<void> InitEditing(TrackRaceType type);
    void SetZoomRange(bool slalom);
    void DestroyTool();

    TrackRenderer* mTrackRenderer = nullptr;
    std::unique_ptr<TrackDefinition> mDefinition;
    bool mStarthutSelectionMode = false;
    TrackEditorTool* mTrackEditorTool = nullptr;
    /// The tool was made here (the editor scene has none) and goes with the area.
    bool mOwnsTool = false;
    /// Whether the renderer and the tool still exist: the controllers outlive the scenes when the game quits with
    /// the editor open, and the scenes have destroyed both by then.
    engine::Handle<TrackRenderer> mTrackRendererLife;
    engine::Handle<TrackEditorTool> mTrackEditorToolLife;
};

} // namespace korveld
