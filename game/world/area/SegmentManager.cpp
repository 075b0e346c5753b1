/*
 * Works out which slope segments a run uses and drives the object groups belonging to them.
 * Segments is the master list and mIdLookup maps ids to positions in it; the searches fill
 * mActiveSegments, which the level of detail, the start and finish lookups and the active bounds
 * then read. Setup has to supply the group manager before a search can reach any objects. The
 * course and segment searches are coroutines that may pause between segments, so other code can
 * run and see a partly filled active list. FindBuildableSegments instead works through the active
 * flag of the segments and leaves mActiveSegments alone.
 */
#include "game/world/area/SegmentManager.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/math/MathFormat.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneManager.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"
#include "game/world/CameraTower.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/SplinePlacement.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

namespace korveld
{

using engine::Result;
using engine::Vector2;
using engine::Vector3;

namespace
{

engine::Handle<SegmentManager>& CachedInstance()
{
    static engine::Handle<SegmentManager> instance;
    return instance;
}

std::string PositionText(const Vector2& p)
{
    std::ostringstream text;
    text << p;
    return text.str();
}

} // namespace

SegmentManager::~SegmentManager() = default;

void SegmentManager::OnDestroy()
{
    // Only the cached manager clears the handle; destroying another one must not make Get forget
    // the one in use.
    if (CachedInstance().Get() == this)
    {
        CachedInstance().Reset();
    }
}

SegmentManager* SegmentManager::Get()
{
    engine::Handle<SegmentManager>& cached = CachedInstance();
    // A handle whose manager has been destroyed tests false, so the scenes are searched again. A
    // failed search is not remembered either: without a manager, each call searches and logs anew.
    if (!cached)
    {
        cached = engine::Handle<SegmentManager>(engine::FindFirst<SegmentManager>());
        if (!cached)
        {
            engine::Log::Error("No SegmentManager in Scene");
        }
    }
    return cached.Get();
}

const engine::IMillisecondClock& SegmentManager::BudgetClock() const
{
    static const engine::SteadyMillisecondClock steady;
    // A clock set in mBudgetClock takes precedence, which lets the caller control when the
    // searches run out of frame time; the steady one is shared by all managers.
    return mBudgetClock != nullptr ? *mBudgetClock : steady;
}

void SegmentManager::Setup(SegmentGroupManager* sgm, CameraManager* cameraManager, const ConfigData* configData)
{
    RecreateLookup();
    mSegmentGroupManager = sgm;
    // Null is accepted: GetSegmentObjectGroup then returns null for every id and the callers skip
    // their object work.
    if (mSegmentGroupManager != nullptr)
    {
        mSegmentGroupManager->Init();
    }
    mCameraManager = cameraManager;
    mConfigData = configData;
}

void SegmentManager::Init()
{
    Segments = GetGameObject()->GetComponentsInChildren<SlopeSegment>(false);
    // Ids are handed out in a second pass, once the largest existing one is known, so a new id
    // cannot collide with one found later in the list. Ids 4, 0, 7, -1 become 4, 8, 7, 9; with no
    // positive id at all, numbering starts at 1.
    std::int32_t largest = 0;
    for (const SlopeSegment* segment : Segments)
    {
        largest = std::max(largest, segment->Id);
    }
    for (SlopeSegment* segment : Segments)
    {
        if (segment->Id <= 0)
        {
            segment->Id = ++largest;
        }
    }
    // Has to follow the numbering, because the table is keyed by the final ids.
    RecreateLookup();
    DeactivateAllSegments();
}

void SegmentManager::FixSegmentConnections()
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment == nullptr)
        {
            continue;
        }
        auto& links = segment->AttachedSegments;
        // Runs from the back so that erasing a link does not shift the ones still to be checked.
        for (std::size_t i = links.size(); i-- > 0;)
        {
            if (links[i].Segment == nullptr || !segment->DoesShareEdgeWith(*links[i].Segment))
            {
                links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Each segment edits just its own links; the opposite direction is added when the outer
        // loop reaches the other segment.
        for (SlopeSegment* other : Segments)
        {
            if (other != nullptr && other != segment && segment->DoesShareEdgeWith(*other))
            {
                segment->AddAttachedSegment(other); // no-op for an existing link, whose level stays
            }
        }
        segment->RefreshEdgeIndices();
    }
}

