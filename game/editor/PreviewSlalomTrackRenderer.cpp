/*
 * Draws a slalom course for the map preview as a chain of ribbon pieces, one between each pair of
 * neighbouring support points, plus the gate poles. A refresh first brings gate data, support
 * points, the number of pieces and the poles up to date, then awaits the spline and the race line,
 * and builds the piece meshes last. Pieces keep only a support point index and look up their
 * control points through the renderer each time, so they must not outlive it.
 */
#include "game/editor/PreviewSlalomTrackRenderer.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/CourseParts.h"
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/PreviewMeshes.h"

namespace korveld
{

using engine::Result;
using engine::Task;

namespace
{
// Shared failure for a refresh that finds its renderer gone after a wait.
Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Segment

PreviewSlalomTrackRenderer::Segment::Segment(PreviewSlalomTrackRenderer& trackRenderer, int supportPointIndex)
    : TrackSegment(trackRenderer, supportPointIndex), mPreviewTrackRenderer(&trackRenderer),
      mTrackMeshHigh(std::make_shared<engine::Mesh>())
{
    // The mesh starts empty and is handed to the part here; Refresh later fills this same mesh in
    // place, so the part need not be linked again.
    engine::GameObject* root = trackRenderer.GetGameObject()->CreateChild("Segment");
    mSegmentRoot = engine::Handle<engine::GameObject>(root);
    engine::MeshRenderer* part = CourseParts::CreatePart("TrackHigh", *root, trackRenderer.Material, mTrackMeshHigh,
                                                         nullptr, nullptr, false, trackRenderer.TrackLayer);
    CourseParts::Show(part, true);
    mHighresMeshObject = engine::Handle<engine::MeshRenderer>(part);
}

PreviewSlalomTrackRenderer::Segment::~Segment() = default;

TrackDefinition::ControlPoint* PreviewSlalomTrackRenderer::Segment::PointStart() const
{
    // The inherited index counts support points here, not control points, hence the translation
    // through the renderer.
    return mPreviewTrackRenderer->ControlPointOfSupport(mControlPointIndex);
}

TrackDefinition::ControlPoint* PreviewSlalomTrackRenderer::Segment::PointEnd() const
{
    // A new piece has index -1. Without this test -1 + 1 = 0 would return the first support
    // point's control point as the end of an unplaced piece.
    return mControlPointIndex < 0 ? nullptr : mPreviewTrackRenderer->ControlPointOfSupport(mControlPointIndex + 1);
}

void PreviewSlalomTrackRenderer::Segment::Refresh()
{
    TrackDefinition::ControlPoint* start = PointStart();
    TrackDefinition::ControlPoint* end = PointEnd();
    // Must come before start and end are dereferenced, as either can be null. When the span cannot
    // be built, the mesh keeps its previous content.
    if (!CourseParts::SpanIsBuildable(*mTrackRenderer, start, end))
    {
        return;
    }
    // The ribbon is the slalom course's width, whatever the control points' widths.
    PreviewMeshes::BuildRibbon(*mTrackRenderer, start->SampleIndex, end->SampleIndex, SlalomBaseRenderer::TRACK_WIDTH,
                               SlalomBaseRenderer::TRACK_WIDTH, start->IsCheckpoint, TrackElevation,
                               mPreviewTrackRenderer->Colors(), *mTrackMeshHigh);
}

void PreviewSlalomTrackRenderer::Segment::Remove()
{
    // The part goes before the root it was created under. Refresh dereferences the mesh released
    // below, so it must not run after this.
    CourseParts::RemovePart(mHighresMeshObject);
    CourseParts::DestroyObject(mSegmentRoot);
    mTrackMeshHigh.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Renderer

PreviewSlalomTrackRenderer::PreviewSlalomTrackRenderer(const PreviewSlalomTrackRenderer& other)
    : SlalomBaseRenderer(other), Material(other.Material), ColorInner(other.ColorInner), ColorOuter(other.ColorOuter),
      ColorSplittime(other.ColorSplittime), FlagPrefabRed(other.FlagPrefabRed), FlagPrefabBlue(other.FlagPrefabBlue),
      StartPrefab(other.StartPrefab), FinishPrefab(other.FinishPrefab)
{
}

PreviewSlalomTrackRenderer::~PreviewSlalomTrackRenderer() = default;

PreviewColors PreviewSlalomTrackRenderer::Colors() const
{
    return PreviewColors{ColorInner, ColorOuter, ColorSplittime};
}

const Flag* PreviewSlalomTrackRenderer::GetFlagPrefab(Flag::EFlagColor color) const
{
    // There is no default label, so a compiler can warn when a new colour is added without a case.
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

Task<Result<void>> PreviewSlalomTrackRenderer::Refresh()
{
    // Taken before the first wait, because the renderer can be destroyed while this coroutine is
    // suspended. The handle lives in the coroutine, so it can still be tested when the members are
    // gone.
    engine::Handle<PreviewSlalomTrackRenderer> self(this);
    UpdateFlagData();
    UpdateSupportPoints();
    // New pieces get the placeholder index -1; their real index arrives in the last step.
    FitSegmentsToSupportPoints([this] { return std::make_unique<Segment>(*this, -1); });
    UpdateFlagVisuals(FLAG_SCALE, FLAG_RAISE);
    // The awaited result is local, so its failure can be returned before self is tested; members
    // may be touched only after that test.
    if (auto spline = co_await RecalculateSpline(); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    // The race line is a second wait, so the earlier test no longer holds, and the call below uses
    // members.
    if (!self)
    {
        co_return Destroyed();
    }

    // Both passes share one slice: first every piece learns its index, then every piece is built.
    co_return co_await IndexAndRefreshSegments();
}

engine::Bounds PreviewSlalomTrackRenderer::GetBounds() const
{
    // The base is named explicitly because a plain GetBounds() would call this override again
    // without end.
    return PreviewFramingBox(TrackRenderer::GetBounds(), mTerrainManager, PreviewDefaultTrackRenderer::BOUNDS_MARGIN,
                             PreviewDefaultTrackRenderer::BOUNDS_HEIGHT_MARGIN);
}

PreviewSlalomTrackRenderer::Segment* PreviewSlalomTrackRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    // Also gives null when the piece is of another segment type.
    return dynamic_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

} // namespace korveld
