/*
 * Builds the map preview of a gated course as one segment per pair of neighbouring control points,
 * each with a ribbon, two borders and the poles of its end gate. Initialize empties the gate list
 * and runs the base class, Refresh fits the number of segments to the control points and rebuilds
 * them in course order, and RefreshSinglePoint rebuilds only those touching one point. Segments
 * write their gates into the renderer's shared list and remember their place in it. The refreshes
 * are coroutines during which the renderer may be destroyed, so each holds a handle to itself and
 * tests it after waiting, before touching members again.
 */
#include "game/editor/PreviewDefaultTrackRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/course/CourseParts.h"
#include "game/course/Flag.h"
#include "game/editor/PreviewMeshes.h"
#include "game/world/ITerrainManager.h"

#include <algorithm>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector3;

namespace
{
// The common failure for a pass that finds its renderer gone after a wait; it uses no member, so
// it can be built when the object no longer exists.
Result<void> Destroyed()
{
    return Result<void>::Fail("course renderer destroyed during a pass");
}

constexpr const char* BORDER_MISS = "No ground hit for Preview Trackrenderer at Pos: ";
} // namespace

// Grows the box sideways by the margin, but not past the terrain: a course from x = 100 to 300
// with a margin of 20 on terrain from 0 to 310 gives 80 to 310. The height ignores the course and
// spans the whole terrain.
engine::Bounds PreviewFramingBox(const engine::Bounds& courseBox, const ITerrainManager* terrain, float margin,
                                 float heightMargin)
{
    if (terrain == nullptr)
    {
        return courseBox;
    }
    const Vector3 lo = courseBox.Min();
    const Vector3 hi = courseBox.Max();
    const Vector3 tlo = terrain->GetMinBounds();
    const Vector3 thi = terrain->GetMaxBounds();
    const Vector3 min(std::max(lo.x - margin, tlo.x), tlo.y, std::max(lo.z - margin, tlo.z));
    const Vector3 max(std::min(hi.x + margin, thi.x), thi.y + heightMargin, std::min(hi.z + margin, thi.z));
    // For a course well outside the terrain the clamped corners can swap: terrain ending at x =
    // 100 and a course starting at 150 with a margin of 20 give min 130 and max 100. Sorting each
    // axis keeps the box's size from going negative.
    return engine::Bounds::FromMinMax(Vector3::Min(min, max), Vector3::Max(min, max));
}

// ---------------------------------------------------------------------------------------------------------------
// Segment

PreviewDefaultTrackRenderer::Segment::Segment(PreviewDefaultTrackRenderer& trackRenderer, int controlPointIndex)
    : TrackSegment(trackRenderer, controlPointIndex), mPreviewTrackRenderer(&trackRenderer),
      mTrackMeshHigh(std::make_shared<engine::Mesh>()), mBorderMeshLeft(std::make_shared<engine::Mesh>()),
      mBorderMeshRight(std::make_shared<engine::Mesh>())
{
    // The root hangs under the renderer's object and the three parts under the root. The meshes
    // are still empty here; Refresh fills them in place, so the parts need no new mesh later.
    engine::GameObject* root = trackRenderer.GetGameObject()->CreateChild("Segment");
    mSegmentRoot = engine::Handle<engine::GameObject>(root);
    const auto part = [&](const char* name, const std::shared_ptr<engine::Mesh>& mesh)
    {
        engine::MeshRenderer* renderer = CourseParts::CreatePart(name, *root, trackRenderer.Material, mesh, nullptr,
                                                                 nullptr, false, trackRenderer.TrackLayer);
        CourseParts::Show(renderer, true);
        return engine::Handle<engine::MeshRenderer>(renderer);
    };
    mHighresMeshObject = part("TrackHigh", mTrackMeshHigh);
    mBorderLeft = part("BorderLeft", mBorderMeshLeft);
    mBorderRight = part("BorderRight", mBorderMeshRight);
}

PreviewDefaultTrackRenderer::Segment::~Segment() = default;

