#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/course/TrackRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
}

namespace korveld
{

class CameraTower;
class ConfigData;
class FinishArea;
class ISlopeObject;
class SegmentManager;
class SlopeSegment;
class StartArea;
class TreeManager;
class TreePolyArea;

/// The objects standing on one slope segment, and for each neighbour the border objects that serve while this
/// segment is active and that neighbour is not (barriers along the edge of the used ground). The searches switch
/// them in and out of use through it, the level of detail asks it every frame, and the race finds its start and
/// finish areas and camera towers in it.
class SegmentObjectGroup : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SegmentObjectGroup)

    /// The border objects toward one neighbouring segment.
    struct AttachedSegmentData
    {
        std::int32_t SegmentId = 0;
        /// Scene references, each expected to carry a slope-object component.
        std::vector<engine::GameObject*> UsedWhenInactive;
    };

    /// Id of the slope segment the group belongs to (scene data).
    std::int32_t SegmentId = 0;
    /// Authoring: a point inside the segment.
    engine::Vector3 PositionAnchor;
    /// Objects on the segment, each expected to carry a slope-object component (scene references).
    std::vector<engine::GameObject*> UsedWhenActive;
    /// One entry per neighbouring segment.
    std::vector<AttachedSegmentData> AttachedSegments;
    /// Forest areas near the segment (scene references).
    std::vector<TreePolyArea*> NearbyTreeAreas;

    /// Builds the managed lists: the slope objects of UsedWhenActive (camera towers also into the tower list),
    /// then those of every UsedWhenInactive list; single objects (towers included) are moved to the end.
    void Setup();
    /// Hides every visible managed object when the camera is more than the visible distance beyond the segment's
    /// radius; otherwise lets every managed object run its own level of detail, in list order.
    void UpdateLod(const engine::Vector2& camPos2d, SlopeSegment* currentSegment, SlopeSegment& ownSegment,
                   const ConfigData* configData);
    /// Course search: objects of an active segment are in use unless intersectable and inside the course corridor
    /// built from the segment's samples `pointIndices`; border objects follow their neighbour's state. Everything
    /// is left hidden. With `dontDisable` the objects of an inactive segment keep their state.
    void UpdateManagedSlopeObjects(SlopeSegment& segment, const std::vector<TrackRenderer::SamplePoint>& samplePoints,
                                   const std::vector<int>& pointIndices, bool dontDisable);
    /// Free search: every object of an active segment in use, border objects as above.
    void UpdateManagedSlopeObjects(SlopeSegment& segment, bool dontDisable);
    /// Every object out of use and hidden (the active list forced hidden, the border lists not forced).
    void DeactivateAll();
    /// Shows or hides every object (forced), then recreates (showing) or frees (hiding) their meshes.
    void SetAllSlopeObjectsVisible(bool visible);
    /// OnQualitySettingsChanged on every managed object.
    void RefreshQualitySettings();

    /// The first start area of UsedWhenActive (in use or not); failing that the first in use on a border list, or
    /// any there with `returnInactive`.
    StartArea* GetStartArea(bool returnInactive) const;
    /// The first finish area of UsedWhenActive.
    FinishArea* GetFinishArea() const;
    /// The tower with the nearest planar centre (first on a tie); null without towers.
    CameraTower* GetClosestCamTower(const engine::Vector2& pos) const;
    /// The slope objects in use: UsedWhenActive first, then each border list in entry order.
    std::vector<ISlopeObject*> GetSlopeObjectsInUse() const;
    /// Crossing-number test of a point against an outline; an empty outline holds nothing.
    static bool IsInPoly(const engine::Vector2& point, const std::vector<engine::Vector2>& poly);

    bool IsStartArea() const { return GetStartArea(true) != nullptr; }
    bool IsFinishArea() const { return GetFinishArea() != nullptr; }
    const std::vector<CameraTower*>& CameraTowers() const { return mCameraObjects; }
    const std::vector<ISlopeObject*>& ManagedSlopeObjects() const { return mManagedSlopeObjects; }

    // ---- Authoring ----

    /// The target segment id in an object name made of parts joined by "-" or "_" whose second to last part ends
    /// with "seg" (any case): "fence_seg_12" gives 12. -1 otherwise.
    static std::int32_t GetSegFromName(const std::string& name);
    /// Moves the single objects to the front of UsedWhenActive by swaps.
    void OrderObjects();
    /// OrderObjects, Setup, then Recreate on every managed object.
    void RecreateAll();
    /// NearbyTreeAreas anew with the scene's segment manager and tree manager (see the overload); a missing
    /// segment manager is logged as a warning.
    void RefreshNearbyTreeAreas();
    /// NearbyTreeAreas anew: every forest of `treeManager` whose bounding circle comes within 50 m of the
    /// segment's and whose outline passes within 30 m of some corner of the segment or has a corner on the
    /// segment. Empty (with the error "could not find SlopeSegment") when the segment is unknown; empty without a
    /// tree manager.
    void RefreshNearbyTreeAreas(SegmentManager* segmentManager, const TreeManager* treeManager);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void ApplyBorderObjects(SlopeSegment& segment);

    std::vector<ISlopeObject*> mManagedSlopeObjects;
    std::vector<CameraTower*> mCameraObjects;
};

} // namespace korveld
