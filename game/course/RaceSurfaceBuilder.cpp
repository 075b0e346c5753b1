/*
 * Turns one span of course samples into meshes: a seven-column surface, a coarse three-column
 * surface and two border strips. Each pass walks the span row by row: MakeRow gathers position,
 * width, race-line offset and ice, the points across the row are projected to the ground, and the
 * vertices collect in MeshStreams until WriteMesh hands them over. Vertex colours carry marks,
 * strips and fades rather than a plain tint. No state is kept between calls, so the passes do not
 * depend on each other, but the span must lie within the course's samples.
 */
#include "game/course/RaceSurfaceBuilder.h"

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/math/MathFormat.h"
#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"
#include "engine/render/Mesh.h"

#include <sstream>
#include <string>
#include <vector>

namespace korveld
{

using engine::Bounds;
using engine::Color;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

namespace
{

/// The per-row quantities every pass shares.
struct Row
{
    float t = 0.0f;
    float width = 0.0f;
    float v = 0.0f;
    Vector3 pos;
    /// Horizontal right of the course, deliberately not normalised: as long as the tangent's horizontal part, so
    /// lateral offsets shrink by the cosine of the slope.
    Vector3 right;
    float raceLineDist = 0.0f;
    float ice = 0.0f;
    float band = 0.0f;
};

// Interpolation goes by sample index: sample 15 of a span 10 to 20 has t = 0.5. With fewer than
// two course samples the tangent is zero, so `right` is too and the row collapses onto its centre.
Row MakeRow(const ISurfaceCourse& course, const SurfaceSpan& span, int i, int repeats)
{
    Row row;
    const int n = span.s1 - span.s0;
    // A span without samples between its ends (only possible on a degenerate course) builds one row at t = 0.
    row.t = n > 0 ? static_cast<float>(i - span.s0) / static_cast<float>(n) : 0.0f;
    row.width = Mathf::Lerp(span.widthStart, span.widthEnd, row.t);
    row.v = static_cast<float>(repeats) * row.t;
    row.pos = course.SurfaceSamplePosition(i);
    const Vector3 tangent = RaceSurfaceBuilder::SampleTangent(course, i);
    row.right = Vector3(tangent.z, 0.0f, -tangent.x);
    row.raceLineDist = course.SurfaceRaceLineDist(i);
    row.ice = Mathf::Lerp(span.iceStart, span.iceEnd, row.t);
    row.band = Mathf::Lerp(0.3f, 0.8f, row.ice);
    return row;
}

/// Point across the row at u (0 left edge, 1 right edge), before the ground projection.
Vector3 AcrossPoint(const Row& row, float u)
{
    return row.pos + row.right * (row.width * u - row.width / 2.0f);
}

std::string PointText(std::string_view prefix, const Vector3& p)
{
    std::ostringstream text;
    text << prefix << p;
    return text.str();
}

/// Projects p, warns on a miss and answers the hit (point raised by `raise`).
SurfaceGroundHit Ground(const ISurfaceCourse& course, const Vector3& p, float rayLength, float raise,
                        std::string_view warning)
{
    // A miss still has to yield a vertex, or the grid would have a hole: it takes the point the
    // course answered, a neutral upward normal and the same raise as a hit.
    SurfaceGroundHit hit = course.SurfaceProjectToGround(p, rayLength);
    if (!hit.hit)
    {
        engine::Log::Warning(PointText(warning, p));
        hit.normal = Vector3::Up();
        hit.lightmapCoord = Vector2::Zero();
    }
    hit.point = hit.point + Vector3(0.0f, raise, 0.0f);
    return hit;
}

bool IsFirstSegment(const SurfaceSpan& span)
{
    return span.s0 == 0;
}
bool IsLastSegment(const ISurfaceCourse& course, const SurfaceSpan& span)
{
    return span.s1 == course.SurfaceSampleCount() - 1;
}

/// The vertex streams of one mesh, one entry per vertex; uv3 only when asked for.
struct MeshStreams
{
    MeshStreams(std::size_t vertexCount, bool withUv3)
        : vertices(vertexCount), normals(vertexCount), uv(vertexCount), uv2(vertexCount),
          uv3(withUv3 ? vertexCount : 0), colors(vertexCount)
    {
    }

