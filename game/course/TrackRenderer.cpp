/*
 * Turns a course's control points into a chain of ground samples and answers position, tangent and
 * distance queries on that chain. Initialize drops the old segments, projects the control points
 * onto the ground and rebuilds the samples; RecalculateRaceLine reads those samples and the
 * control points' SampleIndex bindings, so it has to come after the spline pass. The passes are
 * coroutines that yield when a frame's time is spent, so they check through a Handle that the
 * renderer still exists before touching members again. Each sample carries its running distance
 * from the start, which links world positions, sample indices and course fractions.
 */
#include "game/course/TrackRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneManager.h"
#include "game/course/FlagPair.h"
#include "game/course/RaceSurfaceBuilder.h"
#include "game/course/TrackSegment.h"
#include "game/model/WeatherSetting.h"
#include "game/model/util/CubicSpline.h"
#include "game/world/ITerrainManager.h"

#include <cstddef>
#include <limits>
#include <string>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

namespace
{

/// The right-hand normal (d.y, -d.x) of a ground direction.
Vector2 RightNormal(const Vector2& d)
{
    // Ground vectors hold world x and z, so a heading of (0, 1) gives (1, 0), the +x side. A
    // positive dot product with this normal therefore means right of the heading.
    return {d.y, -d.x};
}

Vector3 RightNormal3(const Vector2& d)
{
    return {d.y, 0.0f, -d.x};
}

// One clock shared by the renderers that have no clock of their own, created on first use.
const engine::SteadyMillisecondClock& SteadyClock()
{
    static const engine::SteadyMillisecondClock clock;
    return clock;
}

Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}

} // namespace

// Copies the base parts and the two layers only. Samples, segments and the pointers set by
// Initialize are not taken over, so a copy has no course until it is initialized itself.
TrackRenderer::TrackRenderer(const TrackRenderer& other)
    : engine::Component(other), IRaceCourse(other), TerrainLayer(other.TerrainLayer), TrackLayer(other.TrackLayer)
{
}

TrackRenderer::~TrackRenderer() = default;

const engine::IMillisecondClock& TrackRenderer::BudgetClock() const
{
    return mBudgetClock != nullptr ? *mBudgetClock : SteadyClock();
}

void TrackRenderer::AppendSample(float x, float z, bool first)
{
    SamplePoint sample;
    const Vector3 flat(x, 0.0f, z);
    // The flat point has height 0, so this ray runs from 10,000 m above to 10,000 m below zero,
    // whatever height the control points have.
    sample.Position = ProjectToGround(flat, 20000.0f).point;
    if (!first)
    {
        const SamplePoint& previous = mSamplePoints.back();
        // The distance is the running sum of straight 3D chords, height included: a step of 3 m
        // along the ground with 4 m of drop adds 5 m.
        sample.Distance = previous.Distance + Vector3::Distance(previous.Position, sample.Position);
    }
    mSamplePoints.push_back(sample);
}

// Gives the index of the first sample of each span, with the last entry being the final sample, so
// the sample count is that entry plus one. With 0.5 samples per metre, spans of 10 m and 3 m get 5
// and 2 steps (the minimum), which yields 0, 5, 7 and 8 samples. The list must hold at least one
// point because of the access to back().
std::vector<int> TrackRenderer::SpanFirstSamples(const std::vector<Vector3>& points, float perMetre)
{
    std::vector<int> first(points.size());
    int n = 1;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
    {
        first[k] = n - 1;
        const float span = Vector3::Distance(points[k], points[k + 1]);
        n += Mathf::Max(2, Mathf::TruncateToInt(span * perMetre));
    }
    first.back() = n - 1;
    return first;
}

// Fits x and z as two functions of one parameter and ignores the heights, which for course samples
// come later from the ground rays. A failure is logged under the given name and also returned, so
// callers only pass it on.
Result<void> TrackRenderer::FitGroundLine(const std::vector<Vector3>& points, int n, std::vector<float>& xs,
                                          std::vector<float>& zs, std::string_view what)
{
    std::vector<float> px(points.size());
    std::vector<float> pz(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        px[i] = points[i].x;
        pz[i] = points[i].z;
    }
    auto fit = CubicSpline::FitParametric(px, pz, n, xs, zs);
    if (!fit)
    {
        engine::Log::Error(std::string(what) + " could not be fitted: " + fit.Error());
    }
    return fit;
}

void TrackRenderer::RefreshSegmentsAt(const TrackDefinition::ControlPoint* controlPoint)
{
    if (controlPoint == nullptr)
    {
        return;
    }
    const int sample = controlPoint->SampleIndex;
    for (const auto& segment : mTrackSegments)
    {
        const TrackDefinition::ControlPoint* a = segment->PointStart();
        const TrackDefinition::ControlPoint* b = segment->PointEnd();
        // Matches by sample index rather than by pointer. For an inner control point this normally
        // finds the two segments that meet there, for the first or last one a single segment.
        if ((a != nullptr && a->SampleIndex == sample) || (b != nullptr && b->SampleIndex == sample))
        {
            segment->Refresh();
        }
    }
}

