/*
 * Switches the objects standing on one slope segment in and out of use, hides them by camera
 * distance, and finds start areas, finish areas and camera towers among them. The authored lists
 * UsedWhenActive and AttachedSegments are the source of everything; Setup derives the managed and
 * tower lists from them. UpdateLod, RefreshQualitySettings and GetClosestCamTower read only those
 * derived lists, so they find nothing before Setup and miss later edits until it runs again. The
 * search updates walk the authored lists directly: they decide what is in use and leave the
 * objects of an active segment hidden until the level of detail runs. The remaining methods serve
 * authoring: ids from object names, list order, meshes and nearby forests.
 */
#include "game/world/area/SegmentObjectGroup.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/ConfigData.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/world/CameraTower.h"
#include "game/world/ISlopeObject.h"
#include "game/world/SingleObject.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SlopeSegment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace korveld
{

using engine::GameObject;
using engine::Vector2;

namespace
{

// Passes null through, so callers can hand over unassigned list entries and need only one check on
// the result.
ISlopeObject* SlopeObjectOf(const GameObject* object)
{
    return object != nullptr ? object->GetComponent<ISlopeObject>() : nullptr;
}

// Zero counts as positive. IsInPoly relies on this to give an outline corner at exactly the
// point's height one definite side.
int SignOf(float v)
{
    return v >= 0.0f ? 1 : -1;
}

/// Visible distance of whole segments; the Medium quality value stands in when no settings are loaded.
float SegmentVisibleDistance(const ConfigData* configData)
{
    return configData != nullptr ? configData->SegmentVisibleDistance() : 300.0f;
}

} // namespace

// Clears both lists first, so it can be run again without duplicates. Only objects with a
// slope-object component get in, and a tower counts for the tower list only when it stands in
// UsedWhenActive; towers on border lists are managed but never offered as the closest camera.
void SegmentObjectGroup::Setup()
{
    mManagedSlopeObjects.clear();
    mCameraObjects.clear();
    for (GameObject* object : UsedWhenActive)
    {
        if (object == nullptr)
        {
            engine::Log::Error("SegmentObjectGroup " + GetName() + " has unassigned entries in UsedWhenActive");
            continue;
        }
        ISlopeObject* slopeObject = SlopeObjectOf(object);
        if (slopeObject == nullptr)
        {
            continue;
        }
        mManagedSlopeObjects.push_back(slopeObject);
        if (CameraTower* tower = object->GetComponent<CameraTower>())
        {
            mCameraObjects.push_back(tower);
        }
    }
    for (const AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject* object : entry.UsedWhenInactive)
        {
            if (ISlopeObject* slopeObject = SlopeObjectOf(object))
            {
                mManagedSlopeObjects.push_back(slopeObject);
            }
        }
    }
    // Single objects (towers included) go last; a stable partition keeps the authored order within each kind.
    std::stable_partition(mManagedSlopeObjects.begin(), mManagedSlopeObjects.end(),
                          [](ISlopeObject* o) { return dynamic_cast<SingleObject*>(o) == nullptr; });
}

void SegmentObjectGroup::UpdateLod(const Vector2& camPos2d, SlopeSegment* currentSegment, SlopeSegment& ownSegment,
                                   const ConfigData* configData)
{
    const float d = (ownSegment.Center() - camPos2d).Magnitude();
    // Measured from the edge of the segment's bounding circle, not its centre. With a visible
    // distance of 300 and a radius of 80, a camera 390 m from the centre gives 310 and hides the
    // group; at 380 m it gives exactly 300 and the objects still run their own level of detail.
    if (d - ownSegment.Radius() > SegmentVisibleDistance(configData))
    {
        for (ISlopeObject* o : mManagedSlopeObjects)
        {
            // A group that stays far away costs one check per object here, with no repeated
            // SetVisible calls.
            if (o->IsVisible())
            {
                o->SetVisible(false, false);
            }
        }
        return;
    }
    for (ISlopeObject* o : mManagedSlopeObjects)
    {
        o->UpdateLod(camPos2d, currentSegment, configData);
    }
}