void PreviewDefaultTrackRenderer::Segment::Refresh()
{
    TrackDefinition::ControlPoint* start = PointStart();
    TrackDefinition::ControlPoint* end = PointEnd();
    // Tested before start and end are dereferenced. A span that cannot be built keeps the meshes
    // and poles of its last refresh.
    if (!CourseParts::SpanIsBuildable(*mTrackRenderer, start, end))
    {
        return;
    }
    const int s0 = start->SampleIndex;
    const int s1 = end->SampleIndex;
    const PreviewColors colors = mPreviewTrackRenderer->Colors();
    // The split-time flag comes from the start point, whereas the poles belong to the end point,
    // so a checkpoint's flag affects the ribbon of the segment after its gate.
    PreviewMeshes::BuildRibbon(*mTrackRenderer, s0, s1, start->Width, end->Width, start->IsCheckpoint, TrackElevation,
                               colors, *mTrackMeshHigh);
    // The factor -1 selects the left side and 1 the right, the same signs that place the poles in
    // RefreshFlags.
    PreviewMeshes::BuildBorder(*mTrackRenderer, s0, s1, start->Width, end->Width, -1.0f, TrackElevation, colors.Outer,
                               BORDER_MISS, *mBorderMeshLeft);
    PreviewMeshes::BuildBorder(*mTrackRenderer, s0, s1, start->Width, end->Width, 1.0f, TrackElevation, colors.Outer,
                               BORDER_MISS, *mBorderMeshRight);
    RefreshFlags();
}

// Places the poles of the end point's gate and enters the gate in the renderer's list. The first
// point of the course is no segment's end, so it gets no poles.
void PreviewDefaultTrackRenderer::Segment::RefreshFlags()
{
    TrackDefinition::ControlPoint* e = PointEnd();
    engine::GameObject* root = mSegmentRoot.Get();
    if (e == nullptr || root == nullptr)
    {
        return;
    }
    if (e->GateType == TrackDefinition::EGateType::Hidden)
    {
        // A gate may have been visible at an earlier refresh, so poles made then are taken away.
        CourseParts::DestroyFlagObject(mFlagLeft);
        CourseParts::DestroyFlagObject(mFlagRight);
        return;
    }
    if (const Flag* prefab = mPreviewTrackRenderer->FlagPrefab)
    {
        // Poles are created once and only moved by later refreshes. Without a template none are
        // made, yet the gate is still listed.
        if (!mFlagLeft)
        {
            mFlagLeft = engine::Handle<Flag>(CourseParts::MakeFlag(*prefab, *root, "FlagLeft"));
        }
        if (!mFlagRight)
        {
            mFlagRight = engine::Handle<Flag>(CourseParts::MakeFlag(*prefab, *root, "FlagRight"));
        }
    }
    const int s = e->SampleIndex;
    const Vector3 c = mTrackRenderer->SamplePoints()[static_cast<std::size_t>(s)].Position;
    const Vector3 t = mTrackRenderer->GetSamplePointTangent(s);
    const Vector3 r = PreviewMeshes::RightAt(*mTrackRenderer, s);
    const Vector3 raise(0.0f, FLAG_RAISE, 0.0f);
    // Each pole is offset sideways from the centre line, dropped to the ground and then raised: a
    // ground hit at height 1200 puts it at 1205.
    const Vector3 left = mTrackRenderer->ProjectToGround(c - r * e->Width, FLAG_RAY_LENGTH).point + raise;
    const Vector3 right = mTrackRenderer->ProjectToGround(c + r * e->Width, FLAG_RAY_LENGTH).point + raise;
    if (Flag* pole = mFlagLeft.Get())
    {
        pole->SetPosDirScale(left, t, 1.0f);
    }
    if (Flag* pole = mFlagRight.Get())
    {
        pole->SetPosDirScale(right, t, 1.0f);
    }
    // The right pole is passed before the left one.
    mFlagPair.emplace(mFlagRight.Get(), mFlagLeft.Get(), e);
    std::vector<FlagPair>& gates = mPreviewTrackRenderer->mFlagPairs;
    // The first visible refresh appends the gate, later ones overwrite the same entry. The index
    // therefore counts listed gates, not segments: if the first segment's gate is hidden and the
    // next two are visible, those two get 0 and 1. An index past the end, as after Initialize has
    // emptied the list, appends again.
    if (mGateIndex < 0 || mGateIndex >= static_cast<int>(gates.size()))
    {
        mGateIndex = static_cast<int>(gates.size());
        gates.push_back(*mFlagPair);
    }
    else
    {
        gates[static_cast<std::size_t>(mGateIndex)] = *mFlagPair;
    }
}

