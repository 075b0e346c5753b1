/*
 * Builds and recolours the mesh that shows one slope segment in the editor overlay. Init binds the
 * segment and its source of colours, insets the outline and writes the vertices; UpdateColor later
 * rewrites colours alone, and Remove undoes the build. Geometry and colours share one layout: n
 * inner polygon vertices first, then four per edge. UpdateColor sizes its list from the segment's
 * current outline, so a change in the number of points needs a new Init.
 */
#include "game/editor/SegmentPartRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/editor/ISegmentRenderer.h"
#include "game/model/util/Triangulator.h"
#include "game/world/PolyBorderArea.h"
#include "game/world/area/SlopeSegment.h"

namespace korveld
{

using engine::Color;
using engine::Vector2;
using engine::Vector3;

std::vector<Vector2> SegmentPartRenderer::GetInnerPoly(const SlopeSegment& segment, float width)
{
    // Init pairs inner point i with outline point i, so the result has to keep the outline's count
    // and order. A width of 2 gives a corner extension of 10.
    return PolyBorderArea::InsetPolygon(segment.Points, width, CORNER_EXTENSION * width);
}

void SegmentPartRenderer::ChooseColors(Color& fill, Color& border) const
{
    // Disabled is tested first and wins over an active state. It selects the Inactive pair, while
    // a segment that is merely not active gets the Disabled pair.
    if (mSegment->Disabled)
    {
        fill = mSegmentRenderer->GetColorInactive();
        border = mSegmentRenderer->GetColorBorderInactive();
    }
    else if (mSegment->IsActive())
    {
        fill = mSegmentRenderer->GetColorEnabled();
        border = mSegmentRenderer->GetColorBorderEnabled();
    }
    else
    {
        fill = mSegmentRenderer->GetColorDisabled();
        border = mSegmentRenderer->GetColorBorderDisabled();
    }
}

void SegmentPartRenderer::FillColors()
{
    const int n = static_cast<int>(mSegment->Points.size());
    Color fill;
    Color border;
    ChooseColors(fill, border);
    // Everything starts in the fill colour, which settles the inner polygon; the loop then sets
    // the edge bands. With n = 4 there are 20 entries and edge 1 owns 8 .. 11.
    mColors.assign(static_cast<std::size_t>(5 * n), fill);
    for (int i = 0; i < n; ++i)
    {
        const Color& edge = mSegment->GetAttachedSegmentForEdge(i) != nullptr ? fill : border;
        for (int k = 0; k < 4; ++k)
        {
            mColors[static_cast<std::size_t>(n + 4 * i + k)] = edge;
        }
    }
}

void SegmentPartRenderer::Init(SlopeSegment& segment, const ISegmentRenderer& segmentRenderer)
{
    mSegment = &segment;
    mSegmentRenderer = &segmentRenderer;
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr)
    {
        renderer = GetGameObject()->AddComponent<engine::MeshRenderer>();
        renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
        renderer->SetReceiveShadows(false);
    }
    auto* filter = GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = GetGameObject()->AddComponent<engine::MeshFilter>();
    }
    // A mesh already in the filter is reused, so repeated Init calls refill it instead of making
    // another.
    mMesh = filter->GetSharedMesh() != nullptr ? filter->GetSharedMesh() : std::make_shared<engine::Mesh>();
    mMesh->SetName("Segment " + segment.Description);

    const int n = static_cast<int>(segment.Points.size());
    const std::vector<Vector2> inner = GetInnerPoly(segment, segmentRenderer.GetBorderWidth());
    std::vector<Vector3> vertices(static_cast<std::size_t>(5 * n));
    std::vector<Vector3> innerPoints(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const Vector2& p = inner[static_cast<std::size_t>(i)];
        // The inset is flat, with its y as world z. Height comes from the matching outline corner,
        // not from the ground under the inner point.
        innerPoints[static_cast<std::size_t>(i)] = Vector3(p.x, segment.GetPosition(i).y, p.y);
        vertices[static_cast<std::size_t>(i)] = innerPoints[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < n; ++i)
    {
        const int next = (i + 1) % n;
        // Corner positions are repeated for each edge so that neighbouring bands can differ in
        // colour. With n = 4, edge 3 starts at vertex 16 and its next point wraps to 0, closing
        // the outline.
        const std::size_t b = static_cast<std::size_t>(n + 4 * i);
        vertices[b] = innerPoints[static_cast<std::size_t>(i)];
        vertices[b + 1] = segment.GetPosition(i);
        vertices[b + 2] = segment.GetPosition(next);
        vertices[b + 3] = innerPoints[static_cast<std::size_t>(next)];
    }
    FillColors();

    // The outline is triangulated, yet the indices address the inner vertices 0 .. n - 1, which
    // works because both share count and order. Four points should give 6 indices; another count
    // is logged and the build goes on.
    std::vector<int> triangles = Triangulator::Triangulate(segment.Points, 0);
    if (static_cast<int>(triangles.size()) != 3 * n - 6)
    {
        engine::Log::Error("triangulation returned wrong amount of indices");
    }
    for (int i = 0; i < n; ++i)
    {
        const int b = n + 4 * i;
        // Each band runs inner start, outer start, outer end, inner end, and is split along the
        // diagonal from b to b + 2.
        triangles.insert(triangles.end(), {b, b + 2, b + 3, b, b + 1, b + 2});
    }
    mMesh->Clear();
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetColors(mColors);
    (void)mMesh->SetTriangles(std::move(triangles));
    mMesh->RecalculateBounds();
    filter->SetSharedMesh(mMesh);
    renderer->SetSharedMaterial(segmentRenderer.GetMaterial());
}

void SegmentPartRenderer::UpdateColor()
{
    // Makes the call a no-op before Init and after Remove, which clears the mesh but keeps the
    // segment pointer.
    if (mSegment == nullptr || mSegmentRenderer == nullptr || mMesh == nullptr)
    {
        return;
    }
    FillColors();
    (void)mMesh->SetColors(mColors);
}

void SegmentPartRenderer::Remove()
{
    if (auto* renderer = GetComponent<engine::MeshRenderer>())
    {
        // Immediate destruction means an Init that follows directly adds new components instead of
        // finding these.
        engine::DestroyImmediate(renderer);
    }
    if (auto* filter = GetComponent<engine::MeshFilter>())
    {
        engine::DestroyImmediate(filter);
    }
    mMesh.reset();
}

} // namespace korveld
