#pragma once

#include "engine/async/IMillisecondClock.h"
#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/area/IdIndex.h"
#include "game/world/ISegmentManager.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korveld
{

class CameraManager;
class CameraTower;
class ConfigData;
class FinishArea;
class SegmentGroupManager;
class SegmentObjectGroup;
class SlopeSegment;
class StartArea;
class TrackRenderer;
class TreePolyArea;

/// Owns a ski area's slope segments as one graph: which segment holds a ground point, segments and object groups
/// by id, the searches that mark segments active (a course or free run) or buildable (track editor), the per-frame
/// level of detail of the objects on the active segments, and the start area, finish area and camera towers among
/// those objects. Ground points are world (x, z), metres.
///
/// The active searches are asynchronous: they wait for the end of the frame once more than MAX_TIME_PER_FRAME
/// milliseconds of work passed (clock: SetBudgetClock, the steady clock by default). Where they wait never changes
/// what they compute; the level of detail, cameras and racers may see a partly filled active list in between.
class SegmentManager : public engine::Component, public ISegmentManager
{
public:
    KV_COMPONENT_CLONE(SegmentManager)

    /// Work budget of the searches per frame, milliseconds.
    static constexpr int MAX_TIME_PER_FRAME = 50;

    /// Every segment of the area; the order of every scan (scene data in the race, rebuilt by Init in the editor).
    std::vector<SlopeSegment*> Segments;
    /// The course renderer the last course search used (cleared by the free search).
    korveld::TrackRenderer* TrackRenderer = nullptr;

    ~SegmentManager() override;

    /// The scene's segment manager (cached); logs "No SegmentManager in Scene" when there is none.
    static SegmentManager* Get();

    /// Race scene load: id table, group manager (initialised here), camera and settings.
    void Setup(SegmentGroupManager* sgm, CameraManager* cameraManager, const ConfigData* configData);
    /// Track editor start: every active slope segment on this object and below in hierarchy order; ids of 0 or less
    /// become the largest id + 1, + 2, ...; id table rebuilt; all segments inactive.
    void Init();
    /// Index table by id; a second segment with an id is logged and wins.
    void RecreateLookup();
    /// The segment with that id, or null.
    SlopeSegment* GetSegment(std::int32_t id);
    /// The object group of a segment id, or null (always null without a group manager).
    SegmentObjectGroup* GetSegmentObjectGroup(std::int32_t id);
    /// Id of a segment holding the point, or -1: the hinted segment, then its neighbours in link order, then every
    /// segment in list order.
    std::int32_t GetSegmentId(const engine::Vector2& point, std::int32_t lastSegmentId) override;

    void LodUpdate(const engine::Vector3& cameraPosition) override;
    /// The first in-use start area of the active segments' groups (logged; null and an error when none).
    StartArea* GetStartArea();
    /// The first finish area of the active segments' groups (null and an error when none or before any search).
    FinishArea* GetFinishArea();
    CameraTower* GetCameraTower(const engine::Vector2& position, std::int32_t lastSegmentId) override;
    CameraTower* GetCameraTowerGlobal(const engine::Vector2& position) override;
    bool IsNearbyTreeArea(const TreePolyArea* treePolyArea) const override;
    const std::vector<SlopeSegment*>& GetSegments() const override { return Segments; }
    /// Box over the active segments' bounds at height 0 (recomputed first); an empty box at the origin when no
    /// segment is active.
    engine::Bounds GetActiveSegmentBounds() override;
    /// Every segment active unless Disabled; forgets the nearby forests.
    void ActivateAllSegments();
    /// Every segment inactive; forgets the nearby forests.
    void DeactivateAllSegments();
    /// Forgets the nearby forests, then shows or hides every object of every group (forced).
    void SetAllObjectsVisible(bool visible);

    // ---- Searches ----

    /// Course search: every course sample from the start on goes to the first segment holding it; segments
    /// holding any become active and their objects follow (corridor rule); nearby forests collected. Does
    /// nothing without a renderer. Stores the renderer for the buildable search. A failure when the manager, the
    /// renderer, its samples or the segment list went or changed while the search waited for the next frame.
    engine::Task<engine::Result<void>> FindActiveSegments(korveld::TrackRenderer* trackRenderer);
    /// Free search: the segment and everything downhill of it; `block` never waits for the frame. An unknown id
    /// is logged, answered as a failure and leaves flags and objects unchanged.
    engine::Task<engine::Result<void>> FindActiveSegmentsFromSegment(std::int32_t segmentId, bool block) override;
    /// Free search from the segment whose group holds the start area `startAreaId`; an unknown id is logged,
    /// answered as a failure and changes nothing.
    engine::Task<engine::Result<void>> FindActiveSegmentsFromStart(std::int32_t startAreaId, bool block);
    /// Buildable search on the stored renderer's course: everything downhill of the last control point plus the
    /// ground between the later control points (uphill walks).
    void FindBuildableSegments();
    /// The first segment whose group's start area (in use or not) has that id.
    SlopeSegment* GetStartAreaSegment(std::int32_t startAreaId);
    /// Marks the segment and, recursively, every non-disabled neighbour linked Lower or Equal that is not yet
    /// active.
    void ActivateAllLowerSegments(SlopeSegment& segment);
    /// Uphill walk from `lowerSegment` over Higher and Equal links (never straight back to `previous`) to
    /// `upperSegment`, marking every segment on a path that reaches it. Each segment is explored once per walk, so
    /// cyclic or dense scene data cannot loop or explode.
    bool ActivateSegmentsFromTo(SlopeSegment* lowerSegment, SlopeSegment* upperSegment, SlopeSegment* previous);

    // ---- Authoring (edits scene data while an area is built; the running game never calls these) ----

    /// For each segment in list order: drops, scanning from the last, every link to a neighbour it no longer
    /// shares an edge with (one side; the neighbour drops its own when its turn comes); links it both ways with
    /// every other segment it shares an edge with (levels by mean ground height); recomputes its edge indices.
    /// Levels of links that stay are kept (Equal ones included).
    void FixSegmentConnections();
    /// True when the two centres are closer than the sum of the radii plus 5 m and some outline point of `a`
    /// lies closer than `maxDist` (metres) to some outline point of `b`.
    static bool HasMatchingPoints(SlopeSegment& a, SlopeSegment& b, float maxDist);
    /// Recomputes every segment's ground positions, then reprojects and recreates every spline placement of the
    /// loaded scenes.
    void ProjectToGround();
    /// Names each segment's object "Segment " + id + " " + description.
    void UpdateNames();

    /// The active segments in Segments order; null before the first search.
    const std::vector<SlopeSegment*>* ActiveSegments() const { return mActiveSegments ? &*mActiveSegments : nullptr; }
    SegmentGroupManager* GetSegmentGroupManager() const { return mSegmentGroupManager; }
    CameraManager* GetCameraManager() const { return mCameraManager; }
    std::int32_t CameraSegmentId() const { return mCameraSegmentId; }

    /// Clock of the searches' frame budget (null: the steady clock). Must outlive every running search.
    void SetBudgetClock(const engine::IMillisecondClock* clock) { mBudgetClock = clock; }
    /// End-of-frame waits taken by the searches so far.
    int BudgetWaits() const { return mBudgetWaits; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void OnDestroy() override;

private:
    enum class EWalkState : std::uint8_t
    {
        InProgress,
        Reached,
        Missed,
    };
    using WalkKey = std::pair<const SlopeSegment*, const SlopeSegment*>;
    bool WalkUphill(SlopeSegment* lowerSegment, SlopeSegment* upperSegment, SlopeSegment* previous,
                    std::map<WalkKey, EWalkState>& visited);
    void CollectNearbyTreeAreas();
    const engine::IMillisecondClock& BudgetClock() const;

    IdIndex mIdLookup;
    SegmentGroupManager* mSegmentGroupManager = nullptr;
    CameraManager* mCameraManager = nullptr;
    const ConfigData* mConfigData = nullptr;
    std::int32_t mCameraSegmentId = 0;
    std::optional<std::vector<SlopeSegment*>> mActiveSegments;
    /// Forests near the active segments in collection order; absent when no set is known.
    std::optional<std::vector<const TreePolyArea*>> mAreaDict;
    const engine::IMillisecondClock* mBudgetClock = nullptr;
    int mBudgetWaits = 0;
};

} // namespace korveld