bool SegmentManager::HasMatchingPoints(SlopeSegment& a, SlopeSegment& b, float maxDist)
{
    a.CalculateBounds();
    b.CalculateBounds();
    // Cheap rejection before the point-by-point comparison. Radii 20 and 30 give a reach of 55, so
    // centres 60 apart are dropped (3600 >= 3025). The extra 5 leaves room for outlines that do
    // not quite touch, so maxDist should not exceed it.
    const float reach = a.Radius() + b.Radius() + 5.0f;
    if ((a.Center() - b.Center()).SqrMagnitude() >= reach * reach)
    {
        return false;
    }
    const float limit = maxDist * maxDist;
    for (const Vector2& p : a.Points)
    {
        for (const Vector2& q : b.Points)
        {
            // Strictly less, on squared distances: with maxDist 0 even identical points do not
            // match.
            if ((p - q).SqrMagnitude() < limit)
            {
                return true;
            }
        }
    }
    return false;
}

void SegmentManager::ProjectToGround()
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr)
        {
            segment->InitPositions();
        }
    }
    // Placements are looked up across the scenes rather than through Segments. Their points move
    // first, as the mesh is built from them.
    for (SplinePlacement* placement : engine::FindAll<SplinePlacement>())
    {
        placement->Reproject();
        placement->Recreate();
    }
}

void SegmentManager::UpdateNames()
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr)
        {
            segment->GetGameObject()->SetName("Segment " + std::to_string(segment->Id) + " " + segment->Description);
        }
    }
}

void SegmentManager::RecreateLookup()
{
    mIdLookup.Begin();
    // The table stores positions in Segments, not pointers, so reordering or resizing the list
    // calls for another RecreateLookup. Null entries and negative ids are left out and cannot be
    // found by id.
    for (std::size_t i = 0; i < Segments.size(); ++i)
    {
        const SlopeSegment* segment = Segments[i];
        if (segment == nullptr || segment->Id < 0)
        {
            continue;
        }
        if (!mIdLookup.Set(segment->Id, static_cast<std::int32_t>(i)))
        {
            engine::Log::Error("Segment Id " + std::to_string(segment->Id) + " is used multiple times");
        }
    }
}

SlopeSegment* SegmentManager::GetSegment(std::int32_t id)
{
    if (!mIdLookup.IsBuilt())
    {
        RecreateLookup();
    }
    const std::int32_t index = id >= 0 ? mIdLookup.Find(id) : -1;
    // Guards against a table older than the list. The entry found may itself be null, so callers
    // have to check the result.
    if (index < 0 || static_cast<std::size_t>(index) >= Segments.size())
    {
        return nullptr;
    }
    return Segments[static_cast<std::size_t>(index)];
}

SegmentObjectGroup* SegmentManager::GetSegmentObjectGroup(std::int32_t id)
{
    return mSegmentGroupManager != nullptr ? mSegmentGroupManager->GetBySegmentId(id) : nullptr;
}

std::int32_t SegmentManager::GetSegmentId(const Vector2& point, std::int32_t lastSegmentId)
{
    // Tries the cheapest candidates first: the hinted segment, then its direct neighbours, then
    // the whole list. A position that moves a little between calls is usually settled by the first
    // two. Where segments overlap the hint wins, so the answer can differ from a call with -1,
    // which takes the first match in list order.
    if (lastSegmentId >= 0)
    {
        if (SlopeSegment* hinted = GetSegment(lastSegmentId))
        {
            if (hinted->IsInSegment(point))
            {
                return hinted->Id;
            }
            for (const SlopeSegment::AttachedSegmentData& link : hinted->AttachedSegments)
            {
                if (link.Segment != nullptr && link.Segment->IsInSegment(point))
                {
                    return link.Segment->Id;
                }
            }
        }
    }
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr && segment->IsInSegment(point))
        {
            return segment->Id;
        }
    }
    return -1;
}

