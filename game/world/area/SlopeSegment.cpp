/*
 * Answers whether ground-plane points lie in a polygonal slope segment, caches the ground height
 * under its outline, and keeps two-way links to neighbouring segments. Points is the outline and
 * mPositions3d its ground cache, matched index by index; height queries and edits call
 * EnsurePositions first so that both have the same length. Edits snap to other segments found
 * through SegmentManager, link when two consecutive outline points match, then recompute the
 * bounds.
 */
#include "game/world/area/SlopeSegment.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/world/area/SegmentManager.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// Strict box test against bounds already computed.
bool StrictlyInside(const Vector2& lo, const Vector2& hi, const Vector2& p)
{
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y;
}

/// Ground under (x, z): the hit of a ray from `fromHeight` straight down, at most `length` metres long.
bool GroundBelow(const Vector3& from, float length, engine::RaycastHit& hit)
{
    return engine::Physics::Raycast(from, Vector3(0.0f, -1.0f, 0.0f), hit, length);
}

} // namespace

bool SlopeSegment::IsInSegment(const Vector2& point)
{
    return IsPointInBounds(point) && IsPointInPolyConcave(Points, point);
}

void SlopeSegment::GetContainedPoints(const std::vector<TrackRenderer::SamplePoint>& samplePoints,
                                      const std::vector<int>& pointsToCheck, std::vector<int>& pointsInside,
                                      std::vector<int>& pointsOutside)
{
    // Both outputs are cleared before the input is read, so neither may be the same vector as
    // pointsToCheck.
    pointsInside.clear();
    pointsOutside.clear();
    CalculateBounds();
    // Unlike CheckIfActive, this call can switch a segment off: the flag stays false unless a
    // point below proves to be inside.
    mIsActive = false;
    const Vector2 lo = BoundMin();
    const Vector2 hi = BoundMax();
    for (int index : pointsToCheck)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= samplePoints.size())
        {
            // A bad index goes to the outside list, so the two lists together hold as many entries
            // as the input.
            pointsOutside.push_back(index);
            continue;
        }
        const Vector2 p = samplePoints[static_cast<std::size_t>(index)].Position2d();
        if (StrictlyInside(lo, hi, p) && IsPointInPolyConcave(Points, p))
        {
            pointsInside.push_back(index);
            mIsActive = true;
        }
        else
        {
            pointsOutside.push_back(index);
        }
    }
}

bool SlopeSegment::CheckIfActive(const Vector2& point, bool /*onlyEnable*/)
{
    CalculateBounds();
    if (StrictlyInside(BoundMin(), BoundMax(), point) && IsPointInPolyConcave(Points, point))
    {
        mIsActive = true;
        return true;
    }
    return false;
}

bool SlopeSegment::CheckIfActive(const std::vector<Vector2>& pointsToCheck, bool onlyEnable)
{
    for (const Vector2& p : pointsToCheck)
    {
        if (CheckIfActive(p, onlyEnable))
        {
            return true;
        }
    }
    return false;
}

void SlopeSegment::EnsurePositions()
{
    // Only a missing cache or a different count triggers a rebuild. A point moved directly in
    // Points keeps its old cached position until InitPositions runs; SetPosition updates both.
    if (mPositions3d.empty() || mPositions3d.size() != Points.size())
    {
        InitPositions();
    }
}

float SlopeSegment::Height()
{
    EnsurePositions();
    if (mPositions3d.empty())
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const Vector3& p : mPositions3d)
    {
        sum += p.y;
    }
    return sum / static_cast<float>(mPositions3d.size());
}

float SlopeSegment::MaxHeight()
{
    EnsurePositions();
    if (mPositions3d.empty())
    {
        return 0.0f;
    }
    // Starting from the lowest finite float gives the true maximum even when all heights are
    // negative; numeric_limits<float>::min() is a small positive number and would not.
    float best = -std::numeric_limits<float>::max();
    for (const Vector3& p : mPositions3d)
    {
        best = std::max(best, p.y);
    }
    return best;
}

float SlopeSegment::MinHeight()
{
    EnsurePositions();
    if (mPositions3d.empty())
    {
        return 0.0f;
    }
    float best = std::numeric_limits<float>::max();
    for (const Vector3& p : mPositions3d)
    {
        best = std::min(best, p.y);
    }
    return best;
}

