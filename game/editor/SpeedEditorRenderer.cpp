/*
 * Draws the downhill and super-G courses in the editor as one segment per pair of neighbouring
 * control points, each with its mesh and the two poles at its end. Refresh rebuilds the spline,
 * fits the number of segments, recalculates the race line and then runs the shared passes, in
 * which the segments draw their meshes and place their gates. The segments share one gate counter,
 * which a full refresh sets to 0 and each placed gate raises, so they must be refreshed in course
 * order for the colours to alternate. The two disciplines supply only the pole look and the green
 * marker.
 */
#include "game/editor/SpeedEditorRenderer.h"

#include "engine/math/Mathf.h"
#include "game/course/CourseParts.h"
#include "game/course/Flag.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector3;

namespace
{

/// The horizontal normal to the right of the running direction.
Vector3 RightOf(const Vector3& tangent)
{
    // A quarter turn in the ground plane: running along (0, 0, 1) gives (1, 0, 0). The result is
    // as long as the horizontal part of the tangent, because the height is dropped and nothing is
    // normalized.
    return {tangent.z, 0.0f, -tangent.x};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Segment

SpeedEditorRenderer::Segment::Segment(SpeedEditorRenderer& renderer, int controlPointIndex)
    : EditorCourseSegment(renderer, controlPointIndex, renderer.Material, renderer.PhysicsMaterial), mRenderer(&renderer)
{
}

SpeedEditorRenderer::Segment::~Segment() = default;

void SpeedEditorRenderer::Segment::Refresh()
{
    UpdateHighMesh();
    UpdateFlags();
}

void SpeedEditorRenderer::Segment::Remove()
{
    // The poles are children of this piece's root, so they go before the base class takes the
    // piece down. Type 0 then makes a later refresh start as if there had never been a gate.
    DestroyFlags();
    EditorCourseSegment::Remove();
    mFlagPair.reset();
    mFlagType = 0;
}

float SpeedEditorRenderer::Segment::OutlineHalfWidth(float t) const
{
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    // Half the width blended between the two ends: from 6 m to 10 m, t = 0.25 gives 7 / 2 = 3.5 m.
    // A missing end gives no width at all.
    return a != nullptr && b != nullptr ? engine::Mathf::Lerp(a->Width, b->Width, t) / 2.0f : 0.0f;
}

float SpeedEditorRenderer::Segment::Green(int f, float s, bool splitBand, const Vector3& /*position*/) const
{
    // No marker on the first piece, nor on the last once the course ends at a finish.
    const TrackDefinition* course = mRenderer->GetTrackDefinition();
    const bool finished = course != nullptr && course->EndAnchorId >= 0;
    if (IsFirst() || (finished && IsLast()))
    {
        return 0.0f;
    }
    return mRenderer->Green(f, s, splitBand);
}

void SpeedEditorRenderer::Segment::DestroyFlags()
{
    CourseParts::DestroyFlagObject(mFlagLeft);
    CourseParts::DestroyFlagObject(mFlagRight);
}

void SpeedEditorRenderer::Segment::PlaceFlags()
{
    TrackDefinition::ControlPoint* p = PointEnd();
    const auto& samples = mRenderer->SamplePoints();
    // The sample index can lie outside the current line, and then the poles stay where they are.
    if (p == nullptr || p->SampleIndex < 0 || p->SampleIndex >= static_cast<int>(samples.size()))
    {
        return;
    }
    const Vector3 c = samples[static_cast<std::size_t>(p->SampleIndex)].Position;
    const Vector3 t = mRenderer->GetSamplePointTangent(p->SampleIndex);
    // Each pole stands half of GATE_WIDTH outside the course edge: a width of 8 m puts it (8 + 1)
    // / 2 = 4.5 m from the centre line on level ground.
    const Vector3 o = RightOf(t) * ((p->Width + GATE_WIDTH) / 2.0f);
    const Vector3 down(0.0f, 0.5f, 0.0f);
    // Each side is projected on its own, as the ground can be higher on one side than on the
    // other. The pole is then sunk by half a metre so that its foot does not hang over sloping
    // snow.
    const Vector3 left = mRenderer->ProjectToGround(c - o, 100.0f).point - down;
    const Vector3 right = mRenderer->ProjectToGround(c + o, 100.0f).point - down;
    mFlagPair = CourseParts::PlaceGate(mFlagLeft.Get(), mFlagRight.Get(), left, right, t, 3.0f, p);
}

void SpeedEditorRenderer::Segment::UpdateFlags()
{
    TrackDefinition::ControlPoint* end = PointEnd();
    const bool hasGate = end != nullptr && end->GateType != TrackDefinition::EGateType::Hidden;
    // The count passed in does not yet include this gate, so the first gate of a refresh is number
    // 0. A hidden gate takes the default pair, whose type 0 means no poles.
    const std::pair<const Flag*, int> look =
        hasGate ? mRenderer->GateLook(mRenderer->mFlagCount) : std::pair<const Flag*, int>{};
    const Flag* prefab = look.first;
    const int wanted = look.second;
    engine::GameObject* root = Root();
    const auto makeMissing = [&]
    {
        if (prefab == nullptr || root == nullptr)
        {
            return;
        }
        if (!mFlagLeft)
        {
            mFlagLeft = CourseParts::MakeFlag(*prefab, *root, "FlagLeft");
        }
        if (!mFlagRight)
        {
            mFlagRight = CourseParts::MakeFlag(*prefab, *root, "FlagRight");
        }
    };
    // A colour change (or a gate turned hidden) takes the old poles away at once.
    if (wanted != mFlagType && (mRenderer->AlternatesColours() || wanted == 0))
    {
        // A pole keeps the look of the template it was made from, so another colour needs new
        // poles. One super-G gate inserted early in the course turns the type of the gates after
        // it from 1 to 2 or back.
        DestroyFlags();
        mFlagPair.reset();
    }
    mFlagType = wanted;
    if (wanted == 0)
    {
        return;
    }
    makeMissing();
    PlaceFlags();
    // Every gate counts, also one whose pole template is missing, so the colours keep alternating.
    ++mRenderer->mFlagCount;
}

// ---------------------------------------------------------------------------------------------------------------
// Renderer

SpeedEditorRenderer::~SpeedEditorRenderer() = default;

Task<Result<void>> SpeedEditorRenderer::Refresh()
{
    engine::Handle<SpeedEditorRenderer> self(this);
    if (auto spline = co_await TrackRenderer::Refresh(); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    const int m = mTrackDefinition != nullptr ? static_cast<int>(mTrackDefinition->ControlPoints().size()) : 0;
    // Four control points need three pieces. With no control points m - 1 is -1, which even an
    // empty list exceeds, so the emptiness test is what keeps back() from being called on nothing.
    while (!mTrackSegments.empty() && static_cast<int>(mTrackSegments.size()) > m - 1)
    {
        mTrackSegments.back()->Remove();
        mTrackSegments.pop_back();
    }
    while (static_cast<int>(mTrackSegments.size()) < m - 1)
    {
        mTrackSegments.push_back(std::make_unique<Segment>(*this, -1));
    }
    // This has to come before the passes, because the super-G marker reads the race line's
    // distance from the samples while the meshes are coloured.
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    // Without this the first gate's colour would depend on how many gates earlier refreshes had
    // placed.
    mFlagCount = 0;
    int waits = 0;
    Result<void> passes = co_await EditorCourseSegment::RefreshPasses(engine::Handle<TrackRenderer>(this),
                                                                      BudgetClock(), waits);
    if (self)
    {
        CountBudgetWaits(waits);
    }
    co_return passes;
}

Task<Result<void>> SpeedEditorRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<SpeedEditorRenderer> self(this);
    if (auto spline = co_await TrackRenderer::RefreshSinglePoint(controlPoint); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self || controlPoint == nullptr)
    {
        co_return Result<void>::Ok();
    }
    EditorCourseSegment::RefreshAt(*this, controlPoint->SampleIndex);
    co_return Result<void>::Ok();
}

bool SpeedEditorRenderer::IsValid() const
{
    return std::all_of(mTrackSegments.begin(), mTrackSegments.end(),
                       [](const std::unique_ptr<TrackSegment>& segment) { return segment->IsValid(); });
}

SpeedEditorRenderer::Segment* SpeedEditorRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    return static_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

// ---------------------------------------------------------------------------------------------------------------
// Disciplines

float DownhillEditorRenderer::Green(int f, float /*s*/, bool splitBand) const
{
    const int last = static_cast<int>(SamplePoints().size()) - 1;
    // Both indices stay on the line near its ends. With no samples last is -1, and the inner max
    // keeps the upper bound of clamp from falling below its lower one.
    Vector3 before = GetSamplePointTangent(std::clamp(f - 2, 0, std::max(0, last)));
    Vector3 after = GetSamplePointTangent(std::clamp(f + 2, 0, std::max(0, last)));
    before.y = 0.0f;
    after.y = 0.0f;
    const float cosine = std::min(1.0f, Vector3::Dot(before.Normalized(), after.Normalized()));
    // A cosine of 0.98 is a turn of about 11.5 degrees between the two tangents; anything
    // straighter counts as a straight stretch and gets half the green.
    return cosine >= 0.98f || splitBand ? 0.5f : 1.0f;
}

std::pair<const Flag*, int> SuperGEditorRenderer::GateLook(int gatesPlaced) const
{
    // Gates 0, 2, 4 and so on are red, so the first gate of the course is red.
    return gatesPlaced % 2 == 0 ? std::pair<const Flag*, int>{FlagPrefabRed, FLAG_RED}
                                : std::pair<const Flag*, int>{FlagPrefabBlue, FLAG_BLUE};
}

float SuperGEditorRenderer::Green(int f, float s, bool /*splitBand*/) const
{
    const auto& samples = SamplePoints();
    // A negative race line distance puts the marker on the edge s = 0, any other value, or a
    // sample off the line, on s = 1. On that edge green is 1, at mid-width 1 - 1.2 * 0.5 = 0.4,
    // and it is gone 1 / 1.2 = 0.83 of the width away.
    const float m = f >= 0 && f < static_cast<int>(samples.size()) &&
                            samples[static_cast<std::size_t>(f)].RaceLineDist < 0.0f
                        ? 0.0f
                        : 1.0f;
    return 1.0f - engine::Mathf::Clamp(1.2f * std::fabs(m - s), 0.0f, 1.0f);
}

} // namespace korveld
