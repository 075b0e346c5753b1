/*
 * Prepares the map preview of a free-ride area, where the reachable terrain segments are shown in
 * place of a course line. Initialize runs the base class, finds the start position, searches the
 * segments reachable from it, creates their parts and places flat start and finish symbols sized
 * to the area. The search must finish first, because the symbol size and the framing box both come
 * from the bounds of the active segments. Release takes down what Initialize created.
 */
#include "game/editor/PreviewFreeTrackRenderer.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/course/CourseParts.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/SegmentPartRenderer.h"
#include "game/editor/SegmentRenderer.h"
#include "game/world/ISegmentManager.h"
#include "game/world/ITerrainManager.h"

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

// Copies the look and the symbol settings but not the placed symbols, so a copy never holds
// handles to the source's scene objects.
PreviewFreeTrackRenderer::PreviewFreeTrackRenderer(const PreviewFreeTrackRenderer& other)
    : TrackRenderer(other), LookSegmentRenderer(other), StartPrefab(other.StartPrefab),
      FinishPrefab(other.FinishPrefab), SymbolScale(other.SymbolScale), SymbolVerticalRaise(other.SymbolVerticalRaise)
{
}

PreviewFreeTrackRenderer::~PreviewFreeTrackRenderer() = default;

// Blends linearly between SymbolScale at the small extent and SYMBOL_LARGE_FACTOR times that at
// the large one; an extent midway gives the mean of both sizes.
float PreviewFreeTrackRenderer::SymbolSizeFor(float extent) const
{
    return Mathf::Lerp(SymbolScale, SYMBOL_LARGE_FACTOR * SymbolScale,
                       Mathf::InverseLerp(SYMBOL_SMALL_AREA, SYMBOL_LARGE_AREA, extent));
}

Task<Result<void>> PreviewFreeTrackRenderer::Initialize(TrackDefinition* trackDefinition,
                                                        const WeatherSetting* weatherSettings,
                                                        ITerrainManager* terrainManager,
                                                        ISegmentManager* segmentManager)
{
    engine::Handle<PreviewFreeTrackRenderer> self(this);
    if (auto base =
            co_await TrackRenderer::Initialize(trackDefinition, weatherSettings, terrainManager, segmentManager);
        !base)
    {
        co_return base;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    // A missing segment manager is logged but still counts as success; the preview then has no
    // parts or symbols, and GetBounds allows for the null as well.
    if (mSegmentManager == nullptr)
    {
        engine::Log::Error("segmentManager is null");
        co_return Result<void>::Ok();
    }
    const std::int32_t anchorId = mTrackDefinition != nullptr ? mTrackDefinition->StartAnchorId : -1;
    StartPosition* anchor = mTerrainManager != nullptr ? mTerrainManager->GetStartPosition(anchorId) : nullptr;
    // The start seeds the segment search, so an unknown anchor id, or the -1 used without a
    // definition, ends in failure.
    if (anchor == nullptr)
    {
        co_return Result<void>::Fail("no start position with id " + std::to_string(anchorId));
    }
    const Vector3 raise(0.0f, SymbolVerticalRaise, 0.0f);
    const Vector3 start = anchor->GetTransform()->GetPosition() + raise;

    ISegmentManager* segments = mSegmentManager;
    const std::int32_t startSegment = segments->GetSegmentId(Vector2(start.x, start.z), -1);
    // A failed search is only a warning: the preview goes on with whatever the segment manager
    // holds.
    if (auto search = co_await segments->FindActiveSegmentsFromSegment(startSegment, false); !search)
    {
        engine::Log::Warning("free-ride preview: " + search.Error());
    }
    // The search is a second wait, during which the renderer may have been destroyed, so the
    // handle is tested again.
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    SegmentRenderer::CreateParts(segments->GetSegments(), *GetGameObject(), *this, mSegmentPartRenderers);

    const engine::Bounds reachable = segments->GetActiveSegmentBounds();
    // The longer ground side decides and height is ignored: an area of 800 by 1500 counts as 1500.
    const float size = SymbolSizeFor(std::max(reachable.Size().x, reachable.Size().z));
    // GetBounds widens the frame by one symbol size, which leaves room for symbols near the area's
    // edge.
    mBoundsBorder = size;
    if (StartPrefab != nullptr)
    {
        mStartSymbol = engine::Handle<engine::GameObject>(PlaceSymbol(*StartPrefab, start, size));
    }
    if (FinishPrefab != nullptr && mTerrainManager != nullptr)
    {
        for (FinishPosition* finish : mTerrainManager->FinishAreas())
        {
            if (finish != nullptr)
            {
                mFinishSymbols.emplace_back(
                    PlaceSymbol(*FinishPrefab, finish->GetTransform()->GetPosition() + raise, size));
            }
        }
    }
    // The starting focus, with both radii at 0.01, holds until a caller sets another.
    SetFocus(Vector2(0.0f, 0.0f), 0.01f, 0.01f);
    co_return Result<void>::Ok();
}

// Copies the template under this renderer's object and answers null, after logging, when the copy
// fails.
engine::GameObject* PreviewFreeTrackRenderer::PlaceSymbol(const engine::GameObject& prefab, const Vector3& anchor,
                                                          float size)
{
    engine::GameObject* symbol = engine::Instantiate(prefab, GetTransform());
    if (symbol == nullptr)
    {
        engine::Log::Error("could not copy the preview symbol template " + prefab.GetName());
        // The callers store this null in a handle, so a failed symbol does not stop the others.
        return nullptr;
    }
    // Lying flat (a quarter turn about x) and turned half round about the vertical, so it reads from above.
    symbol->GetTransform()->SetPositionAndRotation(anchor - Vector3(0.0f, 0.0f, 1.0f) * (size * 0.5f),
                                                   engine::Quaternion::Euler(90.0f, 180.0f, 0.0f));
    // The shift above is half the size towards -z, so a symbol of size 40 anchored at z = 500 sits
    // at 480; scale and shift must use the same size.
    symbol->GetTransform()->SetLocalScale(Vector3(size, size, size));
    return symbol;
}

engine::Bounds PreviewFreeTrackRenderer::GetBounds() const
{
    const engine::Bounds reachable =
        mSegmentManager != nullptr ? mSegmentManager->GetActiveSegmentBounds() : engine::Bounds();
    // The extra metre keeps raised symbols below the top of the box: with a raise of 30 and a
    // highest point of 2000 the top is 2031, while a symbol anchored on that point sits at 2030.
    return PreviewFramingBox(reachable, mTerrainManager, mBoundsBorder, SymbolVerticalRaise + 1.0f);
}

void PreviewFreeTrackRenderer::SetFocus(const Vector2& position, float innerRadius, float outerRadius)
{
    SegmentRenderer::SetFocus(Look.Material.get(), position, innerRadius, outerRadius);
}

void PreviewFreeTrackRenderer::Release()
{
    TrackRenderer::Release();
    SegmentRenderer::RemoveParts(mSegmentPartRenderers);
    CourseParts::DestroyObject(mStartSymbol);
    for (auto& symbol : mFinishSymbols)
    {
        CourseParts::DestroyObject(symbol);
    }
    // Initialize appends to this list, so it has to be empty before the renderer is initialised
    // again.
    mFinishSymbols.clear();
}

} // namespace korveld