// The indices must be valid positions in `samplePoints`; they are not checked. Their order matters
// too, because consecutive entries are joined into one corridor, even where the course left the
// segment and came back.
void SegmentObjectGroup::UpdateManagedSlopeObjects(SlopeSegment& segment,
                                                   const std::vector<TrackRenderer::SamplePoint>& samplePoints,
                                                   const std::vector<int>& pointIndices, bool dontDisable)
{
    // Holds both corridor sides interleaved: the sample at position k of `pointIndices` puts one
    // side at 2k and the other at 2k + 1. The outline loops below depend on this layout.
    std::vector<Vector2> edgePoints;
    std::vector<Vector2> outline;
    const bool active = segment.IsActive();
    if (active)
    {
        const int n = static_cast<int>(pointIndices.size());
        auto at = [&](int k) -> const TrackRenderer::SamplePoint&
        { return samplePoints[static_cast<std::size_t>(pointIndices[static_cast<std::size_t>(k)])]; };
        edgePoints.reserve(static_cast<std::size_t>(2 * n));
        for (int k = 0; k < n; ++k)
        {
            const Vector2 p = at(k).Position2d();
            // The course direction at a sample runs from the one before to the one after. Clamping
            // the positions makes the first and last sample use their single neighbour instead of
            // reading outside the list.
            const Vector2 a = at(std::max(0, k - 1)).Position2d();
            const Vector2 b = at(std::min(n - 1, k + 1)).Position2d();
            const Vector2 d = (b - a).Normalized();
            // The direction turned by a right angle, pointing across the course. A sample at (0,
            // 0) heading along (0, 1) with width 10 gives m = (1, 0) and the edge points (5, 0)
            // and (-5, 0).
            const Vector2 m(d.y, -d.x);
            const float w = at(k).Width;
            edgePoints.push_back(p + m * (w / 2.0f));
            edgePoints.push_back(p - m * (w / 2.0f));
        }
        // Every fifth sample forward on one side and back on the other; the two sides only sample the same
        // indices when n - 1 is a multiple of 5.
        for (int k = 0; k < n; k += 5)
        {
            outline.push_back(edgePoints[static_cast<std::size_t>(2 * k)]);
        }
        // Going backwards from the last sample keeps the outline a single loop around the
        // corridor. With n = 12 the first side takes positions 0, 5 and 10, this one 11, 6 and 1.
        // The index must stay signed, since the loop ends when it drops below zero.
        for (int k = n - 1; k >= 0; k -= 5)
        {
            outline.push_back(edgePoints[static_cast<std::size_t>(2 * k + 1)]);
        }
    }
    for (GameObject* object : UsedWhenActive)
    {
        ISlopeObject* o = SlopeObjectOf(object);
        if (o == nullptr)
        {
            engine::Log::Error("SegmentObjectGroup " + GetName() + ": object " +
                               (object != nullptr ? object->GetName() : std::string("<missing>")) +
                               " has no slope-object component");
            continue;
        }
        if (active)
        {
            // Objects that are not intersectable stay in use even in the middle of the course. The
            // others are tested twice: by their own position against the thinned outline, then
            // against the edge points of every sample, which the outline mostly skips.
            const bool crossed =
                o->IsIntersectable() && (IsInPoly(o->Position2d(), outline) || o->IntersectsWithAnyPoint(edgePoints));
            o->SetInUse(!crossed);
            o->SetVisible(false, true);
        }
        else if (!dontDisable)
        {
            o->SetInUse(false);
        }
    }
    // Runs whatever `dontDisable` says, so the border objects of an inactive segment still go out
    // of use.
    ApplyBorderObjects(segment);
}

// There is no course to keep clear here, so intersectable objects stay in use as well.
void SegmentObjectGroup::UpdateManagedSlopeObjects(SlopeSegment& segment, bool dontDisable)
{
    const bool active = segment.IsActive();
    for (GameObject* object : UsedWhenActive)
    {
        ISlopeObject* o = SlopeObjectOf(object);
        if (o == nullptr)
        {
            engine::Log::Error("SegmentObjectGroup " + GetName() + ": object " +
                               (object != nullptr ? object->GetName() : std::string("<missing>")) +
                               " has no slope-object component");
            continue;
        }
        if (active)
        {
            o->SetInUse(true);
            o->SetVisible(false, true);
        }
        else if (!dontDisable)
        {
            o->SetInUse(false);
        }
    }
    ApplyBorderObjects(segment);
}

