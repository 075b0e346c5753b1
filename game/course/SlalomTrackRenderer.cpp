/*
 * Runs the slalom course: gate model, surface segments, pole templates and the closest-gate query.
 * Refresh rebuilds the model first, then the debug path, then the segments, because the later
 * steps read the sample indices and race line that the earlier ones produce. A segment holds just
 * a support point index and looks up its points through the renderer. The rebuilds are coroutines,
 * so the renderer can disappear while they wait, and they check a handle before touching members
 * again.
 */
#include "game/course/SlalomTrackRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/CourseParts.h"
#include "game/course/TrackSurfaceCourse.h"
#include "game/model/WeatherSetting.h"
#include "game/world/ISegmentManager.h"

#include <algorithm>
#include <limits>
#include <string>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector3;

namespace
{
// Uses no member, so it can still be called once the renderer is gone.
Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Renderer

SlalomTrackRenderer::SlalomTrackRenderer(const SlalomTrackRenderer& other)
    : SlalomBaseRenderer(other), CenterMatIce(other.CenterMatIce), CenterMatSun(other.CenterMatSun),
      CenterMatSnow(other.CenterMatSnow), BorderMatIce(other.BorderMatIce), BorderMatSun(other.BorderMatSun),
      BorderMatSnow(other.BorderMatSnow), FlagPrefabRed(other.FlagPrefabRed), FlagPrefabBlue(other.FlagPrefabBlue),
      mLook(other.mLook)
{
}

SlalomTrackRenderer::~SlalomTrackRenderer() = default;

Task<Result<void>> SlalomTrackRenderer::Initialize(TrackDefinition* trackDefinition,
                                                   const WeatherSetting* weatherSettings,
                                                   ITerrainManager* terrainManager, ISegmentManager* segmentManager)
{
    // Must come before the base initialisation, which runs Refresh and so builds segments on this
    // look. Both lists use the order sun, snow, ice, unlike the member order in the copy
    // constructor.
    mLook.CopySurfaceMaterials(weatherSettings, {CenterMatSun, CenterMatSnow, CenterMatIce},
                               {BorderMatSun, BorderMatSnow, BorderMatIce});
    co_return co_await SlalomBaseRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
}

Task<Result<void>> SlalomTrackRenderer::Refresh()
{
    engine::Handle<SlalomTrackRenderer> self(this);
    mLook.ApplyWeatherFloats(mWeatherSettings);
    // New segments start at index -1 and find no support points until IndexAndRefreshSegments
    // numbers them.
    if (auto model = co_await RebuildCourseModel([this] { return std::make_unique<Segment>(*this, -1); }, 1.0f);
        !model)
    {
        co_return model;
    }
    // A successful result does not prove the renderer still exists, and the next call reads its
    // members.
    if (!self)
    {
        co_return Destroyed();
    }
    // Needs the deviation points and the bound sample indices, so it follows the spline and
    // race-line passes.
    BuildRacePath();
    co_return co_await IndexAndRefreshSegments();
}

Task<Result<void>> SlalomTrackRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<SlalomTrackRenderer> self(this);
    if (auto spline = co_await TrackRenderer::RefreshSinglePoint(controlPoint); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    RefreshSegmentsAt(controlPoint);
    co_return Result<void>::Ok();
}

void SlalomTrackRenderer::UpdateVisibility(const Vector3& cameraPosition, const Vector3& cameraDirection)
{
    CourseSurfaceLook::UpdateSegmentVisibility(mTrackSegments, mSegmentManager, cameraPosition, cameraDirection);
}

void SlalomTrackRenderer::Release()
{
    // The segments are built on mLook, so they go before its materials are released.
    SlalomBaseRenderer::Release();
    mLook.ReleaseSurfaceMaterials();
}

const Flag* SlalomTrackRenderer::GetFlagPrefab(Flag::EFlagColor color) const
{
    switch (color)
    {
    case Flag::EFlagColor::Red:
        return FlagPrefabRed;
    case Flag::EFlagColor::Blue:
        return FlagPrefabBlue;
    case Flag::EFlagColor::None:
        break;
    }
    return nullptr;
}

// Scans from one record before the last passed gate, so lastPassedGate 5 starts at record 4, while
// 0 and 1 both start at record 0. Distances include height, and hidden poles count too, since
// visibility is not checked.
SlalomTrackRenderer::TurnData
SlalomTrackRenderer::GetClosestFlag(const Vector3& playerPos, const Vector3& /*playerDir*/, int lastPassedGate) const
{
    TurnData result;
    int bestRecord = -1;
    float best = std::numeric_limits<float>::max();
    const int n = static_cast<int>(mFlagData.size());
    for (int i = std::max(0, lastPassedGate - 1); i < n; ++i)
    {
        const FlagData& e = mFlagData[static_cast<std::size_t>(i)];
        // Strictly nearer only: on a tie the earlier record, and Pos1 before Pos2, wins.
        for (const Vector3* pole : {&e.Pos1, &e.Pos2})
        {
            const float d = (playerPos - *pole).SqrMagnitude();
            // The first pole is accepted at whatever distance, so the error below means there was
            // no record to scan.
            if (bestRecord < 0 || d < best)
            {
                best = d;
                bestRecord = i;
                result.Position = *pole;
            }
        }
    }
    if (bestRecord < 0)
    {
        engine::Log::Error("could not find closest gate");
        return TurnData{};
    }
    // The sign belongs to the record, not to the pole that was nearest: a gate turning on its left
    // pole has +1 and yields -1. Start and finish records yield 0.
    result.CurveDirection = -mFlagData[static_cast<std::size_t>(bestRecord)].PassingSideSign;
    return result;
}

// The segment list keeps ownership; the pointer is null for a bad index or a segment of another
// type.
SlalomTrackRenderer::Segment* SlalomTrackRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    return dynamic_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

void SlalomTrackRenderer::BuildRacePath()
{
    // Debug data only (authoring view); nothing in the game reads it. The race-line point nearest to each deviation
    // point is searched among the race-line points of the samples around its support point, so the walk of the
    // general course query (and its log lines) is not paid on every refresh.
    mRacePath.clear();
    // Cleared together because the two lists run in parallel, with one entry in each per point
    // handled below.
    mPathFlagIndices.clear();
    const int n = static_cast<int>(mSamplePoints.size());
    for (std::size_t k = 0; k < mOptimizedCps.size() && k < mSupportPoints.size() && n > 0; ++k)
    {
        const engine::Vector2 deviation(mOptimizedCps[k].x, mOptimizedCps[k].z);
        const int centre = mSupportPoints[k].SampleIndex;
        // Stands in when the window below is empty: with 50 samples and a centre of 70, it would
        // run from 60 to 49, so sample 49 is used.
        Vector3 onLine = mSamplePoints[static_cast<std::size_t>(std::clamp(centre, 0, n - 1))].RaceLinePos();
        float best = std::numeric_limits<float>::max();
        for (int i = std::max(0, centre - 10); i <= std::min(n - 1, centre + 10); ++i)
        {
            const Vector3 p = mSamplePoints[static_cast<std::size_t>(i)].RaceLinePos();
            // Compared in plan, so a height difference between the two points does not affect the
            // choice.
            const float d = (engine::Vector2(p.x, p.z) - deviation).SqrMagnitude();
            if (d < best)
            {
                best = d;
                onLine = p;
            }
        }
        mRacePath.push_back(ProjectToGround(onLine, 20000.0f).point);
        // Stays -1 when there are no gates; on a tie the earlier gate wins.
        int nearest = -1;
        float nearestDistance = std::numeric_limits<float>::max();
        for (std::size_t g = 0; g < mFlagPairs.size(); ++g)
        {
            const float d = (mFlagPairs[g].Center2d() - engine::Vector2(onLine.x, onLine.z)).SqrMagnitude();
            if (d < nearestDistance)
            {
                nearestDistance = d;
                nearest = static_cast<int>(g);
            }
        }
        mPathFlagIndices.push_back(nearest);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Segment

// Every part gets a collider without a physics material; the coarse part's collider never receives a mesh.
SlalomTrackRenderer::Segment::Segment(SlalomTrackRenderer& trackRenderer, int supportPointIndex)
    : CourseSurfaceSegment(trackRenderer, trackRenderer.mLook, supportPointIndex, nullptr, true),
      mSlalomTrackRenderer(&trackRenderer)
{
}

SlalomTrackRenderer::Segment::~Segment() = default;

const SlalomTrackRenderer::SupportPoint* SlalomTrackRenderer::Segment::SpStart() const
{
    return mSlalomTrackRenderer->SupportPointAt(mControlPointIndex);
}

const SlalomTrackRenderer::SupportPoint* SlalomTrackRenderer::Segment::SpEnd() const
{
    // Without the test, an unnumbered segment at -1 would take support point 0 as its end. The
    // last support point has no successor, so a segment starting there gets null.
    return mControlPointIndex < 0 ? nullptr : mSlalomTrackRenderer->SupportPointAt(mControlPointIndex + 1);
}

TrackDefinition::ControlPoint* SlalomTrackRenderer::Segment::PointStart() const
{
    return mSlalomTrackRenderer->ControlPointOfSupport(mControlPointIndex);
}

TrackDefinition::ControlPoint* SlalomTrackRenderer::Segment::PointEnd() const
{
    // Between the two support points of a vertical gate, this is the same control point as
    // PointStart.
    return mControlPointIndex < 0 ? nullptr : mSlalomTrackRenderer->ControlPointOfSupport(mControlPointIndex + 1);
}

// Dereferences all four pointers untested, so it relies on the checks Refresh makes before
// building.
SurfaceSpan SlalomTrackRenderer::Segment::MakeSpan() const
{
    const SupportPoint* spStart = SpStart();
    const SupportPoint* spEnd = SpEnd();
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    SurfaceSpan span;
    span.s0 = spStart->SampleIndex;
    span.s1 = spEnd->SampleIndex;
    // This is the control point's sample, which can differ from s0, so Refresh checks it
    // separately.
    span.boundsSample = a->SampleIndex;
    span.length = GetLength();
    // The surface keeps the fixed course width; the control point's own Width only spaces the
    // poles.
    span.widthStart = TRACK_WIDTH;
    span.widthEnd = TRACK_WIDTH;
    span.iceStart = a->IceStrength;
    span.iceEnd = b->IceStrength;
    span.checkpointStart = a->IsCheckpoint;
    // Kept on purpose: the segment index counts support points while CpCount counts control points, so with
    // vertical gates more segments at the end count as special. Recorded runs depend on it.
    span.special = IndexStart() <= 1 || IndexEnd() > CpCount() - 3;
    span.markSide = ESurfaceMarkSide::CurveInside;
    span.redNearSupportPoints = true;
    span.supportStart = spStart->Position;
    span.supportEnd = spEnd->Position;
    span.weather = mSlalomTrackRenderer->GetWeather();
    span.minGroundProperty = mSlalomTrackRenderer->MinGroundProperty();
    span.maxGroundProperty = mSlalomTrackRenderer->MaxGroundProperty();
    span.trackElevation = TrackElevation;
    span.highRepeatsPerMetre = HIGH_REPEATS_PER_METRE;
    span.borderRayLength = 20.0f;
    return span;
}

void SlalomTrackRenderer::Segment::Refresh()
{
    const SupportPoint* spStart = SpStart();
    const SupportPoint* spEnd = SpEnd();
    const TrackDefinition::ControlPoint* a = PointStart();
    // Everything the span needs is tested before any part is touched, so a segment that fails is
    // logged and keeps the parts it had. One still at index -1 stops here.
    if (spStart == nullptr || spEnd == nullptr || a == nullptr || PointEnd() == nullptr ||
        !CourseParts::SamplesAreBuildable(*mSlalomTrackRenderer, spStart->SampleIndex, spEnd->SampleIndex) ||
        !CourseParts::SamplesAreBuildable(*mSlalomTrackRenderer, a->SampleIndex, a->SampleIndex))
    {
        engine::Log::Error("slalom segment " + std::to_string(IndexStart()) + " has no samples to build on");
        return;
    }
    UpdateHighMesh();
    UpdateLowMesh();
    UpdateBorders();
    HideParts();
}

void SlalomTrackRenderer::Segment::Remove()
{
    RemoveParts();
}

} // namespace korveld