Vector3 SlopeSegment::Center3d()
{
    if (mPositions3d.empty())
    {
        return Vector3::Zero();
    }
    Vector3 sum = Vector3::Zero();
    for (const Vector3& p : mPositions3d)
    {
        sum += p;
    }
    return sum / static_cast<float>(mPositions3d.size());
}

void SlopeSegment::InitPositions()
{
    mPositions3d.clear();
    mPositions3d.reserve(Points.size());
    for (const Vector2& p : Points)
    {
        engine::RaycastHit hit;
        // The ray starts at 10,000 m and is 10,000 m long, so it ends at height 0 and lower ground
        // counts as a miss. Either branch adds one entry, which keeps cache and Points indices
        // equal.
        if (GroundBelow(Vector3(p.x, 10000.0f, p.y), 10000.0f, hit))
        {
            mPositions3d.push_back(hit.point);
        }
        else
        {
            mPositions3d.emplace_back(p.x, 0.0f, p.y);
        }
    }
}

Vector3 SlopeSegment::GetPosition(int idx)
{
    EnsurePositions();
    if (idx < 0 || static_cast<std::size_t>(idx) >= mPositions3d.size())
    {
        return Vector3::Zero();
    }
    return mPositions3d[static_cast<std::size_t>(idx)];
}

const SlopeSegment::AttachedSegmentData* SlopeSegment::GetAttachedSegmentForEdge(int edgeIdx) const
{
    for (const AttachedSegmentData& link : AttachedSegments)
    {
        if (link.EdgeIdx == edgeIdx)
        {
            return &link;
        }
    }
    return nullptr;
}

bool SlopeSegment::MatchesAnyPoint(const Vector2& point) const
{
    for (const Vector2& q : Points)
    {
        if ((q - point).SqrMagnitude() <= MATCH_DISTANCE_SQR)
        {
            return true;
        }
    }
    return false;
}

int SlopeSegment::GetSharedEdgeIdx(const SlopeSegment& segment) const
{
    const std::size_t n = Points.size();
    // One point cannot form an edge; touching at a single point is no shared edge.
    if (n < 2 || segment.Points.empty())
    {
        return -1;
    }
    bool previousMatches = segment.MatchesAnyPoint(Points[0]);
    // Running i up to n with the modulo includes the closing edge. With four points of which 3 and
    // 0 match, i = 4 tests point 0 while previousMatches holds point 3, and the result is edge 3.
    for (std::size_t i = 1; i <= n; ++i)
    {
        const bool matches = segment.MatchesAnyPoint(Points[i % n]);
        if (previousMatches && matches)
        {
            return static_cast<int>(i - 1);
        }
        previousMatches = matches;
    }
    return -1;
}

bool SlopeSegment::DoesShareEdgeWith(const SlopeSegment& segment) const
{
    return GetSharedEdgeIdx(segment) >= 0;
}

SlopeSegment::ELevel SlopeSegment::GetLevelRelatedToSegment(SlopeSegment& segment)
{
    // The level describes the neighbour: with mean heights of 100 here and 150 there the answer is
    // Higher. Equal means give Lower, seen from either side.
    return Height() < segment.Height() ? ELevel::Higher : ELevel::Lower;
}

SlopeSegment::AttachedSegmentData* SlopeSegment::FindLink(const SlopeSegment* segment)
{
    for (AttachedSegmentData& link : AttachedSegments)
    {
        if (link.Segment == segment)
        {
            return &link;
        }
    }
    return nullptr;
}

bool SlopeSegment::AddAttachedSegment(SlopeSegment* segment)
{
    if (segment == nullptr || segment == this || FindLink(segment) != nullptr)
    {
        return false;
    }
    // The link must be stored before the call on the neighbour. That call comes back to this
    // method, where FindLink then finds the entry and ends the recursion; in reverse order the two
    // segments would call each other without end.
    AttachedSegments.push_back({segment, GetLevelRelatedToSegment(*segment), GetSharedEdgeIdx(*segment)});
    segment->AddAttachedSegment(this);
    return true;
}

void SlopeSegment::RefreshEdgeIndices()
{
    for (AttachedSegmentData& link : AttachedSegments)
    {
        link.EdgeIdx = link.Segment != nullptr ? GetSharedEdgeIdx(*link.Segment) : -1;
    }
}