    /// Vertex `index` on the ground hit, with its texture coordinate and colour (light-map coordinate: the hit's).
    void Set(std::size_t index, const SurfaceGroundHit& hit, const Vector2& texture, const Color& color)
    {
        vertices[index] = hit.point;
        normals[index] = hit.normal;
        uv[index] = texture;
        uv2[index] = hit.lightmapCoord;
        colors[index] = color;
    }

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;
    std::vector<Vector2> uv3;
    std::vector<Color> colors;
};

/// Two triangles per quad of a grid of `columns` vertices per row, `quadRows` rows of quads, row by row.
void FillGridTriangles(std::vector<int>& triangles, int quadRows, int columns)
{
    // Writes by running index, so `triangles` must already hold 6 * quadRows * (columns - 1)
    // entries. The first quad of a seven-column grid becomes 0, 7, 1 and 1, 7, 8, both wound the
    // same way.
    std::size_t k = 0;
    for (int r = 0; r < quadRows; ++r)
    {
        for (int col = 0; col < columns - 1; ++col)
        {
            const int q = columns * r + col;
            triangles[k++] = q;
            triangles[k++] = q + columns;
            triangles[k++] = q + 1;
            triangles[k++] = q + 1;
            triangles[k++] = q + columns;
            triangles[k++] = q + columns + 1;
        }
    }
}

void WriteMesh(Mesh& mesh, MeshStreams streams, std::vector<int> triangles)
{
    mesh.Clear();
    mesh.SetVertices(std::move(streams.vertices));
    // The streams are built one per vertex, so these cannot fail.
    (void)mesh.SetNormals(std::move(streams.normals));
    (void)mesh.SetUVs(0, std::move(streams.uv));
    (void)mesh.SetUVs(1, std::move(streams.uv2));
    if (!streams.uv3.empty())
    {
        (void)mesh.SetUVs(2, std::move(streams.uv3));
    }
    (void)mesh.SetColors(std::move(streams.colors));
    (void)mesh.SetTriangles(std::move(triangles));
}

} // namespace

// A whole number of repeats puts a tile boundary at both ends of the segment. At 0.1 per metre,
// 134 metres give 13.4 and so 13; 3 metres give 0.3, which rounds to 0 and is lifted to 1.
int RaceSurfaceBuilder::Repeats(float perMetre, float length)
{
    return Mathf::Max(1, Mathf::RoundToInt(perMetre * length));
}

Vector3 RaceSurfaceBuilder::SampleTangent(const ISurfaceCourse& course, int idx)
{
    const int n = course.SurfaceSampleCount();
    if (n < 2)
    {
        return Vector3::Zero();
    }
    int lo = 0;
    int hi = 0;
    TangentSamples(idx, n, lo, hi);
    return (course.SurfaceSamplePosition(hi) - course.SurfaceSamplePosition(lo)).Normalized();
}

// Of 100 samples, idx 50 gives 48 and 52. Straightness also asks beyond the ends: idx -2 clamps to
// 0 and 0 and becomes 0 and 1, idx 101 clamps to 99 and 99 and becomes 98 and 99. Without that
// shift both positions would be equal and the tangent would have no direction.
void RaceSurfaceBuilder::TangentSamples(int idx, int sampleCount, int& lo, int& hi)
{
    const int n = sampleCount;
    lo = Mathf::Clamp(idx - 2, 0, n - 1);
    hi = Mathf::Clamp(idx + 2, 0, n - 1);
    if (lo == hi)
    {
        if (lo == 0)
        {
            hi = lo + 1;
        }
        if (hi == n - 1)
        {
            lo = hi - 1;
        }
    }
}

namespace
{
// Normalises again once height is dropped: the ground part of a unit tangent is shorter than 1 on
// a slope, and its dot products would report a bend on a straight descent.
Vector2 GroundDirection(const Vector3& tangent)
{
    return Vector2(tangent.x, tangent.z).Normalized();
}
} // namespace

// Away from the course ends this compares the stretch idx - 4 to idx with idx to idx + 4. The
// passes below count results under 0.98, a turn of about 11.5 degrees, as a bend.
float RaceSurfaceBuilder::Straightness(const ISurfaceCourse& course, int idx)
{
    const Vector2 a = GroundDirection(SampleTangent(course, idx - 2));
    const Vector2 b = GroundDirection(SampleTangent(course, idx + 2));
    return Mathf::Min(1.0f, Vector2::Dot(a, b));
}

float RaceSurfaceBuilder::SignedCurveAngle(const ISurfaceCourse& course, int pIdx)
{
    if (pIdx < 2)
    {
        return 0.0f;
    }
    const Vector2 a = GroundDirection(SampleTangent(course, pIdx - 2));
    const Vector2 b = GroundDirection(SampleTangent(course, pIdx + 2));
    // Rounding can lift the dot product of two unit vectors just above 1, where the arc cosine is
    // undefined.
    const float straight = Mathf::Min(1.0f, Vector2::Dot(a, b));
    // (a.y, -a.x) points to the right of a: for a = (0, 1) and b = (1, 0) the dot product is 1, so
    // a right turn comes out positive.
    const float sign = Mathf::Sign(Vector2::Dot(Vector2(a.y, -a.x), b));
    return sign * Mathf::Acos(straight);
}

// One row per sample, both ends included: a span from 10 to 30 gives 21 rows, 147 vertices and 720
// indices. With s0 equal to s1 there is one row and no triangle.
Bounds RaceSurfaceBuilder::BuildHighMesh(const ISurfaceCourse& course, const SurfaceSpan& span, Mesh& mesh)
{
    const int n = Mathf::Max(0, span.s1 - span.s0);
    const int rows = n + 1;
    MeshStreams streams(static_cast<std::size_t>(HIGH_COLUMNS * rows), true);
    std::vector<int> triangles(static_cast<std::size_t>(36 * n));

    const int repeats = Repeats(span.highRepeatsPerMetre, span.length);
    const bool first = IsFirstSegment(span);
    const bool last = IsLastSegment(course, span);
    const float minG = span.minGroundProperty;
    const float maxG = span.maxGroundProperty;

    Bounds bounds(course.SurfaceSamplePosition(span.boundsSample), Vector3::Zero());

    for (int r = 0; r < rows; ++r)
    {
        const int i = span.s0 + r;
        const Row row = MakeRow(course, span, i, repeats);
        bounds.Encapsulate(row.pos);

        const float d = row.raceLineDist;
        const float w = row.width;
        // A zero width (a degenerate course) would make every ratio below non-finite: the race line then counts as
        // centred.
        const float uR = w > 0.0f ? Mathf::Clamp01((d + w / 2.0f) / w) : 0.5f;
        const float across = w > 0.0f ? d / w : 0.0f;
        float side = 0.0f;
        if (span.markSide == ESurfaceMarkSide::CurveInside)
        {
            // The edge the marks fade away from, 0 left and 1 right: a left bend has a negative
            // angle and picks 0, an angle of exactly 0 picks 1.
            side = SignedCurveAngle(course, i) < 0.0f ? 0.0f : 1.0f;
        }
        else
        {
            side = (Mathf::Sign(d) + 1.0f) / 2.0f;
        }

        float iceAmount = row.ice;
        float band = row.band;
        switch (span.weather)
        {
        case WeatherType::Ice:
            iceAmount = Mathf::Clamp01(row.ice + 0.5f);
            band = Mathf::Clamp01(band + 0.3f);
            break;
        case WeatherType::Snow:
            iceAmount = 1.0f;
            break;
        case WeatherType::Sun:
            break;
        }
        const float bandSub = span.special ? 1.0f : band;

        const bool checkpointBand = span.checkpointStart && i - span.s0 < 3;
        float red = 1.0f;
        if (span.redNearSupportPoints)
        {
            const float nearest =
                Mathf::Min(Vector3::Distance(row.pos, span.supportStart), Vector3::Distance(row.pos, span.supportEnd));
            // Red is 1 at 2 metres from the nearer support point, 0.5 at 3 and 0 at 4.
            red = 1.0f - Mathf::InverseLerp(2.0f, 4.0f, nearest);
        }
        // On the end segments red can survive only in the row that faces the rest of the course:
        // s1 of the first, s0 of the last.
        if ((first && i < span.s1) || (last && i > span.s0))
        {
            red = 0.0f;
        }
        const float green = Straightness(course, i) < 0.98f && !checkpointBand ? 1.0f : 0.0f;
        const float blue = checkpointBand ? 1.0f : 0.0f;

        for (int j = 0; j < HIGH_COLUMNS; ++j)
        {
            const std::size_t index = static_cast<std::size_t>(HIGH_COLUMNS * r + j);
            const float u = static_cast<float>(j) / 6.0f;
            const Vector3 p = AcrossPoint(row, u);
            const SurfaceGroundHit hit = Ground(course, p, SURFACE_RAY_LENGTH, span.trackElevation, span.warnHigh);

            // Maps noise of -1 to 1 onto 0.75 to 1. Sampling by world position gives the same
            // place the same value in whichever segment it is built.
            const float nf = (engine::PerlinNoise::Noise(p.x, p.z) + 1.0f) * 0.125f + 0.75f;
            // The factor 6 turns distances in u into column spacings. With uR = 0.5 and bandSub =
            // 0.3, column 3 gives m = 0, column 4 gives 0.7 and column 5 is clamped to 1, so the
            // strip reaches one column to each side at 0.3 strength.
            const float m = Mathf::Clamp01(Mathf::Abs(u - uR) * 6.0f - bandSub);
            const float a = Mathf::Lerp(minG, maxG, nf * iceAmount * (1.0f - m));
            const bool edge = j == 0 || j == HIGH_COLUMNS - 1;
            const float g = edge ? minG : a;
            float alpha = 0.0f;
            // The first segment rises from alpha 0 and the last sinks to 0; between them only the
            // outer columns are forced to 0. A span that is both first and last takes the first
            // branch.
            if (first)
            {
                alpha = Mathf::Lerp(0.0f, g, row.t);
            }
            else if (last)
            {
                alpha = Mathf::Lerp(g, 0.0f, row.t);
            }
            else
            {
                alpha = edge ? 0.0f : a;
            }
            const float c = Mathf::Min(1.0f, g + 0.5f);
            float f = 1.0f;
            if (span.markSide != ESurfaceMarkSide::Full && !span.special)
            {
                // Half the width away from `side` leaves 1 - 0.6 = 0.4 of the mark, and beyond
                // about 0.83 nothing. Blue is not multiplied by f, so the checkpoint band does not
                // fade this way.
                f = 1.0f - Mathf::Clamp01(Mathf::Abs(side - u) * 1.2f);
            }

            streams.Set(index, hit, Vector2(u, row.v), Color(red * c * f, green * c * f, blue * c, alpha));
            streams.uv3[index] = Vector2(u - across, row.v);
        }
    }

    FillGridTriangles(triangles, n, HIGH_COLUMNS);
    WriteMesh(mesh, std::move(streams), std::move(triangles));
    return bounds;
}

// Takes every second sample but the same end rows as the detailed surface, so both cover the same
// stretch. The strip's centre follows the bend here; the race line enters only the third texture
// coordinate.
void RaceSurfaceBuilder::BuildLowMesh(const ISurfaceCourse& course, const SurfaceSpan& span, Mesh& mesh)
{
    const int n = Mathf::Max(0, span.s1 - span.s0);
    const int rows = (n + 1) / 2 + 1; // ceil(n / 2) + 1
    MeshStreams streams(static_cast<std::size_t>(LOW_COLUMNS * rows), true);
    std::vector<int> triangles(static_cast<std::size_t>(12 * (rows - 1)));

    const int repeats = Repeats(REPEATS_PER_METRE, span.length);
    int i = span.s0;
    for (int r = 0; r < rows; ++r)
    {
        const Row row = MakeRow(course, span, i, repeats);
        const float across = row.width > 0.0f ? row.raceLineDist / row.width : 0.0f;
        // A bend of 0.03 radians gives 0.3 and so a centre of 0.65, towards the inside. From 0.07
        // on the clamp holds it at 0.85, or at 0.15 in a left bend.
        const float centre = Mathf::Clamp(SignedCurveAngle(course, i) * 10.0f, -0.7f, 0.7f) * 0.5f + 0.5f;
        // The coarse rows span two samples each, so its checkpoint band of three rows covers about five samples.
        const bool checkpointBand = span.checkpointStart && r < 3;
        const float green = Straightness(course, i) < 0.98f && !checkpointBand ? 1.0f : 0.0f;
        const float blue = checkpointBand ? 1.0f : 0.0f;

        float iceAmount = row.ice;
        float bandSub = row.band;
        switch (span.weather)
        {
        case WeatherType::Ice:
            // Not clamped on the coarse surface: its strip can reach alpha 1.25.
            iceAmount = row.ice + 0.5f;
            bandSub = Mathf::Clamp01(row.band + 0.3f);
            break;
        case WeatherType::Snow:
            iceAmount = 0.0f;
            bandSub = 0.0f;
            break;
        case WeatherType::Sun:
            break;
        }

        for (int j = 0; j < LOW_COLUMNS; ++j)
        {
            const std::size_t index = static_cast<std::size_t>(LOW_COLUMNS * r + j);
            const float u = static_cast<float>(j) * 0.5f;
            const Vector3 p = AcrossPoint(row, u);
            const SurfaceGroundHit hit = Ground(course, p, SURFACE_RAY_LENGTH, span.trackElevation, span.warnLow);
            // Centre 0.85 and bandSub 0.3 give the middle column m = 0.7 - 0.3 = 0.4, so an ice
            // amount of 1 yields alpha 0.5 + 0.5 * 0.6 = 0.8.
            const float m = Mathf::Clamp01(Mathf::Abs(u - centre) * 2.0f - bandSub);
            const float alpha = j == 1 ? 0.5f + 0.5f * iceAmount * (1.0f - m) : 0.5f;

            streams.Set(index, hit, Vector2(u, row.v), Color(1.0f, green, blue, alpha));
            streams.uv3[index] = Vector2(u - across, row.v);
        }
        // Clamping lands the last row on s1 when n is odd: n = 5 gives rows at offsets 0, 2, 4 and
        // 5.
        i = Mathf::Min(i + 2, span.s1);
    }

    FillGridTriangles(triangles, rows - 1, LOW_COLUMNS);
    WriteMesh(mesh, std::move(streams), std::move(triangles));
}

// Both strips store the vertex further left first, so one index list serves both. Their inner
// vertices use the same sideways offset as the outer columns of the surfaces, so the edges line up
// seen from above.
void RaceSurfaceBuilder::BuildBorders(const ISurfaceCourse& course, const SurfaceSpan& span, Mesh& left, Mesh& right)
{
    const int n = Mathf::Max(0, span.s1 - span.s0);
    const int rows = n + 1;
    const std::size_t vertexCount = static_cast<std::size_t>(2 * rows);
    MeshStreams leftStreams(vertexCount, false);
    MeshStreams rightStreams(vertexCount, false);
    std::vector<int> triangles(static_cast<std::size_t>(6 * n));

    const int repeats = Repeats(REPEATS_PER_METRE, span.length);
    const bool first = IsFirstSegment(span);
    const bool last = IsLastSegment(course, span);
    for (int r = 0; r < rows; ++r)
    {
        const int i = span.s0 + r;
        const Row row = MakeRow(course, span, i, repeats);
        const float w = row.width;
        // Reaches the red of the inner vertices only: 0 to 1 along the first segment, 1 to 0 along
        // the last, constant 1 between.
        const float fade = first ? row.t : (last ? 1.0f - row.t : 1.0f);
        for (int j = 0; j < 2; ++j)
        {
            const std::size_t index = static_cast<std::size_t>(2 * r + j);
            const float jf = static_cast<float>(j);

            // Left strip: outer vertex first (on the ground), inner vertex at the surface's edge (raised).
            const Vector3 pl = row.pos + row.right * (j == 0 ? -w / 2.0f - BORDER_WIDTH : -w / 2.0f);
            const SurfaceGroundHit hl =
                Ground(course, pl, span.borderRayLength, span.trackElevation * jf, span.warnBorder);
            leftStreams.Set(index, hl, Vector2(0.3f * jf, row.v), Color(fade * jf, 1.0f, 1.0f, 0.0f));

            // Right strip: inner vertex first (raised), outer vertex on the ground.
            const Vector3 pr = row.pos + row.right * (j == 0 ? w / 2.0f : w / 2.0f + BORDER_WIDTH);
            const SurfaceGroundHit hr =
                Ground(course, pr, span.borderRayLength, span.trackElevation * (1.0f - jf), span.warnBorder);
            rightStreams.Set(index, hr, Vector2(0.3f * jf, row.v), Color(fade * (1.0f - jf), 1.0f, 1.0f, 0.0f));
        }
    }

    // A strip is a grid two vertices wide.
    FillGridTriangles(triangles, n, 2);
    WriteMesh(left, std::move(leftStreams), triangles);
    WriteMesh(right, std::move(rightStreams), std::move(triangles));
}

} // namespace korveld
