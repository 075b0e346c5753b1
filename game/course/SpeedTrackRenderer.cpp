/*
 * Builds the race surface and gates of a speed course, with one segment per pair of neighbouring
 * control points. Refresh lets the base make the spline, computes the race line, fits the segment
 * list to the control points and refreshes the segments in ascending order, pausing when the frame
 * budget is spent. A segment builds its meshes from a SurfaceSpan and owns the gate at its end
 * point; the renderer then copies those gates into one list for gameplay. Segments hold a plain
 * pointer to the renderer, so they must not outlive it.
 */
#include "game/course/SpeedTrackRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "game/course/CourseParts.h"
#include "game/course/Flag.h"
#include "game/course/TrackSurfaceCourse.h"
#include "game/model/WeatherSetting.h"
#include "game/world/ISegmentManager.h"

#include <string>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector3;

// ---------------------------------------------------------------------------------------------------------------
// Renderer

SpeedTrackRenderer::SpeedTrackRenderer(const SpeedTrackRenderer& other)
    : TrackRenderer(other), CenterMatIce(other.CenterMatIce), CenterMatSun(other.CenterMatSun),
      CenterMatSnow(other.CenterMatSnow), BorderMatIce(other.BorderMatIce), BorderMatSun(other.BorderMatSun),
      BorderMatSnow(other.BorderMatSnow), PhysicsMaterial(other.PhysicsMaterial), mLook(other.mLook)
{
}

SpeedTrackRenderer::~SpeedTrackRenderer() = default;

Task<Result<void>> SpeedTrackRenderer::Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager, ISegmentManager* segmentManager)
{
    // The copies must exist before the base call below, because that call awaits Refresh, which
    // already writes the weather floats through mLook.
    mLook.CopySurfaceMaterials(weatherSettings, {CenterMatSun, CenterMatSnow, CenterMatIce},
                               {BorderMatSun, BorderMatSnow, BorderMatIce});
    mFlagPairs.clear();
    co_return co_await TrackRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
}

Task<Result<void>> SpeedTrackRenderer::Refresh()
{
    // The renderer can be destroyed while this coroutine is suspended. The handle then tests
    // false, so it is checked after each co_await before a member is touched.
    engine::Handle<SpeedTrackRenderer> self(this);
    if (auto spline = co_await TrackRenderer::Refresh(); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    mLook.ApplyWeatherFloats(mWeatherSettings);
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }

    const int m = mTrackDefinition != nullptr ? static_cast<int>(mTrackDefinition->ControlPoints().size()) : 0;
    // m control points carry m - 1 segments: with 5 points and 6 old segments, two are removed
    // from the end. With no points the limit is -1 and the list empties.
    while (!mTrackSegments.empty() && static_cast<int>(mTrackSegments.size()) > m - 1)
    {
        mTrackSegments.back()->Remove();
        mTrackSegments.pop_back();
    }

    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    const std::int64_t start = budget.ReferenceMilliseconds();
    for (int i = 0; i + 1 < m; ++i)
    {
        // After the trimming above the list is at most m - 1 long, so slot i either exists and is
        // reused or is exactly the next one to append.
        if (static_cast<int>(mTrackSegments.size()) == i)
        {
            mTrackSegments.push_back(std::make_unique<Segment>(*this, i));
        }
        else
        {
            mTrackSegments[static_cast<std::size_t>(i)]->SetControlPointIndex(i);
        }
        mTrackSegments[static_cast<std::size_t>(i)]->Refresh();
        // A pause is possible after segments 0, 5, 10 and so on. The course may be edited
        // meanwhile, so the point count is compared with m again before the loop goes on indexing
        // by it.
        if (i % 5 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Result<void>::Fail("course renderer destroyed during a pass");
            }
            if (mTrackDefinition == nullptr || static_cast<int>(mTrackDefinition->ControlPoints().size()) != m)
            {
                co_return Result<void>::Fail("course changed during the segment pass");
            }
        }
    }
    CountBudgetWaits(budget.WaitCount());
    RebuildFlagPairs();
    if (LogsRefreshTime())
    {
        // Measured from the start of the segment loop, so it includes the time spent waiting for
        // later frames but not the spline or race line.
        const std::int64_t took = BudgetClock().NowMilliseconds() - start;
        engine::Log::Info("refreshing track took " + std::to_string(took) + "ms, " +
                          std::to_string(budget.WaitCount()) + " frames");
    }
    co_return Result<void>::Ok();
}

