#pragma once

#include "engine/async/Task.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/backend/api/BackendReply.h"
#include "game/core/ResourceService.h"
#include "game/editor/TrackEditorTool.h"
#include "game/model/IController.h"
#include "game/model/ModelEnums.h"
#include "game/model/RaceTypeParams.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korveld
{

class StartPosition;

/// How a course stands in the editor.
enum class ETrackValidityResult : std::int32_t
{
    Valid = 0,
    /// A segment leaves the slopes or overlaps another.
    OutsideArea = 1,
    SelfIntersecting = 2,
    /// No start hut chosen yet, or the course does not reach a finish.
    NotConnected = 3,
};

/// Limits of the editor.
struct TrackConstants
{
    static constexpr int MAX_CONTROLPOINTS = 150;
    /// Intermediate split times of a course (the finish is flagged besides).
    static constexpr int MAX_CHECKPOINTS = 6;
};

/// The editor camera's zoom ranges (orthographic half height or camera distance, metres).
struct EditorZoomSettings
{
    static constexpr float EDITOR_ZOOM_MIN_SLALOM = 20.0f;
    static constexpr float EDITOR_ZOOM_MAX_SLALOM = 200.0f;
    static constexpr float EDITOR_ZOOM_MIN_SPEED = 50.0f;
    static constexpr float EDITOR_ZOOM_MAX_SPEED = 1000.0f;
};

/// The controller behind the track editor's screen: loads a ski area's editor scene, creates or loads the edited
/// course, turns screen positions into edits through the area's editing tool, answers the course's validity,
/// drives the editor camera, and saves, publishes and deletes the course on the game server.
///
/// Screen positions are engine pixels (only x and y are read). Every operation runs on the main thread; the screen
/// awaits each editing task before it issues the next one.
class ITrackEditorController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using ProgressCallback = std::function<void(float)>;
    using EGateType = TrackDefinition::EGateType;
    using EMoveResult = TrackEditorTool::EMoveResult;

    virtual engine::Task<ResourceService::LoadingResult> LoadArea(int areaId, ProgressCallback progressCallback) = 0;
    virtual engine::Task<void> UnloadArea(ResultCallback callback) = 0;
    virtual engine::Task<void> LoadTrack(std::shared_ptr<TrackData> trackData, ResultCallback callback) = 0;
    virtual engine::Task<void> NewTrack(TrackRaceType trackType, ResultCallback callback) = 0;
    /// The edited record has no server id yet.
    virtual bool IsNewTrack() const = 0;
    virtual bool IsValidControlPoint(int cpIdx) const = 0;
    /// Width and ice of the points created from now on (gate type and split time are not used).
    virtual void SetCreationParams(EGateType gateType, bool splittime, float width, float ice) = 0;
    /// The control point picked at the screen position (and selected unless `dontDeselect`); negative when none.
    virtual int GetControlPointAtCoord(engine::Vector3 screenCoordinate, bool dontDeselect) = 0;
    /// The new point's index or the editing tool's negative result code.
    virtual engine::Task<int> CreatePointAtCoord(engine::Vector3 screenCoordinate) = 0;
    virtual engine::Task<EMoveResult> MoveControlPoint(int cpRef, engine::Vector3 screenPos) = 0;
    virtual EMoveResult GetLastMoveResult() const = 0;
    virtual void SaveControlPointUndoPos(int cpRef) = 0;
    virtual engine::Task<void> UndoControlPointMove(int cpRef) = 0;
    virtual engine::Task<void> RefreshTrack() = 0;
    /// False, changing nothing, when the point would be one checkpoint too many.
    virtual engine::Task<bool> SetCPparams(int cpRef, EGateType gateType, bool isCheckpoint, float width,
                                           float ice) = 0;
    virtual void GetCpParams(int cpRef, EGateType& gateType, bool& isCheckpoint, float& width, float& ice) const = 0;
    virtual bool CanDeactivateGate(int cpRef) const = 0;
    virtual void DeleteControlPoint(int cpRef) = 0;
    virtual ETrackValidityResult IsTrackValid() const = 0;
    virtual bool IsInStarthutSelectionMode() const = 0;
    /// The start hut at the screen position; null when none.
    virtual StartPosition* GetStarthutAtCoord(engine::Vector3 screenCoordinate) = 0;
    virtual engine::Task<void> SelectStarthut(int startAreaId) = 0;
    virtual engine::Task<BackendReply> SaveTrack(std::string trackName) = 0;
    virtual engine::Task<BackendReply> PublishTrack() = 0;
    virtual engine::Task<BackendReply> DeleteTrack() = 0;
    virtual void UnloadTrack() = 0;
    /// Pans by a drag distance in pixels.
    virtual void MoveCamera(engine::Vector2 moveDelta) = 0;
    /// Sets the zoom fraction (0 nearest, 1 farthest).
    virtual void ZoomCamera(float zoomFactor) = 0;
    virtual void RotateCamera(engine::Vector2 rotationDelta) = 0;
    virtual void SetCameraViewMode(bool mode3d) = 0;
    /// Frames the course; answers the zoom fraction used.
    virtual float ZoomToWholeTrack() = 0;
    virtual void PanToControlPoint(int cpRef) = 0;
    /// Flies to the place that makes the course invalid; answers the zoom fraction set.
    virtual float FocusValidityIssue(ETrackValidityResult validityResult) = 0;
    virtual TrackRaceType GetRaceType() const = 0;
    /// The editing limits of the edited course's discipline.
    virtual RaceTypeParams GetRaceTypeParams() const = 0;
    /// Intermediate split times (flagged points but the finish).
    virtual int CheckpointCount() const = 0;
};

} // namespace korveld
