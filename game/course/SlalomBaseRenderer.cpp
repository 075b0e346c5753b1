/*
 * Rebuilds a slalom course from its track definition: gates and flags, support points, the sampled
 * centre line, and the race line, stored as a sideways offset in the samples. RebuildCourseModel
 * fixes the order, since later stages read what earlier ones leave behind: flag data feeds the
 * support points, these feed the spline, and the spline's samples feed the race line. The long
 * passes are coroutines that can give the frame back when their time budget is used up. The object
 * or its lists may change during such a wait, so the passes hold a handle to the object and check
 * it after resuming.
 */
#include "game/course/SlalomBaseRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/course/CourseParts.h"
#include "game/model/util/CubicSpline.h"

#include <limits>
#include <string>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;
using EGateType = TrackDefinition::EGateType;

namespace
{

Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}

Vector2 Ground(const Vector3& v)
{
    return Vector2(v.x, v.z);
}

} // namespace

SlalomBaseRenderer::~SlalomBaseRenderer() = default;

Task<Result<void>> SlalomBaseRenderer::Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager, ISegmentManager* segmentManager)
{
    // ReleaseFlags destroys the flag objects but leaves the list entries, so the list is cleared
    // separately.
    ReleaseFlags();
    mFlagPairs.clear();
    co_return co_await TrackRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
}

FlagPair* SlalomBaseRenderer::GetFlagPair(int idx)
{
    return CourseParts::GateAt(mFlagPairs, idx);
}

const SlalomBaseRenderer::SupportPoint* SlalomBaseRenderer::SupportPointAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(mSupportPoints.size()))
    {
        return nullptr;
    }
    return &mSupportPoints[static_cast<std::size_t>(index)];
}

// Answers null when there is no such support point, no definition, or no control point at the
// stored index. That index is tested against the definition's present list, which can have changed
// size since the support points were built.
TrackDefinition::ControlPoint* SlalomBaseRenderer::ControlPointOfSupport(int index) const
{
    const SupportPoint* sp = SupportPointAt(index);
    if (sp == nullptr || mTrackDefinition == nullptr || sp->ControlPointIndex < 0 ||
        sp->ControlPointIndex >= static_cast<int>(mTrackDefinition->ControlPoints().size()))
    {
        return nullptr;
    }
    return mTrackDefinition->ControlPoints()[static_cast<std::size_t>(sp->ControlPointIndex)].get();
}

// Support points bound the segments, so 5 points keep 4. With no support points `spans` is -1, and
// the emptiness test ends the removal. Surplus segments go from the back, after their Remove, so
// the remaining ones keep their place.
void SlalomBaseRenderer::FitSegmentsToSupportPoints(const std::function<std::unique_ptr<TrackSegment>()>& create)
{
    const int spans = static_cast<int>(mSupportPoints.size()) - 1;
    while (!mTrackSegments.empty() && static_cast<int>(mTrackSegments.size()) > spans)
    {
        mTrackSegments.back()->Remove();
        mTrackSegments.pop_back();
    }
    while (static_cast<int>(mTrackSegments.size()) < spans)
    {
        mTrackSegments.push_back(create());
    }
}

// `create` is taken by value so that it lives in the coroutine across the waits. An empty one
// leaves the segment list as it is.
Task<Result<void>> SlalomBaseRenderer::RebuildCourseModel(std::function<std::unique_ptr<TrackSegment>()> create,
                                                          float poleScale)
{
    engine::Handle<SlalomBaseRenderer> self(this);
    UpdateFlagData();
    UpdateSupportPoints();
    if (create)
    {
        FitSegmentsToSupportPoints(create);
    }
    UpdateFlagVisuals(poleScale, 0.0f);
    if (auto spline = co_await RecalculateSpline(); !spline)
    {
        co_return spline;
    }
    // The spline pass may have waited over several frames. Its result is looked at first, as that
    // needs no member; members are used again only after this check.
    if (!self)
    {
        co_return Destroyed();
    }
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    co_return Result<void>::Ok();
}