void SegmentManager::LodUpdate(const Vector3& cameraPosition)
{
    // Until a search has run there is no active list and the objects keep their state.
    if (!mActiveSegments)
    {
        return;
    }
    // The ground plane is (x, z), so the y of this 2D point holds the world z.
    const Vector2 c(cameraPosition.x, cameraPosition.z);
    // Searches all segments, not just the active ones, with the previous answer as the hint.
    mCameraSegmentId = GetSegmentId(c, mCameraSegmentId);
    if (mCameraSegmentId == -1)
    {
        SlopeSegment* nearest = nullptr;
        float nearestDistance = std::numeric_limits<float>::max();
        // Off every segment, the nearest active one stands in, provided the camera is within its
        // radius plus 100 of the centre. With radius 50 the reach is 150, so a camera 120 away
        // qualifies (14400 < 22500).
        for (SlopeSegment* segment : *mActiveSegments)
        {
            segment->EnsureBoundsComputed();
            const float d = (segment->Center() - c).SqrMagnitude();
            const float reach = segment->Radius() + 100.0f;
            if (d < reach * reach && (nearest == nullptr || d < nearestDistance))
            {
                nearest = segment;
                nearestDistance = d;
            }
        }
        if (nearest == nullptr)
        {
            // The id stays -1, so the groups keep their last level of detail and the next update
            // starts with a full search.
            return;
        }
        mCameraSegmentId = nearest->Id;
    }
    SlopeSegment* current = GetSegment(mCameraSegmentId);
    for (SlopeSegment* segment : *mActiveSegments)
    {
        if (SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id))
        {
            segment->EnsureBoundsComputed();
            group->UpdateLod(c, current, *segment, mConfigData);
        }
    }
}

StartArea* SegmentManager::GetStartArea()
{
    if (mActiveSegments)
    {
        // The active list follows the order of Segments, so if several groups have a start area in
        // use, the one earliest in that order is returned.
        for (SlopeSegment* segment : *mActiveSegments)
        {
            SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id);
            if (group == nullptr)
            {
                continue;
            }
            if (StartArea* area = group->GetStartArea(false))
            {
                engine::Log::Info("found start area: " + area->GetName());
                return area;
            }
        }
    }
    engine::Log::Error("startarea not found in active segments");
    return nullptr;
}

FinishArea* SegmentManager::GetFinishArea()
{
    // Reported separately from the error at the end: here no search has run yet, there one ran but
    // its segments hold no finish.
    if (!mActiveSegments)
    {
        engine::Log::Error("can not find finish area, no active segments");
        return nullptr;
    }
    for (SlopeSegment* segment : *mActiveSegments)
    {
        SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id);
        if (group == nullptr)
        {
            continue;
        }
        if (FinishArea* area = group->GetFinishArea())
        {
            return area;
        }
    }
    engine::Log::Error("finishArea not found in active segments");
    return nullptr;
}

CameraTower* SegmentManager::GetCameraTower(const Vector2& position, std::int32_t lastSegmentId)
{
    // Only the towers in the group of the segment containing the position compete, so a closer
    // tower across a segment border is not considered; GetCameraTowerGlobal compares all groups.
    const std::int32_t id = GetSegmentId(position, lastSegmentId);
    if (id == -1)
    {
        return nullptr;
    }
    SegmentObjectGroup* group = GetSegmentObjectGroup(id);
    return group != nullptr ? group->GetClosestCamTower(position) : nullptr;
}

CameraTower* SegmentManager::GetCameraTowerGlobal(const Vector2& position)
{
    if (mSegmentGroupManager == nullptr)
    {
        return nullptr;
    }
    CameraTower* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const SegmentObjectGroup* group : mSegmentGroupManager->SegmentObjectGroups)
    {
        if (group == nullptr)
        {
            continue;
        }
        for (CameraTower* tower : group->CameraTowers())
        {
            const float d = (tower->GetPlanarCenter() - position).SqrMagnitude();
            // The null test accepts the first tower whatever its distance. Squared distances rank
            // the same as real ones and save the root.
            if (best == nullptr || d < bestDistance)
            {
                best = tower;
                bestDistance = d;
            }
        }
    }
    return best;
}

bool SegmentManager::IsNearbyTreeArea(const TreePolyArea* treePolyArea) const
{
    // Without a collected list, or with an empty one, every area counts as nearby, so no trees are
    // ruled out before a search has named some.
    if (!mAreaDict || mAreaDict->empty())
    {
        return true;
    }
    return std::find(mAreaDict->begin(), mAreaDict->end(), treePolyArea) != mAreaDict->end();
}