// Reads the active flags of the segment and its neighbours, so a search has to finish marking
// segments before it updates any group. Otherwise a barrier is placed toward a neighbour that
// becomes active afterwards.
void SegmentObjectGroup::ApplyBorderObjects(SlopeSegment& segment)
{
    for (const SlopeSegment::AttachedSegmentData& link : segment.AttachedSegments)
    {
        if (link.Segment == nullptr)
        {
            continue;
        }
        // If this segment is active, neighbour 7 is active and neighbour 9 is not, the entries for
        // 9 come into use and those for 7 go out. If this segment is inactive, both go out.
        const bool inUse = segment.IsActive() && !link.Segment->IsActive();
        for (const AttachedSegmentData& entry : AttachedSegments)
        {
            // Links and entries are matched by id, not by position. An entry whose id matches no
            // link of the segment keeps its state.
            if (entry.SegmentId != link.Segment->Id)
            {
                continue;
            }
            for (GameObject* object : entry.UsedWhenInactive)
            {
                if (ISlopeObject* o = SlopeObjectOf(object))
                {
                    o->SetInUse(inUse);
                    o->SetVisible(false, true);
                }
            }
        }
    }
}

// Works on the authored lists, so it also reaches objects when Setup has not run; missing entries
// are skipped without a log.
void SegmentObjectGroup::DeactivateAll()
{
    for (GameObject* object : UsedWhenActive)
    {
        if (ISlopeObject* o = SlopeObjectOf(object))
        {
            o->SetInUse(false);
            o->SetVisible(false, true);
        }
    }
    for (const AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject* object : entry.UsedWhenInactive)
        {
            if (ISlopeObject* o = SlopeObjectOf(object))
            {
                o->SetInUse(false);
                o->SetVisible(false, false);
            }
        }
    }
}

void SegmentObjectGroup::SetAllSlopeObjectsVisible(bool visible)
{
    // The error text reads the object's name, so both loops below must filter out null entries
    // before calling this.
    auto apply = [&](GameObject* object)
    {
        ISlopeObject* o = SlopeObjectOf(object);
        if (o == nullptr)
        {
            engine::Log::Error("SegmentObjectGroup " + GetName() + ": object " + object->GetName() +
                               " has no slope-object component");
            return;
        }
        o->SetVisible(visible, true);
        if (visible)
        {
            o->Recreate();
        }
        else
        {
            o->ReleaseMeshData();
        }
    };
    if (UsedWhenActive.empty())
    {
        engine::Log::Warning("SegmentObjectGroup " + GetName() + " has no Active Objects");
    }
    for (GameObject* object : UsedWhenActive)
    {
        if (object == nullptr)
        {
            engine::Log::Error("SegmentObjectGroup " + GetName() + " has missing Objects in UsedWhenActive list");
            continue;
        }
        apply(object);
    }
    if (AttachedSegments.empty())
    {
        engine::Log::Error("SegmentObjectGroup " + GetName() + " has no attached segments");
    }
    for (const AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject* object : entry.UsedWhenInactive)
        {
            if (object == nullptr)
            {
                engine::Log::Error("SegmentObjectGroup " + GetName() + " Attached Segment not assigned");
                continue;
            }
            apply(object);
        }
    }
}

// Reaches an object once for each time it is listed, and does nothing while the managed list is
// empty.
void SegmentObjectGroup::RefreshQualitySettings()
{
    for (ISlopeObject* o : mManagedSlopeObjects)
    {
        o->OnQualitySettingsChanged();
    }
}

StartArea* SegmentObjectGroup::GetStartArea(bool returnInactive) const
{
    for (GameObject* object : UsedWhenActive)
    {
        if (object == nullptr)
        {
            continue;
        }
        if (StartArea* area = object->GetComponent<StartArea>())
        {
            return area;
        }
    }
    for (const AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject* object : entry.UsedWhenInactive)
        {
            if (object == nullptr)
            {
                continue;
            }
            StartArea* area = object->GetComponent<StartArea>();
            // A start area out of use does not end the search unless `returnInactive` is set; a
            // later border list may still hold one in use.
            if (area != nullptr && (area->IsInUse() || returnInactive))
            {
                return area;
            }
        }
    }
    return nullptr;
}