// Numbers the segments in a pass of its own, so the whole course is numbered before the first
// Refresh runs.
Task<Result<void>> SlalomBaseRenderer::IndexAndRefreshSegments()
{
    engine::Handle<SlalomBaseRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    const std::size_t count = mTrackSegments.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        mTrackSegments[i]->SetControlPointIndex(static_cast<int>(i));
        co_await budget.YieldIfOverBudget();
        if (!self)
        {
            co_return Destroyed();
        }
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        // A wait lets other code shorten the list; the pass then stops with a failure instead of
        // reading past its end. Segments already refreshed stay so.
        if (i >= mTrackSegments.size())
        {
            co_return Result<void>::Fail("course changed during the segment pass");
        }
        mTrackSegments[i]->Refresh();
        co_await budget.YieldIfOverBudget();
        if (!self)
        {
            co_return Destroyed();
        }
    }
    CountBudgetWaits(budget.WaitCount());
    co_return Result<void>::Ok();
}

void SlalomBaseRenderer::UpdateVisibility(const Vector3& /*cameraPosition*/, const Vector3& /*cameraDirection*/) {}

void SlalomBaseRenderer::Release()
{
    TrackRenderer::Release();
    ReleaseFlags();
}

void SlalomBaseRenderer::ReleaseFlags()
{
    for (FlagPair& gate : mFlagPairs)
    {
        engine::Handle<Flag> right(gate.RightFlag());
        engine::Handle<Flag> left(gate.LeftFlag());
        CourseParts::DestroyFlagObject(right);
        CourseParts::DestroyFlagObject(left);
    }
}

void SlalomBaseRenderer::UpdateFlagData()
{
    if (mTrackDefinition == nullptr)
    {
        return;
    }
    SlalomGateLayout::UpdateFlagData(*mTrackDefinition, mFlagData);
}

// Needs current flag data. Without a definition the list is emptied, which makes the spline and
// race-line passes return Ok without work.
void SlalomBaseRenderer::UpdateSupportPoints()
{
    if (mTrackDefinition == nullptr)
    {
        mSupportPoints.clear();
        return;
    }
    SlalomGateLayout::UpdateSupportPoints(*mTrackDefinition, mFlagData, mSupportPoints);
}

