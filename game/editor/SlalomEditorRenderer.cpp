/*
 * Draws the slalom course in the editor as one piece per span between support points. A full
 * refresh rebuilds the course model, handing it a factory for new pieces, and then runs the shared
 * passes over them; a single-point refresh projects the moved point, rebuilds the model and
 * redraws only the pieces at its sample. Both are coroutines, so each takes a handle to itself
 * first and checks it after a wait before it touches a member. The pieces look up their support
 * points by index on each call and store no pointers to them.
 */
#include "game/editor/SlalomEditorRenderer.h"

#include "engine/math/Mathf.h"
#include "engine/render/Material.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector3;

namespace
{

Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Segment

SlalomEditorRenderer::Segment::Segment(SlalomEditorRenderer& renderer, int supportPointIndex)
    : EditorCourseSegment(renderer, supportPointIndex, renderer.Material, nullptr), mRenderer(&renderer)
{
}

// The index held by the piece counts support points, so the renderer has to map it to the control
// point behind that support point.
TrackDefinition::ControlPoint* SlalomEditorRenderer::Segment::PointStart() const
{
    return mRenderer->ControlPointOfSupport(mControlPointIndex);
}

TrackDefinition::ControlPoint* SlalomEditorRenderer::Segment::PointEnd() const
{
    return mRenderer->ControlPointOfSupport(mControlPointIndex + 1);
}

int SlalomEditorRenderer::Segment::StartSample() const
{
    const SupportPoint* point = mRenderer->SupportPointAt(mControlPointIndex);
    return point != nullptr ? point->SampleIndex : -1;
}

int SlalomEditorRenderer::Segment::EndSample() const
{
    const SupportPoint* point = mRenderer->SupportPointAt(mControlPointIndex + 1);
    return point != nullptr ? point->SampleIndex : -1;
}

// Green is full within 2 m of either support point, gone at 4 m, and strongest on the inner edge.
// At 3 m the nearness is 1 - (3 - 2) / 2 = 0.5, so a vertex on the inner edge gets 0.5 and one at
// mid-width 0.5 * (1 - 1.2 * 0.5) = 0.2.
float SlalomEditorRenderer::Segment::Green(int f, float s, bool /*splitBand*/, const Vector3& position) const
{
    const TrackDefinition* course = mRenderer->GetTrackDefinition();
    const bool finished = course != nullptr && course->EndAnchorId >= 0;
    // Until a finish is set, the last piece is an open end and keeps its marker.
    if (IsFirst() || (finished && IsLast()))
    {
        return 0.0f;
    }
    const SupportPoint* a = mRenderer->SupportPointAt(mControlPointIndex);
    const SupportPoint* b = mRenderer->SupportPointAt(mControlPointIndex + 1);
    if (a == nullptr || b == nullptr)
    {
        return 0.0f;
    }
    // Near the gates, on the inside of the bend.
    const float side = mRenderer->SignedBendAngle(f) < 0.0f ? 0.0f : 1.0f;
    const float d = std::min(Vector3::Distance(position, a->Position), Vector3::Distance(position, b->Position));
    const float nearness = 1.0f - engine::Mathf::Clamp((d - 2.0f) / (4.0f - 2.0f), 0.0f, 1.0f);
    return nearness * (1.0f - engine::Mathf::Clamp(1.2f * std::fabs(side - s), 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------------------------
// Renderer

Task<Result<void>> SlalomEditorRenderer::Refresh()
{
    engine::Handle<SlalomEditorRenderer> self(this);
    // New pieces start with index -1 and get their real one in the first of the passes below.
    if (auto model = co_await RebuildCourseModel([this] { return std::make_unique<Segment>(*this, -1); }, POLE_SCALE);
        !model)
    {
        co_return model;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    int waits = 0;
    Result<void> passes =
        co_await EditorCourseSegment::RefreshPasses(engine::Handle<TrackRenderer>(this), BudgetClock(), waits);
    // The renderer may be gone after the passes. The wait count is dropped then, but the result of
    // the passes is still returned.
    if (self)
    {
        CountBudgetWaits(waits);
    }
    co_return passes;
}

Task<Result<void>> SlalomEditorRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<SlalomEditorRenderer> self(this);
    if (controlPoint != nullptr)
    {
        // The point goes to the ground before the rebuild, so that the model is made from the
        // projected position.
        const engine::RaycastHit hit = ProjectToGround(controlPoint->Position, 100.0f);
        controlPoint->Position = hit.point;
        controlPoint->Normal = hit.normal;
    }
    // The segment count stays; only the pieces at the point are drawn again.
    if (auto model = co_await RebuildCourseModel({}, POLE_SCALE); !model)
    {
        co_return model;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    if (controlPoint != nullptr)
    {
        EditorCourseSegment::RefreshAt(*this, controlPoint->SampleIndex);
    }
    co_return Result<void>::Ok();
}

bool SlalomEditorRenderer::IsValid() const
{
    return std::all_of(mTrackSegments.begin(), mTrackSegments.end(),
                       [](const std::unique_ptr<TrackSegment>& segment) { return segment->IsValid(); });
}

const Flag* SlalomEditorRenderer::GetFlagPrefab(Flag::EFlagColor color) const
{
    switch (color)
    {
    case Flag::EFlagColor::Blue:
        return FlagPrefabBlue;
    case Flag::EFlagColor::Red:
        return FlagPrefabRed;
    default:
        return FlagPrefabGrey;
    }
}

// Compares the horizontal tangents two samples before and two samples after. Heading (0, 1) before
// and (1, 0) after gives a side of 1 * 1 - 0 * 0 = 1 and an angle of +pi/2, a right turn. Near the
// end both indices are held to the last sample.
float SlalomEditorRenderer::SignedBendAngle(int sampleIdx) const
{
    const int last = static_cast<int>(SamplePoints().size()) - 1;
    if (sampleIdx < 2 || last < 0)
    {
        return 0.0f;
    }
    Vector3 a = GetSamplePointTangent(std::min(sampleIdx - 2, last));
    Vector3 b = GetSamplePointTangent(std::min(sampleIdx + 2, last));
    engine::Vector2 a2(a.x, a.z);
    engine::Vector2 b2(b.x, b.z);
    a2 = a2.Normalized();
    b2 = b2.Normalized();
    // Rounding can lift the dot product just above 1, where acos would give NaN.
    const float angle = std::acos(std::min(1.0f, engine::Vector2::Dot(a2, b2)));
    const float side = a2.y * b2.x - a2.x * b2.y;
    return side >= 0.0f ? angle : -angle;
}

SlalomEditorRenderer::Segment* SlalomEditorRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    // The downcast holds because the factory in Refresh makes nothing but Segment objects.
    return static_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

} // namespace korveld