FinishArea* SegmentObjectGroup::GetFinishArea() const
{
    for (GameObject* object : UsedWhenActive)
    {
        if (object == nullptr)
        {
            continue;
        }
        if (FinishArea* area = object->GetComponent<FinishArea>())
        {
            return area;
        }
    }
    return nullptr;
}

// Compares squared distances, which rank the towers the same way without a square root.
CameraTower* SegmentObjectGroup::GetClosestCamTower(const Vector2& pos) const
{
    CameraTower* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (CameraTower* tower : mCameraObjects)
    {
        const float d = (tower->GetPlanarCenter() - pos).SqrMagnitude();
        // The null check accepts the first tower whatever its distance, so a group with towers
        // never answers null. The strict comparison keeps the earlier tower on a tie.
        if (best == nullptr || d < bestDistance)
        {
            best = tower;
            bestDistance = d;
        }
    }
    return best;
}

// An object named on several lists appears once for each of them.
std::vector<ISlopeObject*> SegmentObjectGroup::GetSlopeObjectsInUse() const
{
    std::vector<ISlopeObject*> out;
    for (GameObject* object : UsedWhenActive)
    {
        ISlopeObject* o = SlopeObjectOf(object);
        if (o != nullptr && o->IsInUse())
        {
            out.push_back(o);
        }
    }
    for (const AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject* object : entry.UsedWhenInactive)
        {
            ISlopeObject* o = SlopeObjectOf(object);
            if (o != nullptr && o->IsInUse())
            {
                out.push_back(o);
            }
        }
    }
    return out;
}

// Counts the outline edges crossed on the side of smaller x; an odd count means inside. For the
// square (0, 0), (4, 0), (4, 4), (0, 4) and the point (2, 1), only the edge at x = 0 counts, so
// the point is inside.
bool SegmentObjectGroup::IsInPoly(const Vector2& point, const std::vector<Vector2>& poly)
{
    const std::size_t n = poly.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const Vector2& a = poly[i];
        const Vector2& b = poly[(i + 1) % n];
        // Differing signs mean the edge ends lie at different heights, so the division never meets
        // zero and level edges are skipped. The sign test must therefore stay first.
        if (SignOf(a.y - point.y) != SignOf(b.y - point.y) &&
            point.x > a.x + (b.x - a.x) * (point.y - a.y) / (b.y - a.y))
        {
            inside = !inside;
        }
    }
    return inside;
}

// Splitting removes every "-" and "_", so a minus sign never reaches the number: "seg_-5" splits
// into "seg", "" and "5", the empty marker fails, and the result is -1.
std::int32_t SegmentObjectGroup::GetSegFromName(const std::string& name)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : name)
    {
        if (c == '-' || c == '_')
        {
            parts.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    if (parts.size() < 2)
    {
        return -1;
    }
    std::string marker = parts[parts.size() - 2];
    for (char& c : marker)
    {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char outside ASCII can have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Only the ending counts: "left-BorderSeg_7" has the marker "borderseg" and gives 7.
    if (marker.size() < 3 || marker.compare(marker.size() - 3, 3, "seg") != 0)
    {
        return -1;
    }
    const std::string& last = parts.back();
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), value);
    // The whole last part must be a number that fits: "12a" stops before the end and an
    // overflowing value sets the error, so both give -1.
    if (error != std::errc() || end != last.data() + last.size() || last.empty())
    {
        return -1;
    }
    return value;
}

// Each slot holding another kind of object takes the next single object behind it. With singles S1
// and S2, the list A, S1, B, S2 becomes S1, A, B, S2 and then S1, S2, B, A: singles keep their
// order, the others may not.
void SegmentObjectGroup::OrderObjects()
{
    auto isSingle = [](GameObject* o) { return o != nullptr && o->GetComponent<SingleObject>() != nullptr; };
    for (std::size_t i = 0; i < UsedWhenActive.size(); ++i)
    {
        if (UsedWhenActive[i] == nullptr)
        {
            engine::Log::Error("unassigned UsedWhenActive entry in " + GetName());
            // An unassigned entry keeps its slot and is never swapped, so it can remain among the
            // single objects at the front.
            continue;
        }
        if (isSingle(UsedWhenActive[i]))
        {
            continue;
        }
        for (std::size_t j = i + 1; j < UsedWhenActive.size(); ++j)
        {
            if (isSingle(UsedWhenActive[j]))
            {
                std::swap(UsedWhenActive[i], UsedWhenActive[j]);
                break;
            }
        }
    }
}