// Keeps one flag pair per control point and reuses flag objects: in a gate that stays shown, a
// flag is replaced only when its colour changes. Without a definition n is 0 and the pairs and
// their flags go.
void SlalomBaseRenderer::UpdateFlagVisuals(float scale, float up)
{
    const std::size_t n = mTrackDefinition != nullptr ? mTrackDefinition->ControlPoints().size() : 0;
    while (mFlagPairs.size() < n)
    {
        mFlagPairs.emplace_back();
    }
    while (mFlagPairs.size() > n)
    {
        engine::Handle<Flag> right(mFlagPairs.back().RightFlag());
        engine::Handle<Flag> left(mFlagPairs.back().LeftFlag());
        CourseParts::DestroyFlagObject(right);
        CourseParts::DestroyFlagObject(left);
        mFlagPairs.pop_back();
    }
    // Flag data that was not rebuilt for the present control points cannot be indexed alongside
    // them, so the gates are left unplaced.
    if (mFlagData.size() != n)
    {
        return;
    }

    const Vector3 raise(0.0f, up, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        const FlagData& e = mFlagData[i];
        FlagPair& gate = mFlagPairs[i];
        TrackDefinition::ControlPoint* cp = mTrackDefinition->ControlPoints()[i].get();
        const bool vertical = cp->GateType == EGateType::Vertical;

        const bool show = e.Visible1 || e.Visible2;
        // Colours alternate by gate index, starting with red at 0. In gate 3 with only Visible1
        // set, the right flag is blue and the left one gets None, which still looks up a prefab
        // because the gate as a whole is shown.
        const Flag::EFlagColor color = i % 2 == 0 ? Flag::EFlagColor::Red : Flag::EFlagColor::Blue;
        const Flag::EFlagColor leftColor = e.Visible2 ? color : Flag::EFlagColor::None;
        const Flag::EFlagColor rightColor = e.Visible1 ? color : Flag::EFlagColor::None;

        engine::Handle<Flag> left(gate.LeftFlag());
        engine::Handle<Flag> right(gate.RightFlag());
        if (left && (!show || left->FlagColor != leftColor))
        {
            CourseParts::DestroyFlagObject(left);
        }
        if (right && (!show || right->FlagColor != rightColor))
        {
            CourseParts::DestroyFlagObject(right);
        }
        if (show && !left)
        {
            if (const Flag* prefab = GetFlagPrefab(leftColor))
            {
                left = engine::Instantiate(*prefab, GetTransform());
            }
        }
        if (show && !right)
        {
            if (const Flag* prefab = GetFlagPrefab(rightColor))
            {
                right = engine::Instantiate(*prefab, GetTransform());
            }
        }

        // For a left pole at x = -2 and a right pole at x = 2 the direction across them is (0, 0,
        // 1), with the right pole on its right; a vertical gate points from the right pole to the
        // left one.
        const Vector3 l = ProjectToGround(e.Pos2, 20000.0f).point;
        const Vector3 r = ProjectToGround(e.Pos1, 20000.0f).point;
        // Direction of travel through the gate: along the poles for a vertical gate, across them otherwise.
        const Vector3 direction = vertical ? Vector3(l.x - r.x, 0.0f, l.z - r.z).Normalized()
                                           : Vector3(l.z - r.z, 0.0f, r.x - l.x).Normalized();
        if (Flag* pole = left.Get())
        {
            pole->SetPosDirScale(l + raise, direction, scale);
        }
        if (Flag* pole = right.Get())
        {
            pole->SetPosDirScale(r + raise, direction, scale);
        }
        // Runs even when a prefab is missing and a flag is null. The ground points go in without
        // `raise`, which lifts only the flag objects.
        gate.Set(right.Get(), left.Get(), r, l, cp, vertical);
    }
}