Task<Result<void>> SpeedTrackRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<SpeedTrackRenderer> self(this);
    if (auto spline = co_await TrackRenderer::RefreshSinglePoint(controlPoint); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    RefreshSegmentsAt(controlPoint);
    // The list holds copies of the segments' pairs, so a gate rebuilt by the line above reaches
    // gameplay only through this call.
    RebuildFlagPairs();
    co_return Result<void>::Ok();
}

FlagPair* SpeedTrackRenderer::GetFlagPair(int idx)
{
    return CourseParts::GateAt(mFlagPairs, idx);
}

void SpeedTrackRenderer::UpdateVisibility(const Vector3& cameraPosition, const Vector3& cameraDirection)
{
    CourseSurfaceLook::UpdateSegmentVisibility(mTrackSegments, mSegmentManager, cameraPosition, cameraDirection);
}

void SpeedTrackRenderer::Release()
{
    TrackRenderer::Release();
    // Dropped after the base has removed the segments that display them.
    mLook.ReleaseSurfaceMaterials();
    // The gates went with their segments.
    mFlagPairs.clear();
}

SpeedTrackRenderer::Segment* SpeedTrackRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    // The base list stores segments by their base type; the cast yields null for one of another
    // kind.
    return dynamic_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

void SpeedTrackRenderer::RebuildFlagPairs()
{
    // The list handed to gameplay is exactly the gates on the course now, in course order: pairs of removed
    // segments or of control points that lost their gate do not linger, and rebuilt gates replace their old pair.
    mFlagPairs.clear();
    for (const auto& segment : mTrackSegments)
    {
        const auto* own = dynamic_cast<const Segment*>(segment.get());
        if (own != nullptr && own->GetFlagPair())
        {
            mFlagPairs.push_back(*own->GetFlagPair());
        }
    }
}