void SegmentObjectGroup::RecreateAll()
{
    // Must come before Setup, which copies the order of UsedWhenActive within each kind into the
    // managed list.
    OrderObjects();
    Setup();
    for (ISlopeObject* o : mManagedSlopeObjects)
    {
        o->Recreate();
    }
}

void SegmentObjectGroup::RemapReferences(const engine::CloneContext& context)
{
    // Iterating by reference to the pointer lets a remapped value land in the list itself rather
    // than in a local copy.
    for (GameObject*& object : UsedWhenActive)
    {
        context.Remap(object);
    }
    for (AttachedSegmentData& entry : AttachedSegments)
    {
        for (GameObject*& object : entry.UsedWhenInactive)
        {
            context.Remap(object);
        }
    }
    // The managed lists point into the source tree until the copy's own Setup.
    mManagedSlopeObjects.clear();
    mCameraObjects.clear();
}

namespace
{
/// How far a forest's bounding circle may lie beyond the segment's, and how near its outline must come to a corner
/// of the segment, for the forest to count as near the segment; metres.
constexpr float NEARBY_CIRCLE_GAP = 50.0f;
constexpr float NEARBY_EDGE_DISTANCE = 30.0f;
} // namespace

void SegmentObjectGroup::RefreshNearbyTreeAreas()
{
    SegmentManager* segments = engine::FindFirst<SegmentManager>();
    if (segments == nullptr)
    {
        NearbyTreeAreas.clear();
        engine::Log::Warning("could not find SegmentManager");
        return;
    }
    // A missing tree manager is passed on as null, and the overload then leaves the list empty
    // without a warning of its own.
    RefreshNearbyTreeAreas(segments, engine::FindFirst<TreeManager>());
}

void SegmentObjectGroup::RefreshNearbyTreeAreas(SegmentManager* segmentManager, const TreeManager* treeManager)
{
    NearbyTreeAreas.clear();
    SlopeSegment* segment = segmentManager != nullptr ? segmentManager->GetSegment(SegmentId) : nullptr;
    KV_GUARD_VOID(segment != nullptr, "could not find SlopeSegment");
    if (treeManager == nullptr)
    {
        return;
    }
    // Recomputed here, and for each forest in the loop, before the centres and radii are compared.
    segment->CalculateBounds();
    for (TreePolyArea* area : treeManager->GetTreeAreas())
    {
        area->CalculateBounds();
        const float gap = (area->Center() - segment->Center()).Magnitude() - (area->Radius() + segment->Radius());
        // A cheap test that spares distant forests the edge loop. Centres 300 m apart with radii
        // 120 and 140 leave a gap of 40 and go on; at 310 m the gap is 50 and the forest is
        // skipped. Overlapping circles give a negative gap and pass, while the negated form also
        // rejects a gap that is not a number.
        if (!(gap < NEARBY_CIRCLE_GAP))
        {
            continue;
        }
        // A forest standing on the segment itself (a glade between the runs) is near it too, however far the
        // segment's corners are from its edges.
        bool close = segment->IsAnyPointInPoly(area->Points);
        // The check on `close` skips the loop for a forest already accepted, and ends it after the
        // inner break, which leaves only the corner loop.
        for (std::size_t edge = 0; edge < area->Points.size() && !close; ++edge)
        {
            for (const Vector2& corner : segment->Points)
            {
                // The root turns the squared distance into metres for the limit. Distances run
                // from the segment's corners to the forest's edges, so a forest beside the middle
                // of a long segment side counts only if a corner is near enough or the test above
                // accepted it.
                if (std::sqrt(area->GetSqareDistanceFromBorder(static_cast<int>(edge), corner)) < NEARBY_EDGE_DISTANCE)
                {
                    close = true;
                    break;
                }
            }
        }
        if (close)
        {
            NearbyTreeAreas.push_back(area);
        }
    }
}

} // namespace korveld
