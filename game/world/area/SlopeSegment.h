#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "game/course/TrackRenderer.h"
#include "game/world/PolyArea.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// One slope segment of a ski area: a polygon on the ground plane (x = world x, y = world z, metres) that shares
/// edges with its neighbours. The segment graph answers which segment holds a point; the searches mark segments
/// active (used by a course or free run) or buildable (where the editor lets a course go).
class SlopeSegment : public PolyArea
{
public:
    KV_COMPONENT_CLONE(SlopeSegment)

    /// Height of a linked neighbour relative to the owner of the link. Stored numbers are fixed.
    enum class ELevel : std::int32_t
    {
        Higher = 0,
        Lower = 1,
        Equal = 2,
    };

    /// One link to a neighbouring segment.
    struct AttachedSegmentData
    {
        /// The neighbour (scene reference, not owned).
        SlopeSegment* Segment = nullptr;
        ELevel Level = ELevel::Lower;
        /// Index e of the owner's edge Points[e] -> Points[(e + 1) mod n] shared with the neighbour; -1 when none.
        std::int32_t EdgeIdx = -1;
    };

    /// Links in stored order (scene data).
    std::vector<AttachedSegmentData> AttachedSegments;
    /// Unique within the area, 0 and above (scene data).
    std::int32_t Id = 0;
    /// Free text used in object names and messages.
    std::string Description;
    /// The downhill spread does not enter a disabled segment; without a course it is not buildable.
    bool Disabled = false;

    /// Squared distance (m^2) at or below which two outline points match.
    static constexpr float MATCH_DISTANCE_SQR = 1.0f;

    bool IsActive() const { return mIsActive; }
    void SetActive(bool active) { mIsActive = active; }
    void Deactivate() { mIsActive = false; }

    /// Strictly within the bounds (limits excluded) and inside the polygon. Runs per racer per fixed step: the box
    /// test comes first.
    bool IsInSegment(const engine::Vector2& point);
    /// Computes the bounds, centre and radius when they are not yet computed (degenerate).
    void EnsureBoundsComputed() { EnsureBounds(); }
    /// Splits `pointsToCheck` (indices into `samplePoints`) into those inside (strict bounds and polygon) and the
    /// rest, both in the given order; recomputes the bounds; the active flag becomes whether any is inside.
    void GetContainedPoints(const std::vector<TrackRenderer::SamplePoint>& samplePoints,
                            const std::vector<int>& pointsToCheck, std::vector<int>& pointsInside,
                            std::vector<int>& pointsOutside);
    /// Recomputes the bounds; marks the segment active and answers true when the point lies strictly inside.
    /// Never clears the flag (`onlyEnable` is accepted for the callers' symmetry).
    bool CheckIfActive(const engine::Vector2& point, bool onlyEnable);
    /// List form: true (and active) at the first point inside.
    bool CheckIfActive(const std::vector<engine::Vector2>& pointsToCheck, bool onlyEnable);

    /// Mean world height of the ground under the outline points, metres (0 without points).
    float Height();
    float MaxHeight();
    float MinHeight();
    /// Mean of the cached ground positions; zero without points.
    engine::Vector3 Center3d();

    /// Rebuilds the ground cache: a ray from 10,000 m straight down per point; (x, 0, z) on a miss.
    void InitPositions();
    /// Cached ground position of point `idx` (the cache is rebuilt when missing or out of step with Points); the
    /// zero vector outside 0 .. n - 1.
    engine::Vector3 GetPosition(int idx);

    /// The first link, in stored order, whose EdgeIdx equals `edgeIdx`; null when none.
    const AttachedSegmentData* GetAttachedSegmentForEdge(int edgeIdx) const;
    /// Whether two consecutive points of this outline (closing edge included) each match a point of `segment`.
    bool DoesShareEdgeWith(const SlopeSegment& segment) const;
    /// Index of the first shared edge; -1 when none (also without points).
    int GetSharedEdgeIdx(const SlopeSegment& segment) const;
    /// Higher when this segment's mean height is below the neighbour's, else Lower (Equal is never derived).
    ELevel GetLevelRelatedToSegment(SlopeSegment& segment);
    /// Links both ways (level and edge seen from each side). False for this segment or an existing neighbour.
    bool AddAttachedSegment(SlopeSegment* segment);
    /// Recomputes EdgeIdx of every link; levels stay as stored.
    void RefreshEdgeIndices();

    // ---- Authoring (edits scene data while an area is built; the running game never calls these) ----

    /// Snaps to the first point within 2 m of another segment of the segment manager (bounds widened by 100 m).
    bool SnapPosition(const engine::Vector3& position, engine::Vector3& snappedPos, SlopeSegment*& snappedSegment);
    /// Appends a point (snapped; links the segments when they now share an edge).
    void AddPoint(const engine::Vector3& point);
    /// Moves point `idx` (snapped and linked like AddPoint); the cache takes the ground under it.
    void SetPosition(int idx, const engine::Vector3& pos);
    /// Gives every neighbour's link back the opposite level (Higher <-> Lower, Equal stays).
    void PropagateLevelsToAttachedSegments();
    /// Lower and higher cached height of the shared edge's two points; false (logged) without a shared edge.
    bool GetEdgeMinMaxHeight(SlopeSegment& segment, float& minHeight, float& maxHeight);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void EnsurePositions();
    bool MatchesAnyPoint(const engine::Vector2& point) const;
    AttachedSegmentData* FindLink(const SlopeSegment* segment);

    bool mIsActive = false;
    std::vector<engine::Vector3> mPositions3d;
};

} // namespace korveld
