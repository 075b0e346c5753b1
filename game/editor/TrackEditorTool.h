#pragma once

#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"
#include "game/model/RaceTypeParams.h"
#include "game/model/TrackDefinition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Transform;
}

class CameraManager;
class FinishPosition;
class PoiElement;
class SymbolElement;
class SegmentManager;
class SegmentRenderer;
class SlopeSegment;
class StartPosition;
class TerrainManager;
class TrackRenderer;

/// The track editor's editing tool: turns the player's taps and drags into validated edits of the control points
/// of the course held by the editor course renderer, and keeps what the player sees of the editing state: a symbol
/// over every editable control point and over every start and finish position, a label for every location of the
/// area, the focus and buildable colours of the slope-segment overlay, the selection, a one-step undo of a drag and
/// the result of the last move.
///
/// Layout of a course: control points 0 and 1 are the start pair (5 m behind the start hut and at it), then the
/// player's gates, and once the course is finished its last two points are the finish pair (at the finish and 5 m
/// beyond). Every distance the tool measures is horizontal (x and z).
///
/// Symbols and labels are kept as records; with templates set in the scene data they are also drawn, as
/// SymbolElement and PoiElement instances kept in step with the records every frame.
class TrackEditorTool : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TrackEditorTool)
    using EGateType = TrackDefinition::EGateType;

    static constexpr float SYMBOL_SCALE_SPEED = 20.0f;
    static constexpr float SYMBOL_SCALE_SLALOM = 5.0f;
    /// Floor of every closeness test when a control point is created, metres.
    static constexpr float CP_MIN_DIST = 5.0f;
    static constexpr int STATE_DESELECTED = 0;
    static constexpr int STATE_SELECTED = 1;
    static constexpr int STATE_DELETE = 2;
    /// Nothing was created, or the request was refused.
    static constexpr int CP_RESULT_INVALID_AREA = -1;
    /// The finish pair was added: the course is finished.
    static constexpr int CP_RESULT_TRACK_FINISHED = -2;
    /// The course already has MAX_CONTROL_POINTS control points.
    static constexpr int CP_RESULT_MAXIMUM_REACHED = -3;
    /// The requested point lies too far from the last gate.
    static constexpr int CP_RESULT_TOO_FAR_FROM_TRACK = -4;
    static constexpr int MAX_CONTROL_POINTS = 150;
    /// Start and finish pairs: the outer point lies this far behind the start or beyond the finish, metres.
    static constexpr float ANCHOR_OFFSET = 5.0f;
    static constexpr float FINISH_WIDTH = 12.0f;
    /// Labels closer than this to a cluster's seed join its cluster, metres.
    static constexpr float POI_CLUSTER_DISTANCE = 150.0f;
    static constexpr float POI_DEFAULT_HEIGHT = 40.0f;

    static constexpr engine::Color COLOR_SELECTED{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr engine::Color COLOR_DESELECTED{0.1f, 0.7f, 1.0f, 1.0f};
    static constexpr engine::Color COLOR_DELETE{1.0f, 0.0f, 0.0f, 1.0f};

    enum class SelectionType : std::int32_t
    {
        None = 0,
        ControlPoint = 1,
        StartArea = 2,
        FinishArea = 3,
        Multi = 4,
        Other = 5,
    };

    enum class EMoveResult : std::int32_t
    {
        Ok = 0,
        HitBorder = 1,
        TooLong = 2,
        TooShort = 3,
        Delete = 4,
    };

    /// A symbol over a control point, start or finish position.
    struct Symbol
    {
        engine::Vector3 Position;
        engine::Quaternion Rotation;
        float Scale = 1.0f;
        engine::Color Color = COLOR_DESELECTED;
        int State = STATE_DESELECTED;
    };

    /// A floating location label.
    struct PoiSymbol
    {
        SelectionType PoiType = SelectionType::Other;
        std::int32_t Id = 0;
        std::string Name;
        engine::Vector3 Position;
        /// Marks the course's start or finish, or the player picked it.
        bool Selected = false;
        /// Metres from the camera (clustered labels, refreshed each frame).
        float Distance = 0.0f;
        /// Target and shown arrow length.
        float Height = POI_DEFAULT_HEIGHT;
        float CurrentHeight = POI_DEFAULT_HEIGHT;
        /// Index into Clusters(), -1 for none.
        int Cluster = -1;
        float Alpha = 1.0f;
        float Scale = 5.0f;
        engine::Quaternion Rotation;
        /// Text white when a start position allows the course's discipline, grey otherwise; green when selected.
        engine::Color TextColor{1.0f, 1.0f, 1.0f, 1.0f};
        /// Disciplines a start position allows (hidden for other labels).
        bool ShowsDownhill = false;
        bool ShowsSuperG = false;
        bool ShowsSlalom = false;
    };

    /// Labels close to each other; the seed first (indices into PoiSymbols()).
    struct PoiCluster
    {
        std::vector<int> PoiSymbols;
    };

    TrackEditorTool() = default;

    // ---- Scene data: templates of the drawn markers (none: that kind is kept as records only) ----
    SymbolElement* SymbolControlPoint = nullptr;
    SymbolElement* SymbolStart = nullptr;
    SymbolElement* SymbolFinish = nullptr;
    PoiElement* SymbolPoi = nullptr;
    /// Parent of the drawn labels; the tool's own transform when none. Symbols go under the tool's transform.
    engine::Transform* PoiRoot = nullptr;

    /// Brings the drawn markers in step with the records: instances are made from the templates or destroyed from
    /// the end until the counts fit, then placed, scaled and coloured. Runs every frame while initialised.
    void PresentMarkers();
    const std::vector<SymbolElement*>& TrackSymbolElements() const { return mTrackElements; }
    const std::vector<SymbolElement*>& StartSymbolElements() const { return mStartElements; }
    const std::vector<SymbolElement*>& FinishSymbolElements() const { return mFinishElements; }
    const std::vector<PoiElement*>& PoiElements() const { return mPoiElements; }

    void RemapReferences(const engine::CloneContext& context) override;

    // ---- Set-up ----

    /// Takes the course renderer whose definition is edited, the area's managers and the camera, initialises the
    /// segment manager, runs the buildable search, sets up the overlay, the symbols and labels, then refreshes the
    /// course. Runs again for the next course of the same area.
    engine::Task<void> Init(TrackRenderer* trackRenderer, TerrainManager* terrainManager,
                            SegmentManager* segmentManager, CameraManager* cameraManager, RaceTypeParams params,
                            TrackRaceType raceType);
    bool Initialized() const { return mCameraManager != nullptr; }
    /// Drops the camera (no longer initialised), the symbols, the labels and the overlay.
    void Close();

    // ---- Course state ----

    bool IsTrackStarted() const;
    bool IsTrackFinished() const;
    int ControlPointCount() const;
    TrackDefinition::ControlPoint* ControlPoint(int idx) const;
    /// The symbol of control point `idx`, or null.
    const Symbol* TrackSymbol(int idx) const;
    const std::vector<Symbol>& TrackSymbols() const { return mTrackSymbols; }
    const std::vector<Symbol>& StartSymbols() const { return mStartSymbols; }
    const std::vector<Symbol>& FinishSymbols() const { return mFinishSymbols; }
    const std::vector<PoiSymbol>& PoiSymbols() const { return mPoiSymbols; }
    const std::vector<PoiCluster>& PoiClusters() const { return mPoiClusters; }
    SelectionType GetSelectionType() const { return mSelectionType; }
    SelectionType LocationType() const { return mLocationType; }
    /// Symbol index of the selected control point (control-point index minus 2), -1 for none.
    int SelectedIndex() const { return mSelectedIdx; }
    TrackRenderer* GetTrackRenderer() const { return mTrackRenderer; }
    int UndoIndex() const { return mUndoCpIdx; }

    // ---- Locations and selection ----

    /// Emphasises the labels of `locationSelection` (and the selected ones).
    void DisplayLocations(SelectionType locationSelection);
    void SelectControlPoint(int idx);
    /// The editable control point nearest to the ground point within the pick radius (selected unless
    /// `dontDeselect`), or -1.
    int SelectControlPoint(const engine::Vector3& worldCoordinate, bool dontDeselect, float distLimit);
    void DeselectLastSelection();
    void SelectStartArea(std::int32_t id);
    void SelectFinishArea(std::int32_t id);
    /// The finish position lying in the same slope segment as the point (selected), or -1.
    std::int32_t SelectFinishArea(const engine::Vector3& worldCoordinate, float distLimit);
    /// The id of the label of the emphasised kind that a ray from the camera towards the point hits first, or -1.
    std::int32_t SelectLocator(const engine::Vector3& worldCoordinate) const;
    /// While start labels are emphasised, the start position whose label a ray from the camera towards the point
    /// picks; otherwise (or when it picks none) the first start position lying in the slope segment of the point, or
    /// null.
    StartPosition* GetStartAreaAtCoord(const engine::Vector3& worldCoordinate, float distLimit);

    // ---- Gate-distance rules ----

    float MinGateDist(int cpIdx) const;
    float MaxGateDist() const;
    bool IsTooClose(int cpIdx, const engine::Vector2& position) const;
    bool IsTooFar(int cpIdx, const engine::Vector2& position) const;
    /// Nearest index below `cpIdx` with a visible gate; 0 when none.
    int GetPrevControlPointIdxWithFlags(int cpIdx) const;
    /// Nearest index above `cpIdx` with a visible gate; the last index when none.
    int GetNextControlPointIdxWithFlags(int cpIdx) const;
    /// Whether hiding the gate of `cpIdx` keeps the gap between its visible neighbours legal.
    bool CanDeactivateGate(int cpIdx) const;

    void SetCreationParams(float width, float ice);
    void GetCreationParams(float& width, float& ice) const;
    float SymbolScale() const;

    // ---- Edits ----

    /// The player's tap: a gate of the discipline's type with the creation width and ice.
    engine::Task<int> CreateControlPoint(engine::Vector3 position);
    /// Inserts a gate near the course or appends one after the last gate: the new index, or a result code.
    engine::Task<int> CreateControlPoint(engine::Vector3 position, EGateType gateType, bool splitTime, float width,
                                         float ice);
    engine::Task<void> CreateControlPointAtStartArea(std::int32_t startAreaId);
    /// CP_RESULT_TRACK_FINISHED, CP_RESULT_TOO_FAR_FROM_TRACK, or -1.
    engine::Task<int> CreateControlPointAtFinishArea(std::int32_t finishAreaId);
    /// One drag step of control point `idx` towards the ground point.
    engine::Task<EMoveResult> MoveSelection(int idx, engine::Vector3 position);
    EMoveResult GetLastMoveResult() const { return mLastMoveResult; }
    void SaveControlPointUndoPos(int cpIdx);
    engine::Task<void> UndoControlPointMove(int cpIdx);
    /// Removes the control point (the caller refreshes the course renderer).
    void DeleteControlPoint(int idx);
    /// The buildable search and the overlay's colours.
    void UpdateSegmentRenderer();

    /// The corrected target of a move of control point `cpIdx` from `previousPos` towards `requestedPos`.
    engine::Vector2 FindValidPositionV2(const engine::Vector2& requestedPos, const engine::Vector2& previousPos,
                                        int cpIdx);
    /// The point itself or the nearest point 1 m inside the buildable segment `lastSegmentId` or its buildable
    /// neighbours; every buildable segment when that one is not buildable.
    engine::Vector2 GetClosestPointInNearbySegments(std::int32_t lastSegmentId, const engine::Vector2& point);

    /// The per-frame pass of the labels for an editor zoom value (0..1), camera pose and frame time.
    void UpdateLabels(float zoomValue, const engine::Vector3& cameraPosition, const engine::Quaternion& cameraRotation,
                      float unscaledDeltaTime);

protected:
    void Update() override;

private:
    void RefreshCPSymbols();
    void GenerateStaticSymbols();
    void GeneratePoiSymbols();
    void SetupPoiClusters();
    void SortPoisByDistance(const engine::Vector3& cameraPosition);
    void PlaceSymbol(Symbol& symbol, const TrackDefinition::ControlPoint& cp) const;
    void SetFocus(const engine::Vector2& position, float inner, float outer);
    void ClearFocus();
    /// The segment holding `point` (searched from `hint`), or null.
    SlopeSegment* SegmentAt(const engine::Vector2& point, std::int32_t hint = -1) const;
    std::int32_t SegmentIdAt(const engine::Vector2& point, std::int32_t hint = -1) const;
    static bool Buildable(const SlopeSegment* segment);
    TrackDefinition* Definition() const;
    engine::Vector2 Cp2d(int idx) const;
    StartPosition* FindStart(std::int32_t id) const;
    FinishPosition* FindFinish(std::int32_t id) const;
    engine::Task<void> RefreshCourse();
    engine::Task<void> RefreshPoint(TrackDefinition::ControlPoint* cp);

    TrackRenderer* mTrackRenderer = nullptr;
    TerrainManager* mTerrainManager = nullptr;
    SegmentManager* mSegmentManager = nullptr;
    SegmentRenderer* mSegmentRenderer = nullptr;
    CameraManager* mCameraManager = nullptr;
    std::vector<Symbol> mTrackSymbols;
    std::vector<Symbol> mStartSymbols;
    std::vector<Symbol> mFinishSymbols;
    std::vector<PoiSymbol> mPoiSymbols;
    std::vector<PoiCluster> mPoiClusters;
    SelectionType mSelectionType = SelectionType::None;
    SelectionType mLocationType = SelectionType::None;
    int mSelectedIdx = -1;
    float mCreationWidth = 15.0f;
    float mCreationIce = 0.0f;
    RaceTypeParams mRaceTypeParams;
    TrackRaceType mRaceType = TrackRaceType::Downhill;
    int mUndoCpIdx = -1;
    engine::Vector3 mUndoCpCoord;
    EMoveResult mLastMoveResult = EMoveResult::Ok;
    std::vector<SymbolElement*> mTrackElements;
    std::vector<SymbolElement*> mStartElements;
    std::vector<SymbolElement*> mFinishElements;
    std::vector<PoiElement*> mPoiElements;
};

} // namespace korveld