engine::Bounds SegmentManager::GetActiveSegmentBounds()
{
    bool any = false;
    Vector2 lo;
    Vector2 hi;
    if (mActiveSegments)
    {
        for (SlopeSegment* segment : *mActiveSegments)
        {
            segment->CalculateBounds();
            // The first segment sets both corners outright; merging it with the initial values
            // could stretch the box beyond the segments.
            lo = any ? Vector2::Min(lo, segment->BoundMin()) : segment->BoundMin();
            hi = any ? Vector2::Max(hi, segment->BoundMax()) : segment->BoundMax();
            any = true;
        }
    }
    if (!any)
    {
        return engine::Bounds();
    }
    // The 2D y goes back to world z. Heights are not gathered, so the box is flat at y = 0 and
    // suits tests on the ground plane only.
    return engine::Bounds::FromMinMax(Vector3(lo.x, 0.0f, lo.y), Vector3(hi.x, 0.0f, hi.y));
}

void SegmentManager::ActivateAllSegments()
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr)
        {
            segment->SetActive(!segment->Disabled);
        }
    }
    // With the list dropped, IsNearbyTreeArea answers true for every area, which matches all
    // segments being open. mActiveSegments is not changed here.
    mAreaDict.reset();
}

void SegmentManager::DeactivateAllSegments()
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr)
        {
            segment->Deactivate();
        }
    }
    mAreaDict.reset();
}

void SegmentManager::SetAllObjectsVisible(bool visible)
{
    // Comes before the early return, so the tree filter is lifted even without a group manager.
    mAreaDict.reset();
    if (mSegmentGroupManager == nullptr)
    {
        return;
    }
    // Goes through the segments, so a group whose id belongs to no segment is not touched.
    for (SlopeSegment* segment : Segments)
    {
        if (segment == nullptr)
        {
            continue;
        }
        if (SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id))
        {
            group->SetAllSlopeObjectsVisible(visible);
        }
    }
}

// ---- Searches -----------------------------------------------------------------------------------------------------