// Counts gates, not segments: if segments 0 and 2 have a gate and segment 1 has none, segment 3
// gets 2. During a pass this relies on the ascending order, because the earlier segments must
// already have set or reset their pairs.
int SpeedTrackRenderer::GatesBefore(const Segment& segment) const
{
    int count = 0;
    for (const auto& other : mTrackSegments)
    {
        if (other.get() == &segment)
        {
            break;
        }
        const auto* own = dynamic_cast<const Segment*>(other.get());
        if (own != nullptr && own->GetFlagPair())
        {
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// Segment

SpeedTrackRenderer::Segment::Segment(SpeedTrackRenderer& trackRenderer, int controlPointIndex)
    : CourseSurfaceSegment(trackRenderer, trackRenderer.mLook, controlPointIndex, trackRenderer.PhysicsMaterial, false),
      mSpeedTrackRenderer(&trackRenderer)
{
}

SpeedTrackRenderer::Segment::~Segment() = default;

SurfaceSpan SpeedTrackRenderer::Segment::MakeSpan() const
{
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    SurfaceSpan span;
    span.s0 = a->SampleIndex;
    span.s1 = b->SampleIndex;
    span.boundsSample = span.s0;
    span.length = GetLength();
    span.widthStart = a->Width * MARKERS_SCALE;
    span.widthEnd = b->Width * MARKERS_SCALE;
    span.iceStart = a->IceStrength;
    span.iceEnd = b->IceStrength;
    span.checkpointStart = a->IsCheckpoint;
    // With 10 control points this holds for the segments starting at 0 and 1 and for those ending
    // at 8 and 9.
    span.special = mSpeedTrackRenderer->HasSpecialSegments() && (IndexStart() <= 1 || IndexEnd() > CpCount() - 3);
    span.markSide = mSpeedTrackRenderer->MarkSide();
    span.weather = mSpeedTrackRenderer->GetWeather();
    span.minGroundProperty = mSpeedTrackRenderer->MinGroundProperty();
    span.maxGroundProperty = mSpeedTrackRenderer->MaxGroundProperty();
    span.trackElevation = TrackElevation;
    span.highRepeatsPerMetre = RaceSurfaceBuilder::REPEATS_PER_METRE;
    span.borderRayLength = mSpeedTrackRenderer->BorderRayLength();
    mSpeedTrackRenderer->MissWarnings(span);
    return span;
}

void SpeedTrackRenderer::Segment::Refresh()
{
    // MakeSpan dereferences both points and UpdateFlags indexes the samples with the end point's
    // SampleIndex, so this check has to come before them.
    if (!CourseParts::SpanIsBuildable(*mSpeedTrackRenderer, PointStart(), PointEnd()))
    {
        engine::Log::Error("course segment " + std::to_string(IndexStart()) + " has no samples to build on");
        return;
    }
    UpdateHighMesh();
    UpdateLowMesh();
    UpdateBorders();
    UpdateFlags();
    HideParts();
}

void SpeedTrackRenderer::Segment::DestroyFlags()
{
    CourseParts::DestroyFlagObject(mFlagLeft);
    CourseParts::DestroyFlagObject(mFlagRight);
}

void SpeedTrackRenderer::Segment::UpdateFlags()
{
    TrackDefinition::ControlPoint* p = PointEnd();
    // A split time needs poles too, so a checkpoint gets them even where its gate type is Hidden.
    const bool hasGate = p->GateType != TrackDefinition::EGateType::Hidden || p->IsCheckpoint;
    if (!hasGate)
    {
        DestroyFlags();
        // No gate here any more: the segment hands gameplay no pair.
        mFlagPair.reset();
        return;
    }

    const Flag* prefab = mSpeedTrackRenderer->GatePrefab(mSpeedTrackRenderer->GatesBefore(*this));
    engine::GameObject* root = SegmentRoot();
    // Poles are created only where the handle is empty; on later refreshes the existing ones are
    // just moved. Without a template or a root no pole is made.
    if (!mFlagLeft && prefab != nullptr && root != nullptr)
    {
        mFlagLeft = CourseParts::MakeFlag(*prefab, *root, "FlagLeft");
    }
    if (!mFlagRight && prefab != nullptr && root != nullptr)
    {
        mFlagRight = CourseParts::MakeFlag(*prefab, *root, "FlagRight");
    }

    const auto& samples = mSpeedTrackRenderer->SamplePoints();
    const Vector3 c = samples[static_cast<std::size_t>(p->SampleIndex)].Position;
    const Vector3 t = mSpeedTrackRenderer->GetSamplePointTangent(p->SampleIndex);
    // Kept on purpose, recorded runs depend on it: the right vector is not normalised, so on a falling course the
    // poles stand h × cos(slope) from the centre, measured horizontally.
    const Vector3 r(t.z, 0.0f, -t.x);
    const int m = CpCount();
    // The end point is mControlPointIndex + 1, so the test picks the second-to-last point: with 10
    // points, segment 7 ending at point 8. Elsewhere a width of 20 puts the poles 10 + 0.5 = 10.5
    // from the centre, before the slope effect described above.
    const float h = m == mControlPointIndex + 3 ? FINISH_GATE_HALF_WIDTH : p->Width * 0.5f + GATE_WIDTH * 0.5f;
    // Each pole gets its own ground ray, so the two can stand at different heights on a slope that
    // falls sideways.
    const Vector3 left = mSpeedTrackRenderer->ProjectToGround(c - r * h, FLAG_RAY_LENGTH).point;
    const Vector3 right = mSpeedTrackRenderer->ProjectToGround(c + r * h, FLAG_RAY_LENGTH).point;
    mFlagPair = CourseParts::PlaceGate(mFlagLeft.Get(), mFlagRight.Get(), left, right, t, 1.0f, p);
}

void SpeedTrackRenderer::Segment::Remove()
{
    DestroyFlags();
    RemoveParts();
    // Without a pair the segment no longer counts in GatesBefore and is skipped by
    // RebuildFlagPairs.
    mFlagPair.reset();
}

} // namespace korveld