bool SlopeSegment::SnapPosition(const Vector3& position, Vector3& snappedPos, SlopeSegment*& snappedSegment)
{
    snappedSegment = nullptr;
    SegmentManager* manager = SegmentManager::Get();
    if (manager == nullptr)
    {
        return false;
    }
    const Vector2 p(position.x, position.z);
    for (std::size_t s = 0; s < manager->Segments.size(); ++s)
    {
        SlopeSegment* other = manager->Segments[s];
        if (other == nullptr || other == this || !other->IsInBounds(p, 100.0f))
        {
            continue;
        }
        for (std::size_t i = 0; i < other->Points.size(); ++i)
        {
            // The limit is 2 m squared, measured on the ground plane: an offset of 1 m by 1.5 m
            // gives 3.25 and snaps. The first match in manager order wins, even if a later point
            // is nearer. snappedPos is written on a match alone, so callers can preset it with the
            // unsnapped position.
            if ((other->Points[i] - p).SqrMagnitude() <= 4.0f)
            {
                snappedPos = other->GetPosition(static_cast<int>(i));
                snappedSegment = other;
                engine::Log::Info("point snapped to segment " + std::to_string(s));
                return true;
            }
        }
    }
    return false;
}

void SlopeSegment::AddPoint(const Vector3& point)
{
    Vector3 snapped = point;
    SlopeSegment* other = nullptr;
    const bool didSnap = SnapPosition(point, snapped, other);
    // The cache must be in step before Points grows. Were the point added first, a rebuild would
    // already include it and the push below would leave one entry too many.
    EnsurePositions();
    Points.emplace_back(snapped.x, snapped.z);
    mPositions3d.push_back(snapped);
    // One snapped corner is not enough for a link; a neighbouring outline point must match too. An
    // existing link keeps its stored edge and level.
    if (didSnap && other != nullptr && DoesShareEdgeWith(*other))
    {
        AddAttachedSegment(other);
    }
    CalculateBounds();
}

void SlopeSegment::SetPosition(int idx, const Vector3& pos)
{
    if (idx < 0 || static_cast<std::size_t>(idx) >= Points.size())
    {
        engine::Log::Error("SetPosition: point index " + std::to_string(idx) + " outside the segment");
        return;
    }
    Vector3 snapped = pos;
    SlopeSegment* other = nullptr;
    const bool didSnap = SnapPosition(pos, snapped, other);
    // The index was checked against Points alone; this call gives the cache an entry for it before
    // the write below.
    EnsurePositions();
    engine::RaycastHit hit;
    // The ray spans 5,000 m above to 5,000 m below the snapped position, which is kept on a miss.
    const Vector3 ground = GroundBelow(snapped + Vector3(0.0f, 5000.0f, 0.0f), 10000.0f, hit) ? hit.point : snapped;
    mPositions3d[static_cast<std::size_t>(idx)] = ground;
    Points[static_cast<std::size_t>(idx)] = Vector2(ground.x, ground.z);
    if (didSnap && other != nullptr && DoesShareEdgeWith(*other))
    {
        AddAttachedSegment(other);
    }
    CalculateBounds();
}

void SlopeSegment::PropagateLevelsToAttachedSegments()
{
    for (const AttachedSegmentData& link : AttachedSegments)
    {
        if (link.Segment == nullptr)
        {
            continue;
        }
        // This segment's levels overwrite the neighbour's; a neighbour without a link back is left
        // alone.
        if (AttachedSegmentData* back = link.Segment->FindLink(this))
        {
            back->Level = link.Level == ELevel::Higher  ? ELevel::Lower
                          : link.Level == ELevel::Lower ? ELevel::Higher
                                                        : ELevel::Equal;
        }
    }
}

bool SlopeSegment::GetEdgeMinMaxHeight(SlopeSegment& segment, float& minHeight, float& maxHeight)
{
    const int edge = GetSharedEdgeIdx(segment);
    if (edge < 0)
    {
        engine::Log::Error("segments " + GetName() + " and " + segment.GetName() + " do not share an edge");
        return false;
    }
    const float a = GetPosition(edge).y;
    // The modulo closes the outline: edge 3 of four joins points 3 and 0. The heights come from
    // this segment's cache, not the neighbour's.
    const float b = GetPosition((edge + 1) % static_cast<int>(Points.size())).y;
    minHeight = std::min(a, b);
    maxHeight = std::max(a, b);
    return true;
}

void SlopeSegment::RemapReferences(const engine::CloneContext& context)
{
    for (AttachedSegmentData& link : AttachedSegments)
    {
        context.Remap(link.Segment);
    }
}

} // namespace korveld
