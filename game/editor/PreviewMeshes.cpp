/*
 * Turns a stretch of a course's sampled centre line into the ribbon and border meshes of the map
 * preview. Both builders walk samples s0 to s1 inclusive, place one row of vertices across the
 * course at each, and stitch neighbouring rows with a fixed index pattern. They hold no state:
 * input comes from the renderer passed in, and the result replaces what the given mesh held.
 * Callers must keep s0 <= s1 with both inside the sample list, because the arrays are sized from
 * the difference and samples are indexed unchecked.
 */
#include "game/editor/PreviewMeshes.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "game/course/TrackRenderer.h"

#include <vector>

namespace korveld
{

using engine::Color;
using engine::Vector3;

namespace
{
/// Width at sample s of a piece s0 .. s1; the start width for a piece of one row.
float WidthAt(int s, int s0, int s1, float startWidth, float endWidth)
{
    // The m > 0 test keeps a piece of one row from dividing zero by zero. For samples 10 .. 14 and
    // widths 4 to 8, sample 11 gives 4 + 4 * 1/4 = 5.
    const int m = s1 - s0;
    return m > 0 ? engine::Mathf::Lerp(startWidth, endWidth, static_cast<float>(s - s0) / static_cast<float>(m))
                 : startWidth;
}

std::string PointText(const Vector3& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}
} // namespace

Vector3 PreviewMeshes::RightAt(const TrackRenderer& renderer, int s)
{
    // A tangent of (0, 0, 1) gives (1, 0, 0). With y at zero, sideways offsets keep the centre
    // point's height until the ground is looked up.
    const Vector3 t = renderer.GetSamplePointTangent(s);
    return Vector3(t.z, 0.0f, -t.x);
}

void PreviewMeshes::BuildRibbon(const TrackRenderer& renderer, int s0, int s1, float startWidth, float endWidth,
                                bool startIsCheckpoint, float elevation, const PreviewColors& colors,
                                engine::Mesh& mesh)
{
    const auto& samples = renderer.SamplePoints();
    const int count = static_cast<int>(samples.size());
    const int m = s1 - s0;
    std::vector<Vector3> vertices(static_cast<std::size_t>(3 * m + 3));
    std::vector<Color> rowColors(vertices.size());
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(12 * m));
    const Vector3 raise(0.0f, elevation, 0.0f);
    for (int s = s0; s <= s1; ++s)
    {
        const int row = s - s0;
        const Vector3 c = samples[static_cast<std::size_t>(s)].Position;
        const Vector3 r = RightAt(renderer, s);
        const float w = WidthAt(s, s0, s1, startWidth, endWidth);
        // The course ends win over the checkpoint colour. With 100 samples, 0, 1, 98 and 99 are
        // Outer, so a checkpoint piece starting at sample 0 shows Splittime at sample 2 only.
        const Color& color = (s < 2 || s > count - 3)            ? colors.Outer
                             : (startIsCheckpoint && s - s0 < 3) ? colors.Splittime
                                                                 : colors.Inner;
        const Vector3 points[3] = {c + r * (-w / 2.0f), c, c + r * (w / 2.0f)};
        for (int k = 0; k < 3; ++k)
        {
            const std::size_t v = static_cast<std::size_t>(3 * row + k);
            // The three points are projected separately so the ribbon follows a cross slope, and
            // the raise comes afterwards so it counts from the ground.
            vertices[v] = renderer.ProjectToGround(points[k], GROUND_RAY_LENGTH).point + raise;
            rowColors[v] = color;
        }
    }
    for (int k = 0; k < m; ++k)
    {
        const int b = 3 * k;
        // Vertices b .. b + 2 are this row and b + 3 .. b + 5 the next, left to right; all four
        // triangles wind the same way.
        triangles.insert(triangles.end(),
                         {b, b + 3, b + 1, b + 1, b + 3, b + 4, b + 1, b + 4, b + 2, b + 2, b + 4, b + 5});
    }
    mesh.Clear();
    mesh.SetVertices(std::move(vertices));
    (void)mesh.SetTriangles(std::move(triangles));
    (void)mesh.SetColors(std::move(rowColors));
    mesh.RecalculateBounds();
}

void PreviewMeshes::BuildBorder(const TrackRenderer& renderer, int s0, int s1, float startWidth, float endWidth,
                                float side, float elevation, const Color& color, std::string_view missWarning,
                                engine::Mesh& mesh)
{
    const auto& samples = renderer.SamplePoints();
    const int m = s1 - s0;
    std::vector<Vector3> vertices(static_cast<std::size_t>(2 * m + 2));
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(6 * m));
    for (int s = s0; s <= s1; ++s)
    {
        const int row = s - s0;
        const Vector3 c = samples[static_cast<std::size_t>(s)].Position;
        const Vector3 r = RightAt(renderer, s);
        const float half = WidthAt(s, s0, s1, startWidth, endWidth) / 2.0f;
        // The left strip runs from its outer edge in to the course; the right one from the course out, so both
        // keep the same winding.
        const float offsets[2] = {side < 0.0f ? -half - BORDER_WIDTH : half, side < 0.0f ? -half : half + BORDER_WIDTH};
        // Marks the vertex on the course edge, which is the second one on the left strip and the
        // first on the right. For a course 6 m wide the left offsets are -6 and -3, with -3
        // raised; the right ones are 3 and 6, with 3 raised.
        const bool raised[2] = {side > 0.0f, side < 0.0f};
        for (int k = 0; k < 2; ++k)
        {
            const Vector3 flat = c + r * offsets[k];
            Vector3 point = flat;
            // Starting half a ray length up lets the ray find ground from 25 m above to 25 m below
            // the centre line's height.
            const Vector3 origin = flat + Vector3(0.0f, GROUND_RAY_LENGTH / 2.0f, 0.0f);
            if (auto hit = engine::Physics::Raycast(origin, Vector3::Down(), GROUND_RAY_LENGTH, renderer.TerrainLayer))
            {
                point = hit->point;
            }
            else
            {
                engine::Log::Warning(std::string(missWarning) + PointText(flat));
            }
            // Applied after the lookup, so an edge vertex without ground is raised too, from its
            // flat point.
            if (raised[k])
            {
                point.y += elevation;
            }
            vertices[static_cast<std::size_t>(2 * row + k)] = point;
        }
    }
    for (int k = 0; k < m; ++k)
    {
        const int b = 2 * k;
        triangles.insert(triangles.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    std::vector<Color> colors(vertices.size(), color);
    // Clearing first drops the triangles of an earlier build, which would otherwise index into a
    // vertex list of another size.
    mesh.Clear();
    mesh.SetVertices(std::move(vertices));
    (void)mesh.SetColors(std::move(colors));
    (void)mesh.SetTriangles(std::move(triangles));
    mesh.RecalculateBounds();
}

} // namespace korveld
