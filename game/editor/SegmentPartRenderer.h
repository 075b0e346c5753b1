#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Mesh;
}

namespace korveld
{

class ISegmentRenderer;
class SlopeSegment;

/// One slope segment of the overlay, drawn over the terrain in world coordinates: the segment's polygon moved
/// inward by the border width in the fill colour, and a band along each edge from that inner polygon out to the
/// segment's ground outline in the border colour (the fill colour where the edge is shared with a neighbour). For n
/// outline points the mesh has n + 4n vertices (inner polygon, then four per edge) and 9n - 6 indices (the
/// polygon's triangulation, then two triangles per edge).
class SegmentPartRenderer : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SegmentPartRenderer)

    /// Border band length past each corner of the inset edges, in border widths (keeps sharp corners closed).
    static constexpr float CORNER_EXTENSION = 5.0f;

    /// Binds the part to `segment` and `segmentRenderer` (neither owned; both must outlive the part), adds a mesh
    /// renderer (no shadows) and a mesh filter when missing, and builds the mesh with the source's material.
    void Init(SlopeSegment& segment, const ISegmentRenderer& segmentRenderer);
    /// Recomputes the colours from the segment's state and hands them to the mesh.
    void UpdateColor();
    /// Destroys the part's mesh renderer, mesh filter and mesh.
    void Remove();

    /// The segment's polygon moved inward by `width` (corners where the moved edges miss each other step along the
    /// bisector).
    static std::vector<engine::Vector2> GetInnerPoly(const SlopeSegment& segment, float width);

    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }
    SlopeSegment* GetSegment() const { return mSegment; }
    const std::vector<engine::Color>& Colors() const { return mColors; }

private:
    /// Fill and border colour of the segment's current state.
    void ChooseColors(engine::Color& fill, engine::Color& border) const;
    void FillColors();

    const ISegmentRenderer* mSegmentRenderer = nullptr;
    std::vector<engine::Color> mColors;
    std::shared_ptr<engine::Mesh> mMesh;
    SlopeSegment* mSegment = nullptr;
};

} // namespace korveld
