#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

#include <string_view>

namespace korveld::engine
{
class Mesh;
}

namespace korveld
{

class TrackRenderer;

/// Colours of a map-preview course ribbon.
struct PreviewColors
{
    /// The course inside.
    engine::Color Inner;
    /// Borders, and the course's first 2 and last 2 samples.
    engine::Color Outer;
    /// The first 3 samples of a piece that starts at a checkpoint.
    engine::Color Splittime;
};

/// The meshes of the map-preview renderers' course pieces, built from a renderer's samples s0 .. s1 (one row of
/// vertices per sample, m = s1 - s0 steps).
class PreviewMeshes
{
public:
    /// Offset of a border strip's outer edge beyond the course edge, metres.
    static constexpr float BORDER_WIDTH = 3.0f;
    /// Length of the ground rays of the ribbon and border vertices, metres.
    static constexpr float GROUND_RAY_LENGTH = 50.0f;

    /// The ribbon: 3 vertices per row at -w/2, 0 and +w/2 along the sample's right vector, w interpolated from
    /// `startWidth` to `endWidth`, projected onto the ground and raised by `elevation`; 12 indices per step. Row
    /// colour: Outer for the course's first 2 and last 2 samples, else Splittime in the piece's first 3 samples when
    /// `startIsCheckpoint`, else Inner. A piece of one row (m = 0) has no triangles.
    static void BuildRibbon(const TrackRenderer& renderer, int s0, int s1, float startWidth, float endWidth,
                            bool startIsCheckpoint, float elevation, const PreviewColors& colors, engine::Mesh& mesh);
    /// One border strip in Outer: per row an outer vertex BORDER_WIDTH beyond the course edge on the ground and an
    /// inner vertex at the edge raised by `elevation`, on the left (`side` -1) or the right (+1). A vertex whose
    /// ground ray finds nothing keeps its flat point and logs `missWarning` + the point.
    static void BuildBorder(const TrackRenderer& renderer, int s0, int s1, float startWidth, float endWidth, float side,
                            float elevation, const engine::Color& color, std::string_view missWarning,
                            engine::Mesh& mesh);
    /// Right vector (t.z, 0, -t.x) of the centre-line tangent at sample `s`.
    static engine::Vector3 RightAt(const TrackRenderer& renderer, int s);
};

} // namespace korveld