// A missing definition counts as zero control points, so loops and guards treat it like an empty
// course. Cp makes no such check, so its callers must bound the index with this count first.
int TrackRenderer::ControlPointCount() const
{
    return mTrackDefinition != nullptr ? static_cast<int>(mTrackDefinition->ControlPoints().size()) : 0;
}

TrackDefinition::ControlPoint& TrackRenderer::Cp(int index) const
{
    return *mTrackDefinition->ControlPoints()[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------------------------
// Passes

Task<Result<void>> TrackRenderer::Initialize(TrackDefinition* trackDefinition, const WeatherSetting* weatherSettings,
                                             ITerrainManager* terrainManager, ISegmentManager* segmentManager)
{
    // Pieces of an earlier course are removed, not just forgotten, so their scene objects do not linger.
    TrackRenderer::Release();
    mTrackDefinition = trackDefinition;
    mSamplePoints.clear();
    mSegmentManager = segmentManager;
    mWeatherSettings = weatherSettings;
    // Has to be set before the projection below, which clamps positions to this manager's bounds.
    mTerrainManager = terrainManager;

    // Taken before the first wait, since the renderer may be destroyed while the pass is
    // suspended; after that only this local handle may be consulted.
    engine::Handle<TrackRenderer> self(this);
    if (auto projected = co_await ReProjectControlPoints(); !projected)
    {
        co_return projected;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    co_return co_await Refresh();
}

Task<Result<void>> TrackRenderer::Refresh()
{
    co_return co_await RecalculateSpline();
}

Task<Result<void>> TrackRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    if (controlPoint != nullptr)
    {
        // The 100 m ray covers 50 m above and 50 m below the point's current height. On a miss the
        // point keeps its height and gets an up normal.
        const engine::RaycastHit hit = ProjectToGround(controlPoint->Position, 100.0f);
        controlPoint->Position = hit.point;
        controlPoint->Normal = hit.normal;
    }
    // One moved point changes span lengths, and with them the sample count and the distances of
    // later samples, so the whole spline is rebuilt. A null control point leads straight here.
    co_return co_await RecalculateSpline();
}

Task<Result<void>> TrackRenderer::ReProjectControlPoints()
{
    engine::Handle<TrackRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    const int m = ControlPointCount();
    for (int i = 0; i < m; ++i)
    {
        TrackDefinition::ControlPoint& cp = Cp(i);
        // Searches 500 m above and below the stored height, a wider reach than for a single point.
        const engine::RaycastHit hit = ProjectToGround(cp.Position, 1000.0f);
        cp.Position = hit.point;
        cp.Normal = hit.normal;
        co_await budget.YieldIfOverBudget();
        if (!self)
        {
            co_return Destroyed();
        }
        // A wait lets other code edit the course. If the count changed, the loop bound m no longer
        // fits the list, so the pass stops before the next Cp call. The handle test has to come
        // first because this one reads a member.
        if (ControlPointCount() != m)
        {
            CountBudgetWaits(budget.WaitCount());
            co_return Result<void>::Fail("course changed during the projection pass");
        }
    }
    CountBudgetWaits(budget.WaitCount());
    co_return Result<void>::Ok();
}

Task<Result<void>> TrackRenderer::RecalculateSpline()
{
    const int m = ControlPointCount();
    // Without two points there is no span to sample. The pass counts as a success and leaves the
    // existing samples untouched.
    if (m < 2)
    {
        co_return Result<void>::Ok();
    }
    engine::Handle<TrackRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();

    // Provisional binding and the sample count: every span gets at least two samples.
    std::vector<Vector3> points(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
    {
        points[static_cast<std::size_t>(k)] = Cp(k).Position;
    }
    const std::vector<int> firstSamples = SpanFirstSamples(points, 1.0f / GetSampleDistance());
    // Point 0 keeps its index 0 from here. The others are bound again to their nearest sample once
    // the samples exist.
    for (int k = 0; k < m; ++k)
    {
        Cp(k).SampleIndex = firstSamples[static_cast<std::size_t>(k)];
    }
    const int n = firstSamples.back() + 1;

    // From here until the loop below ends, queries made during a wait see an empty or partly
    // filled list. A failed fit leaves it empty.
    mSamplePoints.clear();
    mSamplePoints.reserve(static_cast<std::size_t>(n));

    std::vector<float> sx;
    std::vector<float> sz;
    if (auto fit = FitGroundLine(points, n, sx, sz, "course spline"); !fit)
    {
        co_return fit;
    }

    for (int i = 0; i < n; ++i)
    {
        AppendSample(sx[static_cast<std::size_t>(i)], sz[static_cast<std::size_t>(i)], i == 0);
        // The budget is consulted on every tenth sample only, so up to ten ground rays may run
        // between two checks.
        if (i % 10 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Destroyed();
            }
        }
    }
    CountBudgetWaits(budget.WaitCount());
    // The loops below index by m and n without further waits, so both counts are confirmed once
    // here.
    if (ControlPointCount() != m || static_cast<int>(mSamplePoints.size()) != n)
    {
        co_return Result<void>::Fail("course changed during the spline pass");
    }

    // Bind control points 1 .. m - 1 to their nearest sample, walking forward only, so the indices increase
    // strictly (each search advances at least one sample while there is one left).
    int j = 0;
    for (int c = 1; c < m; ++c)
    {
        const Vector3& p = Cp(c).Position;
        float a = (p - mSamplePoints[static_cast<std::size_t>(Mathf::Min(j + 1, n - 1))].Position).SqrMagnitude();
        float b = std::numeric_limits<float>::max();
        // Here b is the squared distance to sample j and a the one to sample j + 1, so the walk
        // stops at the first sample whose successor is no closer. Starting at j = 0 with distances
        // 9, 4, 1, 4 to samples 1 to 4, it advances to 3 and stops because 4 is not below 1. At
        // the end of the list the clamped index repeats the last distance, which also ends the
        // loop.
        while (a < b && j < n - 1)
        {
            const float next =
                (p - mSamplePoints[static_cast<std::size_t>(Mathf::Min(j + 2, n - 1))].Position).SqrMagnitude();
            ++j;
            b = a;
            a = next;
        }
        Cp(c).SampleIndex = j;
    }

    // Widths per span. Deliberately interpolated by the sample's absolute index s, not its offset s - s0 inside
    // the span: in later spans most samples take the end width. Recorded runs depend on this, so it stays.
    for (int k = 0; k + 1 < m; ++k)
    {
        const int s0 = Cp(k).SampleIndex;
        const int s1 = Cp(k + 1).SampleIndex;
        const float w0 = Cp(k).Width;
        const float w1 = Cp(k + 1).Width;
        for (int s = Mathf::Max(s0, 0); s < s1 && s < n; ++s)
        {
            // The loop body runs only if s1 is above s0, so the divisor is positive. For a first
            // span of samples 0 to 10 with widths 4 and 8, sample 5 gets 6; for a span from 10 to
            // 20, sample 10 already has t = 1 and gets 8.
            const float t = Mathf::Clamp01(static_cast<float>(s) / static_cast<float>(s1 - s0));
            mSamplePoints[static_cast<std::size_t>(s)].Width = Mathf::Lerp(w0, w1, t);
        }
    }
    co_return Result<void>::Ok();
}

Task<Result<void>> TrackRenderer::RecalculateRaceLine()
{
    const int m = ControlPointCount();
    const int n = static_cast<int>(mSamplePoints.size());
    if (m < 2)
    {
        co_return Result<void>::Ok();
    }
    if (n < 2)
    {
        co_return Result<void>::Fail("race line needs the course samples");
    }
    for (int k = 0; k < m; ++k)
    {
        // The bindings index mSamplePoints directly below, so each is checked before the pass
        // starts. A stale one fails the pass instead of reading outside the list.
        if (Cp(k).SampleIndex < 0 || Cp(k).SampleIndex >= n)
        {
            co_return Result<void>::Fail("control point " + std::to_string(k) + " is bound to no sample");
        }
    }
    engine::Handle<TrackRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();

    // Race-line control points: from each start, reach as far ahead as the straight chord stays inside the course
    // and the deviation points lie within 20 m of each other.
    std::vector<Vector3> points;
    int s = 0;
    while (s < m - 1)
    {
        const Vector3 devS = GetCurveRacelineDeviationPoint(s, 8.0f);
        // Control points 0 and 1 contribute their own course sample, so the race line starts in
        // the middle of the course. The chord test still uses the deviation point.
        points.push_back(s <= 1 ? mSamplePoints[static_cast<std::size_t>(Cp(s).SampleIndex)].Position : devS);
        // One point ahead is the minimum step, so the outer loop advances even when the first
        // chord already leaves the course. If chords to s + 1 and s + 2 fit and the one to s + 3
        // does not, next becomes s + 2.
        int next = s + 1;
        Vector3 devE = GetCurveRacelineDeviationPoint(s + 1, 8.0f);
        for (int e = s + 1;; ++e)
        {
            if (!IsLineInsideTrack(devS, devE, Cp(s).SampleIndex, Cp(e).SampleIndex, Cp(s).Width, Cp(e).Width))
            {
                break;
            }
            next = e;
            if (e == m - 1)
            {
                break;
            }
            const Vector3 devAfter = GetCurveRacelineDeviationPoint(e + 1, 8.0f);
            if (Vector3::Distance(devAfter, devE) > 20.0f)
            {
                break;
            }
            devE = devAfter;
        }
        s = next;
    }
    // The loop ends on the last control point without adding it, so the line is closed with the
    // last sample. Together with the point for s = 0 this guarantees at least two points for the
    // fit.
    points.push_back(mSamplePoints[static_cast<std::size_t>(n - 1)].Position);

    std::vector<float> qx;
    std::vector<float> qz;
    if (auto fit = FitGroundLine(points, n, qx, qz, "race line"); !fit)
    {
        co_return fit;
    }

    // Offsets: follow the race-line points with a running index searched within +-5 of the last match.
    int r = 0;
    for (int i = 0; i < n; ++i)
    {
        // The wait at the end of an iteration may have let another pass rebuild the samples. This
        // is tested before the reference below is taken, so that reference never lives across a
        // wait.
        if (static_cast<int>(mSamplePoints.size()) != n)
        {
            co_return Result<void>::Fail("course changed during the race-line pass");
        }
        SamplePoint& sample = mSamplePoints[static_cast<std::size_t>(i)];
        const Vector2 p = sample.Position2d();
        auto q = [&](int index)
        { return Vector2(qx[static_cast<std::size_t>(index)], qz[static_cast<std::size_t>(index)]); };
        float best = (p - q(r)).SqrMagnitude();
        int candidate = r;
        // Searching only around the last match keeps the cost per sample constant and stops the
        // match from jumping to a distant part of the line that happens to pass nearby. With r =
        // 20 and enough samples, indices 15 to 24 are tried.
        for (int k = Mathf::Max(0, r - 5); k < Mathf::Min(r + 5, n - 1); ++k)
        {
            const float d = (p - q(k)).SqrMagnitude();
            if (d < best)
            {
                best = d;
                candidate = k;
            }
        }
        r = candidate;
        // The direction runs from the previous to the next sample; at either end the clamped index
        // uses the sample itself, which leaves a one-sided difference.
        const Vector2 u = (mSamplePoints[static_cast<std::size_t>(Mathf::Min(n - 1, i + 1))].Position2d() -
                           mSamplePoints[static_cast<std::size_t>(Mathf::Max(0, i - 1))].Position2d())
                              .Normalized();
        const Vector2 right = RightNormal(u);
        const float half = sample.Width / 2.0f;
        // The offset is signed, positive to the right, and held within the course edges. With a
        // width of 6, a match 4 m to the right gives 3 and one 2 m to the left gives -2.
        sample.RaceLineDist = Mathf::Clamp(Vector2::Dot(q(r) - p, right), -half, half);
        // This is the horizontal direction to the right, along which the offset was measured, not
        // the up normal of the ground.
        sample.Normal = Vector3(right.x, 0.0f, right.y);
        if (i % 10 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Destroyed();
            }
        }
    }
    CountBudgetWaits(budget.WaitCount());

    SmoothRaceLineOffsets(mSamplePoints);
    co_return Result<void>::Ok();
}

void TrackRenderer::SmoothRaceLineOffsets(std::vector<SamplePoint>& samples)
{
    // Four values divided by 5, reading the already smoothed j - 2 and j - 1: deliberate, the course meshes and so
    // every recorded run depend on exactly this.
    const int n = static_cast<int>(samples.size());
    auto at = [&](int index) { return samples[static_cast<std::size_t>(Mathf::Clamp(index, 0, n - 1))].RaceLineDist; };
    for (int j = 0; j < n; ++j)
    {
        // The ends repeat the first or last sample through the clamp. Because four values are
        // divided by 5, offsets also shrink towards the middle: a constant offset of 5 becomes 4
        // at the first sample and (4 + 4 + 5 + 5) / 5 = 3.6 at the second.
        const float sum = at(j - 2) + at(j - 1) + at(j) + at(j + 1);
        samples[static_cast<std::size_t>(j)].RaceLineDist = sum / 5.0f;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Virtual queries

FlagPair* TrackRenderer::GetFlagPair(int /*idx*/)
{
    // Without an override there are no gates, so GetGatePose fails for any index.
    return nullptr;
}

const std::vector<FlagPair>* TrackRenderer::GetFlagPairs() const
{
    return nullptr;
}

// The start lies at the second control point, facing along the course with the slope removed. With
// fewer than two control points or samples it falls back to the first control point, or the origin
// if there is none, facing forward.
void TrackRenderer::GetStartPosition(Vector3& position, Vector3& direction) const
{
    const int m = ControlPointCount();
    if (m < 2 || mSamplePoints.size() < 2)
    {
        position = m > 0 ? Cp(0).Position : Vector3::Zero();
        direction = Vector3::Forward();
        return;
    }
    position = Cp(1).Position;
    Vector3 tangent = GetSamplePointTangent(1);
    tangent.y = 0.0f;
    direction = tangent.Normalized();
}

engine::Bounds TrackRenderer::GetBounds() const
{
    if (mSamplePoints.empty())
    {
        return engine::Bounds();
    }
    // Growing the box from the first sample keeps the origin out of it. Only sample positions
    // count, so the course width is not included.
    Vector3 lo = mSamplePoints[0].Position;
    Vector3 hi = lo;
    for (const SamplePoint& sample : mSamplePoints)
    {
        lo = Vector3::Min(lo, sample.Position);
        hi = Vector3::Max(hi, sample.Position);
    }
    return engine::Bounds::FromMinMax(lo, hi);
}

Vector3 TrackRenderer::GetCurveRacelineDeviationPoint(int cpIdx, float factor) const
{
    if (cpIdx < 0 || cpIdx >= ControlPointCount())
    {
        return Vector3::Zero();
    }
    const TrackDefinition::ControlPoint& cp = Cp(cpIdx);
    const int s = cp.SampleIndex;
    // A positive angle is a right-hand bend, so the point moves towards the inside of the bend, by
    // at most 70 % of the half width. With factor 8 and width 10, an angle of 0.05 gives 0.4 and a
    // shift of 2 m; an angle of 0.1 gives 0.8, is cut to 0.7 and shifts 3.5 m.
    const float a = Mathf::Clamp(factor * GetSignedCurveAngle(s), -0.7f, 0.7f);
    const Vector3 tangent = GetSamplePointTangent(s);
    const Vector3 right = RightNormal3(Vector2(tangent.x, tangent.z).Normalized());
    return cp.Position + right * cp.Width * 0.5f * a;
}

// Pieces are told to remove themselves before the list forgets them. A second call finds an empty
// list and does nothing, so both Initialize and OnDestroy can call it.
void TrackRenderer::Release()
{
    for (const auto& segment : mTrackSegments)
    {
        if (segment)
        {
            segment->Remove();
        }
    }
    mTrackSegments.clear();
}

void TrackRenderer::DestroyRenderer()
{
    engine::Destroy(GetGameObject());
}

void TrackRenderer::OnDestroy()
{
    Release();
}

// Goes from the gate to its control point, from there to the bound sample and then to that
// sample's course distance, at which the pose is evaluated. A missing gate or a binding outside
// the current samples is returned as a failure, not as a default pose.
engine::Result<CoursePose> TrackRenderer::GetGatePose(std::int32_t flagIdx)
{
    const FlagPair* flag = GetFlagPair(flagIdx);
    if (flag == nullptr || flag->ControlPoint() == nullptr)
    {
        return engine::Result<CoursePose>::Fail("no such gate");
    }
    const int sampleIndex = flag->ControlPoint()->SampleIndex;
    if (sampleIndex < 0 || static_cast<std::size_t>(sampleIndex) >= mSamplePoints.size())
    {
        return engine::Result<CoursePose>::Fail("sample out of range");
    }
    CoursePose pose;
    GetTrackSplinePosTan(mSamplePoints[static_cast<std::size_t>(sampleIndex)].Distance, pose.Position, pose.Tangent);
    return engine::Result<CoursePose>::Ok(pose);
}

bool TrackRenderer::IsGroundLayer(int layer) const
{
    // TerrainLayer is a bit mask while TrackLayer is a plain layer number. The range test comes
    // first because shifting by a negative count or by 32 and more is undefined; layer 8 tests the
    // bit 256.
    const bool terrain = layer >= 0 && layer < 32 && (TerrainLayer & (1u << static_cast<unsigned>(layer))) != 0u;
    return layer == TrackLayer || terrain;
}

void TrackRenderer::UpdateSegments(const std::function<std::unique_ptr<TrackSegment>(int)>& create)
{
    const int spans = Mathf::Max(0, ControlPointCount() - 1);
    // There is one segment per pair of neighbouring control points, so 5 points keep 4 segments
    // and a list of 6 loses its last two. Those that stay are pointed at their span again and
    // refreshed instead of being created anew.
    while (static_cast<int>(mTrackSegments.size()) > spans)
    {
        if (mTrackSegments.back())
        {
            mTrackSegments.back()->Remove();
        }
        mTrackSegments.pop_back();
    }
    for (int span = 0; span < spans; ++span)
    {
        if (span < static_cast<int>(mTrackSegments.size()) && mTrackSegments[static_cast<std::size_t>(span)])
        {
            mTrackSegments[static_cast<std::size_t>(span)]->SetControlPointIndex(span);
        }
        else
        {
            std::unique_ptr<TrackSegment> segment = create(span);
            if (!segment)
            {
                engine::Log::Error("course segment " + std::to_string(span) + " could not be created");
                continue;
            }
            if (span < static_cast<int>(mTrackSegments.size()))
            {
                mTrackSegments[static_cast<std::size_t>(span)] = std::move(segment);
            }
            else
            {
                mTrackSegments.push_back(std::move(segment));
            }
        }
        mTrackSegments[static_cast<std::size_t>(span)]->Refresh();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Course queries

engine::RaycastHit TrackRenderer::ProjectToGround(const Vector3& position, float distance) const
{
    Vector3 clamped = position;
    if (mTerrainManager != nullptr)
    {
        const Vector3 lo = mTerrainManager->GetMinBounds();
        const Vector3 hi = mTerrainManager->GetMaxBounds();
        // Points beyond the terrain edge are moved onto it, so the ray is cast inside the
        // terrain's bounds. The result may therefore differ from the input in x and z as well as
        // in height.
        clamped.x = Mathf::Clamp(clamped.x, lo.x, hi.x);
        clamped.z = Mathf::Clamp(clamped.z, lo.z, hi.z);
    }
    // Half the length lies above the point, so ground that is higher than the stored height is
    // found too.
    const Vector3 origin = clamped + Vector3(0.0f, distance / 2.0f, 0.0f);
    if (auto hit = engine::Physics::Raycast(origin, Vector3::Down(), distance, TerrainLayer))
    {
        return *hit;
    }
    // A miss has the same form as a hit, the clamped point with an up normal, and callers use it
    // without testing for it.
    engine::RaycastHit miss;
    miss.point = clamped;
    miss.normal = Vector3::Up();
    return miss;
}

Vector3 TrackRenderer::GetSamplePointTangent(int idx) const
{
    const int n = static_cast<int>(mSamplePoints.size());
    if (n < 2)
    {
        return Vector3::Zero();
    }
    int lo = 0;
    int hi = 0;
    // GetSignedCurveAngle may pass an index beyond the last sample, so the pair chosen here must
    // lie within 0 to n - 1 for any idx.
    RaceSurfaceBuilder::TangentSamples(idx, n, lo, hi);
    return (mSamplePoints[static_cast<std::size_t>(hi)].Position - mSamplePoints[static_cast<std::size_t>(lo)].Position)
        .Normalized();
}

// Measures the horizontal turn between the tangents two samples before and two after, positive for
// a right-hand bend. A turn from heading (0, 1) to (1, 0) gives about +1.57. The first two samples
// count as straight.
float TrackRenderer::GetSignedCurveAngle(int sampleIdx) const
{
    if (sampleIdx < 2)
    {
        return 0.0f;
    }
    const Vector3 a = GetSamplePointTangent(sampleIdx - 2);
    const Vector3 b = GetSamplePointTangent(sampleIdx + 2);
    const Vector2 t0 = Vector2(a.x, a.z).Normalized();
    const Vector2 t1 = Vector2(b.x, b.z).Normalized();
    const float sign = Vector2::Dot(RightNormal(t0), t1) >= 0.0f ? 1.0f : -1.0f;
    // Clamped below as well: rounding may push the cosine of a reversal just under -1.
    return sign * Mathf::Acos(Mathf::Clamp(Vector2::Dot(t0, t1), -1.0f, 1.0f));
}

bool TrackRenderer::IsLineInsideTrack(const Vector3& start, const Vector3& end, int startIdx, int endIdx,
                                      float startWidth, float endWidth) const
{
    const Vector2 a(start.x, start.z);
    const Vector2 b(end.x, end.z);
    const Vector2 line = RightNormal((b - a).Normalized());
    const int count = endIdx - startIdx;
    const int n = static_cast<int>(mSamplePoints.size());
    for (int k = 0; k < count; ++k)
    {
        const int i = startIdx + k;
        if (i < 0 || i >= n)
        {
            return false;
        }
        const Vector2 p = mSamplePoints[static_cast<std::size_t>(i)].Position2d();
        const Vector3 tangent = GetSamplePointTangent(i);
        const Vector2 right = RightNormal(Vector2(tangent.x, tangent.z).Normalized());
        const float w = startWidth + (endWidth - startWidth) * static_cast<float>(k) / static_cast<float>(count);
        const Vector2 rightEdge = p + right * w / 2.0f;
        const Vector2 leftEdge = p - right * w / 2.0f;
        // At each sample the right edge must lie strictly right of the line and the left edge
        // strictly left of it. For a line along x = 0 and a width of 6, a sample at x = 2 has
        // edges at 5 and -1 and passes; at x = 4 they are 7 and 1, so the line runs outside. The
        // negated comparisons also reject NaN.
        if (!(Vector2::Dot(rightEdge - a, line) > 0.0f) || !(Vector2::Dot(leftEdge - a, -line) > 0.0f))
        {
            return false;
        }
    }
    return true;
}

float TrackRenderer::Length() const
{
    return mSamplePoints.empty() ? 0.0f : mSamplePoints.back().Distance;
}

float TrackRenderer::SqrDistanceTo(const Vector3& position, int sampleIndex) const
{
    return (position - mSamplePoints[static_cast<std::size_t>(sampleIndex)].Position).SqrMagnitude();
}

int TrackRenderer::GetClosestSampleOnTrackSpline(const Vector3& position) const
{
    const int m = ControlPointCount();
    const int n = static_cast<int>(mSamplePoints.size());
    if (m == 0 || n == 0)
    {
        return -1;
    }
    const Vector2 p(position.x, position.z);
    int c = 0;
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k < m; ++k)
    {
        const float d = (Cp(k).Position2d() - p).SqrMagnitude();
        if (d < best)
        {
            best = d;
            c = k;
        }
    }
    // Only samples between the neighbours of the nearest control point are compared, which avoids
    // scanning the whole course. The clamps keep bindings left from another sample count inside
    // the list.
    const int from = Mathf::Clamp(Cp(Mathf::Max(0, c - 1)).SampleIndex, 0, n - 1);
    const int to = Mathf::Clamp(Cp(Mathf::Min(m - 1, c + 1)).SampleIndex, 0, n - 1);
    int nearest = from;
    best = std::numeric_limits<float>::max();
    for (int i = from; i <= to; ++i)
    {
        const float d = (mSamplePoints[static_cast<std::size_t>(i)].Position2d() - p).SqrMagnitude();
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

// Walks downhill in distance from the start index and stops at the first sample with no closer
// neighbour ahead, so a start far from the position can end in a local minimum. The sample list
// must not be empty. The result also names the chord from the nearest sample to its closer
// neighbour.
TrackRenderer::WalkResult TrackRenderer::WalkToNearest(const Vector3& position, int start) const
{
    const int n = static_cast<int>(mSamplePoints.size());
    int i = Mathf::Clamp(start, 0, n - 1);
    const float here = SqrDistanceTo(position, i);
    const float next = SqrDistanceTo(position, Mathf::Min(i + 1, n - 1));
    const float previous = SqrDistanceTo(position, Mathf::Max(i - 1, 0));
    if (next < here || previous < here)
    {
        const int step = next < previous ? 1 : -1;
        int steps = 0;
        while (true)
        {
            const int neighbour = Mathf::Clamp(i + step, 0, n - 1);
            if (neighbour == i || !(SqrDistanceTo(position, neighbour) < SqrDistanceTo(position, i)))
            {
                break;
            }
            i = neighbour;
            ++steps;
        }
        if (steps > 10)
        {
            engine::Log::Info("getsplinepos, performed " + std::to_string(steps) + " steps");
        }
    }
    WalkResult result;
    result.index = i;
    const int after = Mathf::Min(i + 1, n - 1);
    const int before = Mathf::Max(i - 1, 0);
    // At the first or last sample the outer neighbour is clamped to that sample, so lo and hi can
    // be the same index. Callers have to handle that zero-length chord before dividing by it.
    if (SqrDistanceTo(position, after) < SqrDistanceTo(position, before))
    {
        result.lo = i;
        result.hi = after;
    }
    else
    {
        result.lo = before;
        result.hi = i;
    }
    return result;
}

float TrackRenderer::GetSplinePosFromWorldPos(const Vector3& position, std::int32_t& startIndex) const
{
    const float length = Length();
    if (mSamplePoints.empty() || !(length > 0.0f))
    {
        return 0.0f;
    }
    int start = startIndex;
    // A negative index asks for a search over the course. Otherwise the walk starts at the
    // caller's last index, which is updated below, so repeated calls for a moving object take few
    // steps.
    if (start < 0)
    {
        start = GetClosestSampleOnTrackSpline(position);
        if (start < 0)
        {
            return 0.0f;
        }
    }
    const WalkResult walk = WalkToNearest(position, start);
    startIndex = walk.index;
    const SamplePoint& lo = mSamplePoints[static_cast<std::size_t>(walk.lo)];
    const SamplePoint& hi = mSamplePoints[static_cast<std::size_t>(walk.hi)];
    const float seg = hi.Distance - lo.Distance;
    if (!(seg > 0.0f))
    {
        // Both ends of the chord are one sample (the very start or end of the course) or coinciding samples: the
        // sample's own course distance, so the ends answer exactly 0 and 1.
        return lo.Distance / length;
    }
    // Projects the position onto the chord using the three side lengths only. With lo at 100 m, a
    // 4 m chord and squared distances 10 and 2, this is 100 + (16 + 10 - 2) / 8 = 103 m, or 0.103
    // of a 1000 m course.
    const float along =
        lo.Distance + (seg * seg + SqrDistanceTo(position, walk.lo) - SqrDistanceTo(position, walk.hi)) / (2.0f * seg);
    return along / length;
}

// Finds the first sample at or beyond the distance, first by span and then within it. With samples
// at 0, 5 and 10 m, 7 m gives sample 2, and both 5 m and 0 m give sample 1. The result is at least
// 1, so callers can use the sample before it. Distances beyond the last bound control point return
// false.
bool TrackRenderer::FindSpanSample(float distance, int& sample) const
{
    const int m = ControlPointCount();
    const int n = static_cast<int>(mSamplePoints.size());
    for (int k = 1; k < m; ++k)
    {
        const int end = Cp(k).SampleIndex;
        if (end < 0 || end >= n || !(distance <= mSamplePoints[static_cast<std::size_t>(end)].Distance))
        {
            continue;
        }
        for (int a = Mathf::Max(Cp(k - 1).SampleIndex + 1, 1); a <= end; ++a)
        {
            if (distance <= mSamplePoints[static_cast<std::size_t>(a)].Distance)
            {
                sample = a;
                return true;
            }
        }
        return false;
    }
    return false;
}

Vector3 TrackRenderer::GetTrackSplinePos(float distance) const
{
    if (ControlPointCount() < 2 || mSamplePoints.size() < 2)
    {
        return Vector3::Zero();
    }
    const float d = Mathf::Clamp(distance, 0.0f, Length());
    int b = 0;
    if (!FindSpanSample(d, b))
    {
        return Cp(0).Position;
    }
    const SamplePoint& s0 = mSamplePoints[static_cast<std::size_t>(b - 1)];
    const SamplePoint& s1 = mSamplePoints[static_cast<std::size_t>(b)];
    const float chord = s1.Distance - s0.Distance;
    // Coinciding samples have a zero chord, and t = 0 then avoids the division.
    const float t = chord > 0.0f ? (d - s0.Distance) / chord : 0.0f;
    return Vector3::Lerp(s0.Position, s1.Position, t);
}

void TrackRenderer::GetTrackSplinePosTan(float distance, Vector3& position, Vector3& tangent) const
{
    const int n = static_cast<int>(mSamplePoints.size());
    int a = 0;
    if (ControlPointCount() < 2 || n < 2 || !FindSpanSample(Mathf::Clamp(distance, 0.0f, Length()), a))
    {
        position = n > 0 ? mSamplePoints[0].Position : Vector3::Zero();
        tangent = Vector3::Forward();
        return;
    }
    const float d = Mathf::Clamp(distance, 0.0f, Length());
    const SamplePoint& s0 = mSamplePoints[static_cast<std::size_t>(a - 1)];
    const SamplePoint& s1 = mSamplePoints[static_cast<std::size_t>(a)];
    const float chord = s1.Distance - s0.Distance;
    const float t = chord > 0.0f ? (d - s0.Distance) / chord : 0.0f;
    position = Vector3::Lerp(s0.Position, s1.Position, t);
    if (a == n - 1)
    {
        tangent = (mSamplePoints[static_cast<std::size_t>(n - 1)].Position -
                   mSamplePoints[static_cast<std::size_t>(n - 2)].Position)
                      .Normalized();
    }
    else
    {
        // The point ahead sits at the same fraction of the next chord, so the tangent turns
        // gradually: at t = 0 it follows s0 to s1, and at t = 1 it follows s1 to the next sample,
        // where the next chord takes over without a jump. The last chord has no successor and uses
        // its own direction.
        const Vector3 ahead = Vector3::Lerp(s1.Position, mSamplePoints[static_cast<std::size_t>(a + 1)].Position, t);
        tangent = (ahead - position).Normalized();
    }
}

Vector3 TrackRenderer::GetClosestPointOnRaceLine(const Vector3& position) const
{
    const int start = GetClosestSampleOnTrackSpline(position);
    if (start < 0)
    {
        return Vector3::Zero();
    }
    const WalkResult walk = WalkToNearest(position, start);
    const SamplePoint& lo = mSamplePoints[static_cast<std::size_t>(walk.lo)];
    const SamplePoint& hi = mSamplePoints[static_cast<std::size_t>(walk.hi)];
    const float seg = hi.Distance - lo.Distance;
    if (!(seg > 0.0f))
    {
        return mSamplePoints[static_cast<std::size_t>(walk.index)].RaceLinePos();
    }
    // The position is projected onto the course chord, and the resulting share is applied between
    // the two race-line points. It is counted from hi: a 4 m chord with squared distances 2 to hi
    // and 10 to lo gives (16 + 2 - 10) / 32 = 0.25, a quarter of the way from hi to lo.
    const float f =
        (seg * seg + SqrDistanceTo(position, walk.hi) - SqrDistanceTo(position, walk.lo)) / (2.0f * seg * seg);
    return Vector3::Lerp(hi.RaceLinePos(), lo.RaceLinePos(), Mathf::Clamp01(f));
}

int TrackRenderer::GetNextCpFromSampleIndex(int sampleIndex) const
{
    const int m = ControlPointCount();
    for (int k = 0; k < m; ++k)
    {
        // Relies on the bindings rising with the control points. An index beyond the last binding
        // gives the last control point, and a course without control points gives -1.
        if (Cp(k).SampleIndex >= sampleIndex)
        {
            return k;
        }
    }
    return m - 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

WeatherType TrackRenderer::GetWeather() const
{
    // Without weather settings the course counts as sunny.
    return mWeatherSettings != nullptr ? mWeatherSettings->Weather : WeatherType::Sun;
}

engine::Terrain* TrackRenderer::GetTerrain() const
{
    return mTerrainManager != nullptr ? mTerrainManager->GetTerrain() : nullptr;
}

} // namespace korveld