engine::Task<Result<void>> SegmentManager::FindActiveSegments(korveld::TrackRenderer* trackRenderer)
{
    // Null means searching again with the renderer stored earlier. If there is none either, the
    // call succeeds and the previous active list stays.
    if (trackRenderer != nullptr)
    {
        TrackRenderer = trackRenderer;
    }
    if (TrackRenderer == nullptr)
    {
        co_return Result<void>::Ok();
    }
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    // Replaced before the first pause, so nothing can read the segments of the previous course
    // while this pass runs.
    mActiveSegments.emplace();

    // The pass yields between segments: the manager, the renderer or the course may go meanwhile, and the sample
    // list held here would then be gone or another one. After every yield they are checked before use.
    const engine::Handle<SegmentManager> self(this);
    const engine::Handle<korveld::TrackRenderer> course(TrackRenderer);
    const korveld::TrackRenderer* renderer = TrackRenderer;
    const std::vector<korveld::TrackRenderer::SamplePoint>& samples = renderer->SamplePoints();
    const std::size_t sampleCount = samples.size();
    const std::size_t segmentCount = Segments.size();
    // The order of the tests matters: Segments belongs to the manager and the samples to the
    // renderer, so both must be known to exist before their sizes are read. The sizes must match
    // because the indices in toPlace and the slots of `held` were laid out for the old ones.
    const auto stillValid = [&]() -> Result<void>
    {
        if (!self)
        {
            return Result<void>::Fail("segment manager destroyed during the course search");
        }
        if (!course)
        {
            return Result<void>::Fail("course renderer destroyed during the course search");
        }
        if (course->SamplePoints().size() != sampleCount || Segments.size() != segmentCount)
        {
            return Result<void>::Fail("course or segments changed during the course search");
        }
        return Result<void>::Ok();
    };
    // The stretch from the run-up point to the start is left out: sampling begins at the start control point,
    // the start of the second course piece.
    int first = 0;
    const auto& pieces = renderer->TrackSegments();
    if (pieces.size() >= 2 && pieces[1] != nullptr && pieces[1]->PointStart() != nullptr)
    {
        // The clamp keeps `first` within 0 and the sample count, so the subtraction in the reserve
        // below cannot wrap. With 500 samples and a SampleIndex of 40, the indices 40 to 499 are
        // placed.
        first = std::clamp(pieces[1]->PointStart()->SampleIndex, 0, static_cast<int>(samples.size()));
    }
    std::vector<int> toPlace;
    toPlace.reserve(samples.size() - static_cast<std::size_t>(first));
    for (int j = first; j < static_cast<int>(samples.size()); ++j)
    {
        toPlace.push_back(j);
    }

    // One slot per segment, matched by position in Segments; the second pass reads it with the
    // same index.
    std::vector<std::vector<int>> held(Segments.size());
    std::vector<int> rest;
    for (std::size_t i = 0; i < Segments.size(); ++i)
    {
        SlopeSegment* segment = Segments[i];
        if (segment != nullptr)
        {
            // Samples the segment does not claim come back in `rest` and become the input for the
            // next one. Each sample therefore goes to the first segment that takes it, and later
            // segments have fewer to test: if the first takes 40 to 139, the second sees 140 to
            // 499.
            segment->GetContainedPoints(samples, toPlace, held[i], rest);
            toPlace.swap(rest);
            if (!held[i].empty())
            {
                mActiveSegments->push_back(segment);
            }
        }
        co_await budget.YieldIfOverBudget();
        // After a failure the function leaves at once without touching a member, since the manager
        // itself may be gone.
        if (Result<void> valid = stillValid(); !valid)
        {
            co_return valid;
        }
    }

    // Waits until every sample is placed, so a search that fails in the first pass leaves the
    // objects as they were.
    if (mSegmentGroupManager != nullptr)
    {
        mSegmentGroupManager->DeactivateAllObjcts();
    }
    for (std::size_t i = 0; i < Segments.size(); ++i)
    {
        SlopeSegment* segment = Segments[i];
        if (segment != nullptr && mSegmentGroupManager != nullptr)
        {
            if (SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id))
            {
                // Called for segments without samples too; they pass an empty list, so each group
                // is brought in line with the new course.
                group->UpdateManagedSlopeObjects(*segment, samples, held[i], true);
            }
        }
        // Offers a pause after positions 0, 10, 20 and so on, so up to ten groups are updated
        // between two budget checks.
        if (i % 10 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (Result<void> valid = stillValid(); !valid)
            {
                co_return valid;
            }
        }
    }
    // Needs the finished active list, so it comes last.
    CollectNearbyTreeAreas();
    mBudgetWaits += budget.WaitCount();
    co_return Result<void>::Ok();
}

engine::Task<Result<void>> SegmentManager::FindActiveSegmentsFromSegment(std::int32_t segmentId, bool block)
{
    // This search has no course. Dropping the renderer also means that FindBuildableSegments opens
    // all enabled segments until a renderer is set again.
    TrackRenderer = nullptr;
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    mActiveSegments.emplace();

    // An unknown id fails with an empty active list, but before any object or segment has been
    // switched off.
    SlopeSegment* start = GetSegment(segmentId);
    if (start == nullptr)
    {
        const std::string error = "could not find start segment " + std::to_string(segmentId);
        engine::Log::Error(error);
        co_return Result<void>::Fail(error);
    }
    if (mSegmentGroupManager != nullptr)
    {
        mSegmentGroupManager->DeactivateAllObjcts();
    }
    // Must precede the walk: ActivateAllLowerSegments takes an active segment as already visited,
    // so a leftover flag would cut the walk short there.
    DeactivateAllSegments();
    ActivateAllLowerSegments(*start);

    const engine::Handle<SegmentManager> self(this);
    const std::size_t segmentCount = Segments.size();
    for (std::size_t i = 0; i < Segments.size(); ++i)
    {
        SlopeSegment* segment = Segments[i];
        if (segment != nullptr)
        {
            // The flag set by the walk decides membership, while the group update below runs for
            // inactive segments as well.
            if (segment->IsActive())
            {
                mActiveSegments->push_back(segment);
            }
            if (mSegmentGroupManager != nullptr)
            {
                if (SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id))
                {
                    group->UpdateManagedSlopeObjects(*segment, true);
                }
            }
        }
        // With `block` the loop does not pause, so nothing can change under it and the checks are
        // not needed.
        if (!block && i % 10 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Result<void>::Fail("segment manager destroyed during the search");
            }
            if (Segments.size() != segmentCount)
            {
                co_return Result<void>::Fail("segments changed during the search");
            }
        }
    }
    CollectNearbyTreeAreas();
    mBudgetWaits += budget.WaitCount();
    co_return Result<void>::Ok();
}