// Samples the centre line and binds the support points to it. SpanFirstSamples supplies
// provisional indices, and the last of them sets the count: 0, 12, 30 give n = 31. Once the fitted
// samples exist, support points from 1 on are bound again by distance.
Task<Result<void>> SlalomBaseRenderer::RecalculateSpline()
{
    const int m = static_cast<int>(mSupportPoints.size());
    if (m < 2)
    {
        co_return Result<void>::Ok();
    }
    engine::Handle<SlalomBaseRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();

    std::vector<Vector3> points(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
    {
        points[static_cast<std::size_t>(k)] = mSupportPoints[static_cast<std::size_t>(k)].Position;
    }
    const std::vector<int> firstSamples = SpanFirstSamples(points, 1.0f / GetSampleDistance());
    for (int k = 0; k < m; ++k)
    {
        mSupportPoints[static_cast<std::size_t>(k)].SampleIndex = firstSamples[static_cast<std::size_t>(k)];
    }
    const int n = firstSamples.back() + 1;

    std::vector<float> sx;
    std::vector<float> sz;
    // A failed fit returns before mSamplePoints is cleared, so the previous samples survive.
    if (auto fit = FitGroundLine(points, n, sx, sz, "slalom spline"); !fit)
    {
        co_return fit;
    }

    mSamplePoints.clear();
    mSamplePoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        AppendSample(sx[static_cast<std::size_t>(i)], sz[static_cast<std::size_t>(i)], i == 0);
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
    // Other code may have rebuilt either list during the waits; m and n would then no longer fit
    // the lists indexed below.
    if (static_cast<int>(mSupportPoints.size()) != m || static_cast<int>(mSamplePoints.size()) != n)
    {
        co_return Result<void>::Fail("course changed during the slalom spline pass");
    }

    // Bind support points 1 .. m - 1 walking forward only; a control point with two support points ends with the
    // second one's sample. Support point 0 keeps sample 0 and control point 0 is not written here.
    auto sqr = [&](int sample, const Vector3& p)
    { return (mSamplePoints[static_cast<std::size_t>(sample)].Position - p).SqrMagnitude(); };
    auto& cps = mTrackDefinition->ControlPoints();
    int j = 0;
    for (int k = 1; k < m; ++k)
    {
        SupportPoint& sp = mSupportPoints[static_cast<std::size_t>(k)];
        // Taking at least one step keeps the indices strictly rising until the last sample, which
        // any later points then share.
        if (j < n - 1)
        {
            ++j;
        }
        // Stops at the first local minimum: squared distances 9, 4, 1, 3 end at the third. A later
        // bend that comes close again is therefore not reached, and a tie keeps the earlier
        // sample.
        while (j + 1 <= n - 1 && sqr(j + 1, sp.Position) < sqr(j, sp.Position))
        {
            ++j;
        }
        sp.SampleIndex = j;
        if (sp.ControlPointIndex >= 0 && sp.ControlPointIndex < static_cast<int>(cps.size()))
        {
            cps[static_cast<std::size_t>(sp.ControlPointIndex)]->SampleIndex = j;
        }
    }
    co_return Result<void>::Ok();
}

Vector3 SlalomBaseRenderer::GetCurveRacelineDeviationPoint(int spIdx, float /*factor*/) const
{
    if (spIdx < 0 || spIdx >= static_cast<int>(mSupportPoints.size()))
    {
        return Vector3::Zero();
    }
    const SupportPoint& sp = mSupportPoints[static_cast<std::size_t>(spIdx)];
    const int s = sp.SampleIndex;
    // The multiplier is always 8, whatever the caller passes.
    const float c = Mathf::Clamp(8.0f * GetSignedCurveAngle(s), -0.9f, 0.9f);
    const Vector3 t = GetSamplePointTangent(s);
    const Vector2 h = Vector2(t.x, t.z).Normalized();
    const Vector3 right(h.y, 0.0f, -h.x);
    return sp.Position + right * TRACK_WIDTH * 0.5f * c;
}

// Builds one line entry per support point, fits a curve with as many samples as the course, and
// stores in each course sample its signed distance to that curve. Needs the samples and bindings
// RecalculateSpline leaves.
Task<Result<void>> SlalomBaseRenderer::RecalculateRaceLine()
{
    const int m = static_cast<int>(mSupportPoints.size());
    if (m < 2)
    {
        co_return Result<void>::Ok();
    }
    const int n = static_cast<int>(mSamplePoints.size());
    if (n < 2)
    {
        co_return Result<void>::Fail("slalom race line needs the course samples");
    }
    for (const SupportPoint& sp : mSupportPoints)
    {
        if (sp.SampleIndex < 0 || sp.SampleIndex >= n)
        {
            co_return Result<void>::Fail("support point bound to no sample");
        }
    }
    engine::Handle<SlalomBaseRenderer> self(this);
    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();

    std::vector<Vector3> line;
    line.reserve(static_cast<std::size_t>(m));
    for (int k = 0; k + 1 < m; ++k)
    {
        // With m = 6, entries 0 and 1 are plain samples, 2 to 4 are shifted by their bend, and 5,
        // pushed after the loop, is the final sample.
        if (k <= 1)
        {
            line.push_back(
                mSamplePoints[static_cast<std::size_t>(mSupportPoints[static_cast<std::size_t>(k)].SampleIndex)]
                    .Position);
        }
        else
        {
            line.push_back(GetCurveRacelineDeviationPoint(k, 8.0f));
        }
        if (k >= 3)
        {
            // Straighten entry k - 2 onto the line through its (already straightened) neighbours when the foot
            // stays within half the course width of its support point's sample.
            const std::size_t e = static_cast<std::size_t>(k - 2);
            // `foot` is the perpendicular projection onto the line through a and b: a = (0, 0), b
            // = (0, 10) and mid = (2, 5) give w = (1, 0) and foot = (0, 5). The entry keeps its
            // height.
            const Vector2 a = Ground(line[e - 1]);
            const Vector2 b = Ground(line[e + 1]);
            const Vector2 mid = Ground(line[e]);
            const Vector2 ab = b - a;
            const Vector2 w = Vector2(ab.y, -ab.x).Normalized();
            const Vector2 foot = mid - w * Vector2::Dot(mid - b, w);
            const Vector2 s = Ground(
                mSamplePoints[static_cast<std::size_t>(mSupportPoints[static_cast<std::size_t>(k - 2)].SampleIndex)]
                    .Position);
            if (Mathf::Abs(Vector2::Dot(foot - s, w)) < TRACK_WIDTH * 0.5f)
            {
                line[e] = Vector3(foot.x, line[e].y, foot.y);
            }
        }
    }
    line.push_back(mSamplePoints.back().Position);
    const std::size_t cpCount = mTrackDefinition != nullptr ? mTrackDefinition->ControlPoints().size() : 0;
    engine::Log::Info("Track has " + std::to_string(line.size()) + " optimized control points, " +
                      std::to_string(cpCount) + " control points");
    mOptimizedCps = line;

    std::vector<float> rx;
    std::vector<float> rz;
    if (auto fit = FitGroundLine(line, n, rx, rz, "slalom race line"); !fit)
    {
        co_return fit;
    }

    // Both curves have n samples, so the match is carried from one sample to the next and only a
    // small window around it is searched.
    int r = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector2 p = mSamplePoints[static_cast<std::size_t>(i)].Position2d();
        auto sqr = [&](int j)
        { return (Vector2(rx[static_cast<std::size_t>(j)], rz[static_cast<std::size_t>(j)]) - p).SqrMagnitude(); };
        // The search window is taken around the previous match.
        const int previous = r;
        float best = sqr(previous);
        // The upper end is exclusive: a previous match of 20 tests 15 to 24. The bounds use
        // `previous` because r moves inside the loop.
        for (int j = Mathf::Max(0, previous - 5); j < Mathf::Min(previous + 5, n - 1); ++j)
        {
            const float d = sqr(j);
            if (d < best)
            {
                best = d;
                r = j;
            }
        }
        const Vector2 a = mSamplePoints[static_cast<std::size_t>(Mathf::Max(0, i - 1))].Position2d();
        const Vector2 b = mSamplePoints[static_cast<std::size_t>(Mathf::Min(n - 1, i + 1))].Position2d();
        const Vector2 t = (b - a).Normalized();
        const Vector2 rightPerp(t.y, -t.x);
        const Vector2 q(rx[static_cast<std::size_t>(r)], rz[static_cast<std::size_t>(r)]);
        SamplePoint& sample = mSamplePoints[static_cast<std::size_t>(i)];
        // Positive to the right: heading (0, 1) has rightPerp (1, 0), so q - p = (1.5, 0.2) gives
        // 1.5.
        sample.RaceLineDist = Vector2::Dot(q - p, rightPerp);
        sample.Normal = Vector3(t.y, 0.0f, -t.x);
        if (i % 10 == 0)
        {
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Destroyed();
            }
            if (static_cast<int>(mSamplePoints.size()) != n)
            {
                co_return Result<void>::Fail("course changed during the slalom race-line pass");
            }
        }
    }
    CountBudgetWaits(budget.WaitCount());

    // Smoothing works on the complete set of raw offsets, so it runs on a copy after the loop. No
    // wait lies between copying and writing back, so the samples cannot be replaced in between.
    std::vector<float> offsets(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        offsets[static_cast<std::size_t>(i)] = mSamplePoints[static_cast<std::size_t>(i)].RaceLineDist;
    }
    SlalomGateLayout::SmoothRaceLine(offsets);
    for (int i = 0; i < n; ++i)
    {
        mSamplePoints[static_cast<std::size_t>(i)].RaceLineDist = offsets[static_cast<std::size_t>(i)];
    }
    co_return Result<void>::Ok();
}

} // namespace korveld