// Takes down the poles and parts before the root they hang under, then lets go of the meshes. The
// segment cannot be refreshed afterwards, as Refresh dereferences those meshes.
void PreviewDefaultTrackRenderer::Segment::Remove()
{
    CourseParts::DestroyFlagObject(mFlagLeft);
    CourseParts::DestroyFlagObject(mFlagRight);
    CourseParts::RemovePart(mHighresMeshObject);
    CourseParts::RemovePart(mBorderLeft);
    CourseParts::RemovePart(mBorderRight);
    CourseParts::DestroyObject(mSegmentRoot);
    mTrackMeshHigh.reset();
    mBorderMeshLeft.reset();
    mBorderMeshRight.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Renderer

PreviewDefaultTrackRenderer::PreviewDefaultTrackRenderer(const PreviewDefaultTrackRenderer& other)
    : TrackRenderer(other), Material(other.Material), ColorInner(other.ColorInner), ColorOuter(other.ColorOuter),
      ColorSplittime(other.ColorSplittime), FlagPrefab(other.FlagPrefab), StartPrefab(other.StartPrefab),
      FinishPrefab(other.FinishPrefab), mEditMode(other.mEditMode)
{
}

PreviewDefaultTrackRenderer::~PreviewDefaultTrackRenderer() = default;

PreviewColors PreviewDefaultTrackRenderer::Colors() const
{
    return PreviewColors{ColorInner, ColorOuter, ColorSplittime};
}

Task<Result<void>> PreviewDefaultTrackRenderer::Initialize(TrackDefinition* trackDefinition,
                                                           const WeatherSetting* weatherSettings,
                                                           ITerrainManager* terrainManager,
                                                           ISegmentManager* segmentManager)
{
    // Must come before the base call, which ends in a Refresh whose segments fill the list;
    // clearing afterwards would lose the gates.
    mFlagPairs.clear();
    co_return co_await TrackRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
}

Task<Result<void>> PreviewDefaultTrackRenderer::Refresh()
{
    engine::Handle<PreviewDefaultTrackRenderer> self(this);
    if (auto spline = co_await TrackRenderer::Refresh(); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    const int n = mTrackDefinition != nullptr ? static_cast<int>(mTrackDefinition->ControlPoints().size()) : 0;
    // Five control points need four segments. With no points the target is -1, which even an empty
    // list exceeds, so the emptiness test is what ends the loop.
    while (!mTrackSegments.empty() && static_cast<int>(mTrackSegments.size()) > n - 1)
    {
        // The destructor is defaulted and takes no scene objects down, so Remove has to run before
        // the segment is dropped.
        mTrackSegments.back()->Remove();
        mTrackSegments.pop_back();
    }
    while (static_cast<int>(mTrackSegments.size()) < n - 1)
    {
        // The index -1 is provisional; the pass below sets the real one before the segment is
        // refreshed.
        mTrackSegments.push_back(std::make_unique<Segment>(*this, -1));
    }

    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    const std::size_t count = mTrackSegments.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // The count was taken before the loop, and other code can shrink the list while this pass
        // waits for a frame, so each index is checked again.
        if (i >= mTrackSegments.size())
        {
            co_return Result<void>::Fail("course changed during the segment pass");
        }
        mTrackSegments[i]->SetControlPointIndex(static_cast<int>(i));
        mTrackSegments[i]->Refresh();
        // May suspend until a later frame once the time budget is spent; a long course is thus
        // spread over several frames.
        co_await budget.YieldIfOverBudget();
        if (!self)
        {
            co_return Destroyed();
        }
    }
    CountBudgetWaits(budget.WaitCount());
    if (budget.WaitCount() > 0)
    {
        engine::Log::Info("track refresh took " + std::to_string(budget.WaitCount()) + " frames");
    }
    co_return Result<void>::Ok();
}

Task<Result<void>> PreviewDefaultTrackRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<PreviewDefaultTrackRenderer> self(this);
    if (auto spline = co_await TrackRenderer::RefreshSinglePoint(controlPoint); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Destroyed();
    }
    // Runs after the base refresh so that the segments are built from the updated samples.
    RefreshSegmentsAt(controlPoint);
    co_return Result<void>::Ok();
}

FlagPair* PreviewDefaultTrackRenderer::GetFlagPair(int idx)
{
    return CourseParts::GateAt(mFlagPairs, idx);
}

engine::Bounds PreviewDefaultTrackRenderer::GetBounds() const
{
    return PreviewFramingBox(TrackRenderer::GetBounds(), mTerrainManager, BOUNDS_MARGIN, BOUNDS_HEIGHT_MARGIN);
}

PreviewDefaultTrackRenderer::Segment* PreviewDefaultTrackRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    // The cast also gives null if the stored segment is of another type.
    return dynamic_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

} // namespace korveld