engine::Task<Result<void>> SegmentManager::FindActiveSegmentsFromStart(std::int32_t startAreaId, bool block)
{
    // Translates the start area's id into the id of its segment. If that fails, the stored
    // renderer and the active list are still those of the previous search.
    SlopeSegment* segment = GetStartAreaSegment(startAreaId);
    if (segment == nullptr)
    {
        const std::string error = "could not find segment for start anchor id: " + std::to_string(startAreaId);
        engine::Log::Error(error);
        co_return Result<void>::Fail(error);
    }
    co_return co_await FindActiveSegmentsFromSegment(segment->Id, block);
}

SlopeSegment* SegmentManager::GetStartAreaSegment(std::int32_t startAreaId)
{
    for (SlopeSegment* segment : Segments)
    {
        if (segment == nullptr)
        {
            continue;
        }
        SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id);
        if (group == nullptr)
        {
            continue;
        }
        // Start areas not in use count too, because the search that follows is what decides which
        // objects are used.
        StartArea* area = group->GetStartArea(true);
        if (area != nullptr && area->Id == startAreaId)
        {
            return segment;
        }
    }
    return nullptr;
}

void SegmentManager::FindBuildableSegments()
{
    const TrackDefinition* course = TrackRenderer != nullptr ? TrackRenderer->GetTrackDefinition() : nullptr;
    // Without a course, or with one that has no points yet, building may begin anywhere, so all
    // enabled segments are opened.
    if (course == nullptr || course->ControlPoints().empty())
    {
        ActivateAllSegments();
        return;
    }
    const auto& points = course->ControlPoints();
    DeactivateAllSegments();

    // The course is followed from its last point back uphill, so the segment of that point is
    // where both walks below begin.
    const Vector2 last = points.back()->Position2d();
    SlopeSegment* lastSegment = nullptr;
    for (SlopeSegment* segment : Segments)
    {
        if (segment != nullptr && segment->CheckIfActive(last, true))
        {
            lastSegment = segment;
            break;
        }
    }
    // With the last point off every segment, all segments stay inactive.
    if (lastSegment == nullptr)
    {
        return;
    }
    // Opens what can be reached without climbing, so the course can be extended from its present
    // end.
    ActivateAllLowerSegments(*lastSegment);

    std::vector<SlopeSegment*> crossed;
    for (int idx = static_cast<int>(points.size()) - 1; idx >= 0; --idx)
    {
        const Vector2 p = points[static_cast<std::size_t>(idx)]->Position2d();
        // The hint -1 forces a full scan, so each point is resolved independently of the others. A
        // miss gives -1, which GetSegment turns into null.
        SlopeSegment* segment = GetSegment(GetSegmentId(p, -1));
        if (segment == nullptr)
        {
            engine::Log::Error("segment for track controlpoint " + std::to_string(idx) +
                               " not found, pos = " + PositionText(p));
            continue;
        }
        // Ordered from the last point to the first. A point without a segment is left out, so its
        // two neighbours become a pair and the walk bridges the gap.
        crossed.push_back(segment);
    }
    // count - 2 walks: the pair of the two earliest points in a segment (run-up and start) is not walked.
    for (std::size_t k = 1; k + 1 < crossed.size(); ++k)
    {
        // With five points p0 to p4 the walks are p4 to p3, p3 to p2 and p2 to p1. Two points in
        // the same segment simply activate it.
        ActivateSegmentsFromTo(crossed[k - 1], crossed[k], nullptr);
    }
}

void SegmentManager::ActivateAllLowerSegments(SlopeSegment& segment)
{
    // Set before the links are followed, because the flag doubles as the visited mark that ends
    // the recursion on loops.
    segment.SetActive(true);
    for (const SlopeSegment::AttachedSegmentData& link : segment.AttachedSegments)
    {
        SlopeSegment* next = link.Segment;
        // Level links are followed as well as lower ones. A disabled segment is not entered, so
        // whatever lies only behind it stays closed; the segment passed in is activated without
        // that test.
        if (next != nullptr && !next->IsActive() && link.Level != SlopeSegment::ELevel::Higher && !next->Disabled)
        {
            ActivateAllLowerSegments(*next);
        }
    }
}

bool SegmentManager::ActivateSegmentsFromTo(SlopeSegment* lowerSegment, SlopeSegment* upperSegment,
                                            SlopeSegment* previous)
{
    // Starts empty for every call, since the recorded answers hold for one target only.
    std::map<WalkKey, EWalkState> visited;
    return WalkUphill(lowerSegment, upperSegment, previous, visited);
}

bool SegmentManager::WalkUphill(SlopeSegment* lowerSegment, SlopeSegment* upperSegment, SlopeSegment* previous,
                                std::map<WalkKey, EWalkState>& visited)
{
    if (lowerSegment == nullptr || upperSegment == nullptr)
    {
        return false;
    }
    if (lowerSegment == upperSegment)
    {
        lowerSegment->SetActive(true);
        return true;
    }
    // The answer from a segment depends only on the segment and the one it was entered from (the link straight
    // back is skipped), so each pair is explored once: a pair met again while still being explored is a cycle in
    // the scene data and answers false.
    const WalkKey key(lowerSegment, previous);
    if (auto found = visited.find(key); found != visited.end())
    {
        return found->second == EWalkState::Reached;
    }
    // Stops climbing once the whole segment lies more than 10 above the target's highest point.
    // With a target top of 1200, a segment starting at 1215 is given up while one starting at 1208
    // is still explored.
    if (lowerSegment->MinHeight() > upperSegment->MaxHeight() + 10.0f)
    {
        visited[key] = EWalkState::Missed;
        return false;
    }
    // Recorded before the recursion so that a loop back to this pair finds it and ends.
    visited[key] = EWalkState::InProgress;
    bool reached = false;
    for (const SlopeSegment::AttachedSegmentData& link : lowerSegment->AttachedSegments)
    {
        if (link.Segment == nullptr || link.Segment == previous || link.Level == SlopeSegment::ELevel::Lower)
        {
            continue;
        }
        // The loop goes on after a success, so every route to the target is opened, not just the
        // first. Segments are activated on the way back, which leaves dead ends closed.
        if (WalkUphill(link.Segment, upperSegment, lowerSegment, visited))
        {
            lowerSegment->SetActive(true);
            reached = true;
        }
    }
    visited[key] = reached ? EWalkState::Reached : EWalkState::Missed;
    return reached;
}

void SegmentManager::CollectNearbyTreeAreas()
{
    // Created before the early return, so a search without groups replaces the previous list with
    // an empty one.
    mAreaDict.emplace();
    if (mSegmentGroupManager == nullptr || !mActiveSegments)
    {
        return;
    }
    for (SlopeSegment* segment : *mActiveSegments)
    {
        SegmentObjectGroup* group = GetSegmentObjectGroup(segment->Id);
        if (group == nullptr)
        {
            continue;
        }
        for (const TreePolyArea* area : group->NearbyTreeAreas)
        {
            if (area == nullptr)
            {
                engine::Log::Error("NearbyTreeArea in Segment " + segment->Description + " is null");
                continue;
            }
            // Neighbouring segments may name the same area; it is stored once.
            if (std::find(mAreaDict->begin(), mAreaDict->end(), area) == mAreaDict->end())
            {
                mAreaDict->push_back(area);
            }
        }
    }
}

void SegmentManager::RemapReferences(const engine::CloneContext& context)
{
    for (SlopeSegment*& segment : Segments)
    {
        context.Remap(segment);
    }
    // The table is rebuilt by the next GetSegment. The active segments and tree areas were chosen
    // before the remap and are dropped, so a new search has to run before LodUpdate does anything.
    mIdLookup.Clear();
    mActiveSegments.reset();
    mAreaDict.reset();
}

} // namespace korveld
