/*
 * Checks the meshes built for a stretch of race course: a detailed surface of seven columns, a
 * coarse one of three, and a border strip on each side. A synthetic course supplies sample
 * positions, race line offsets and ground hits, a span picks the sample range and its settings,
 * and the tests read the vertices, colours and texture coordinates back from the filled meshes. In
 * the surface colours, alpha carries the ground property, red the mark strength, green the bends
 * and blue the rows after a split. The race line offset and the miss distance of the synthetic
 * course have to be set before a build, because the builder reads them while it runs.
 */
#include "game/course/RaceSurfaceBuilder.h"

#include "engine/core/Log.h"
#include "engine/math/MathFormat.h"
#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

/// Samples 1 m apart along +z (x given by `bend`), on the plane y = -grade * z, which is also the ground.
class FakeSurface final : public ISurfaceCourse
{
public:
    FakeSurface(int count, float grade = 0.0f, std::function<float(int)> bend = nullptr)
        : mGrade(grade), mRaceLine(static_cast<std::size_t>(count), 0.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            // The z step is shortened so that neighbours lie 1 m apart along the slope: with grade
            // 0.75 the step is 0.8 in z and the drop 0.6. A bend adds x on top without correction,
            // so samples on a bent course lie further apart.
            const float z = static_cast<float>(i) * std::sqrt(1.0f / (1.0f + grade * grade));
            const float x = bend ? bend(i) : 0.0f;
            // Subtracting from 0.0f gives plain zero on level ground, where negating the grade
            // would give -0, which compares equal but can print differently in the logged
            // positions.
            mPositions.emplace_back(x, 0.0f - grade * z, z);
        }
    }

    int SurfaceSampleCount() const override { return static_cast<int>(mPositions.size()); }
    Vector3 SurfaceSamplePosition(int i) const override { return mPositions[static_cast<std::size_t>(i)]; }
    float SurfaceRaceLineDist(int i) const override { return mRaceLine[static_cast<std::size_t>(i)]; }
    SurfaceGroundHit SurfaceProjectToGround(const Vector3& p, float rayLength) const override
    {
        SurfaceGroundHit hit;
        const float ground = 0.0f - mGrade * p.z;
        // A miss hands back the point that was asked for and leaves the other fields at their
        // defaults, so a caller that ignores the hit flag still gets a usable position.
        if (MissBeyondX > 0.0f && std::fabs(p.x) > MissBeyondX)
        {
            hit.point = p;
            return hit;
        }
        // The ray is centred on the point and reaches half its length up and down: a length of 10
        // finds ground at most 5 m above or below.
        if (std::fabs(p.y - ground) > rayLength / 2.0f)
        {
            hit.point = p;
            return hit;
        }
        hit.point = Vector3(p.x, ground, p.z);
        // The plane falls along (0, -grade, 1); its dot product with (0, 1, grade) is zero, so
        // this is the upward normal of the slope.
        hit.normal = Vector3(0.0f, 1.0f, mGrade).Normalized();
        // Any value that differs from zero on a hit would do; it lets a test tell a projected
        // vertex from a missed one.
        hit.lightmapCoord = Vector2(p.x * 0.001f, p.z * 0.001f);
        hit.hit = true;
        return hit;
    }

    // Gives every sample the same offset, which keeps the race line parallel to the centre line.
    void SetRaceLine(float d) { std::fill(mRaceLine.begin(), mRaceLine.end(), d); }
    /// Rays at |x| beyond this miss (0: never).
    float MissBeyondX = 0.0f;

private:
    float mGrade;
    std::vector<Vector3> mPositions;
    std::vector<float> mRaceLine;
};

/// Width of the test surface: 12 m control points widened by 1.05, as the speed renderers pass it.
constexpr float W = 12.0f * 1.05f;

/// A middle segment (neither first nor last) of 10 samples in a course of 30, 12 m wide.
SurfaceSpan MiddleSpan(WeatherType weather = WeatherType::Sun, float ice = 0.0f)
{
    SurfaceSpan span;
    span.s0 = 10;
    span.s1 = 20;
    span.boundsSample = 10;
    // Matches ten steps of 1 m. A test that moves s1 leaves this as it is, which does not matter
    // for vertex and index counts but would for the along coordinate.
    span.length = 10.0f;
    span.widthStart = W;
    span.widthEnd = W;
    span.iceStart = ice;
    span.iceEnd = ice;
    span.weather = weather;
    // Snow uses the lower half of the ground property range and the other weathers the upper half,
    // so the two meet at 0.5.
    span.minGroundProperty = weather == WeatherType::Snow ? 0.0f : 0.5f;
    span.maxGroundProperty = weather == WeatherType::Snow ? 0.5f : 1.0f;
    return span;
}

/// Independent form of the detailed surface's ground property for a straight course on level ground with the race
/// line on the centre line, middle segment.
float ExpectedMiddleAlpha(const SurfaceSpan& span, const Vector3& unprojected, int column)
{
    // The outermost columns are 0 whatever the weather, below even the minimum of the span.
    if (column == 0 || column == 6)
    {
        return 0.0f;
    }
    const float u = static_cast<float>(column) / 6.0f;
    float ice = span.iceStart;
    // The band is measured in columns from the centre. Inside it the ice is full, and it fades out
    // over one further column. With ice 0.6 the band is 0.6: column 4, one column out, has m =
    // 0.4, and column 5 has m = 1 and so no ice.
    float band = 0.3f + 0.5f * ice;
    float amount = ice;
    if (span.weather == WeatherType::Ice)
    {
        // Icy weather adds to both the amount and the band and caps them at 1: ice 0.2 gives an
        // amount of 0.7 and a band of 0.4 + 0.3 = 0.7.
        amount = std::min(1.0f, ice + 0.5f);
        band = std::min(1.0f, band + 0.3f);
    }
    else if (span.weather == WeatherType::Snow)
    {
        // Snow ignores the ice value for the amount, yet the band above still widens with it.
        amount = 1.0f;
    }
    const float bandSub = span.special ? 1.0f : band;
    const float m = std::clamp(std::fabs(u - 0.5f) * 6.0f - bandSub, 0.0f, 1.0f);
    // Noise from -1 to 1 becomes a factor from 0.75 to 1, so it can weaken the ice by a quarter at
    // most. It is sampled at the position before projection. With noise 0 and sun, ice 0.6 gives
    // column 4 a k of 0.875 × 0.6 × 0.6 = 0.315 and an alpha of 0.6575.
    const float nf = (engine::PerlinNoise::Noise(unprojected.x, unprojected.z) + 1.0f) * 0.125f + 0.75f;
    const float k = std::clamp(nf * amount * (1.0f - m), 0.0f, 1.0f);
    return span.minGroundProperty + (span.maxGroundProperty - span.minGroundProperty) * k;
}

TEST(RaceSurfaceBuilder, RepeatsRoundHalvesToEvenWithAMinimumOfOne)
{
    struct Case
    {
        float perMetre, length;
        int repeats;
    };
    // The exact halves are the telling cases: 0.1 × 25 = 2.5 goes down to 2 while 0.1 × 35 = 3.5
    // goes up to 4. Products that round to 0, such as 0.1 × 4, are raised to 1 so that the texture
    // still spans the segment.
    const Case cases[] = {{0.1f, 4.0f, 1}, {0.1f, 20.0f, 2}, {0.1f, 25.0f, 2}, {0.1f, 35.0f, 4},
                          {0.1f, 0.0f, 1}, {0.2f, 12.5f, 2}, {0.2f, 17.5f, 4}, {0.2f, 23.0f, 5}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(RaceSurfaceBuilder::Repeats(c.perMetre, c.length), c.repeats) << c.perMetre << " x " << c.length;
    }
}

TEST(RaceSurfaceBuilder, VertexAndIndexCountsAndCoarseRows)
{
    const FakeSurface course(30);
    struct Case
    {
        int n;
        std::vector<int> coarseRows; // sample offsets of the coarse rows
    };
    // Coarse rows take every second sample and then the last one. An odd step count therefore ends
    // in a short row gap, as with 4 to 5 for n = 5, so that the coarse mesh ends where the
    // detailed one does.
    const Case cases[] = {{5, {0, 2, 4, 5}}, {4, {0, 2, 4}}, {1, {0, 1}}, {2, {0, 2}}};
    for (const Case& c : cases)
    {
        SurfaceSpan span = MiddleSpan();
        span.s1 = span.s0 + c.n;
        Mesh high;
        Mesh low;
        Mesh left;
        Mesh right;
        RaceSurfaceBuilder::BuildHighMesh(course, span, high);
        RaceSurfaceBuilder::BuildLowMesh(course, span, low);
        RaceSurfaceBuilder::BuildBorders(course, span, left, right);

        // Seven columns make six quads per step, and two triangles of three indices each give 36.
        // For n = 5 that is 42 vertices and 180 indices; the coarse mesh with two quads per row
        // gap has 12 vertices and 36 indices.
        EXPECT_EQ(high.GetVertexCount(), 7 * (c.n + 1)) << "n " << c.n;
        EXPECT_EQ(high.GetTriangles().size(), static_cast<std::size_t>(36 * c.n));
        const int rows = static_cast<int>(c.coarseRows.size());
        EXPECT_EQ(low.GetVertexCount(), 3 * rows) << "n " << c.n;
        EXPECT_EQ(low.GetTriangles().size(), static_cast<std::size_t>(12 * (rows - 1)));
        for (int r = 0; r < rows; ++r)
        {
            // Vertex 3r + 1 is the middle of its row and lies on the centre line, so its z can be
            // compared with the sample directly.
            EXPECT_FLOAT_EQ(low.GetVertices()[static_cast<std::size_t>(3 * r + 1)].z,
                            course.SurfaceSamplePosition(span.s0 + c.coarseRows[static_cast<std::size_t>(r)]).z)
                << "n " << c.n << " coarse row " << r;
        }
        for (const Mesh* strip : {&left, &right})
        {
            EXPECT_EQ(strip->GetVertexCount(), 2 * (c.n + 1));
            EXPECT_EQ(strip->GetTriangles().size(), static_cast<std::size_t>(6 * c.n));
            // The third texture coordinate set holds the position across the course relative to
            // the race line, which the border strips do not carry.
            EXPECT_TRUE(strip->GetUVs(2).empty());
        }
        EXPECT_EQ(high.GetUVs(2).size(), high.GetVertices().size());
    }
}

TEST(RaceSurfaceBuilder, LayoutRunsLeftToRightRaisedAboveTheGroundAndFacesUp)
{
    const FakeSurface course(30);
    const SurfaceSpan span = MiddleSpan();
    Mesh high;
    const engine::Bounds bounds = RaceSurfaceBuilder::BuildHighMesh(course, span, high);
    const auto& v = high.GetVertices();
    for (int j = 0; j < 7; ++j)
    {
        // Row 0: x from -6.3 to +6.3 (12 m widened by 1.05), 0.2 m above the ground.
        EXPECT_NEAR(v[static_cast<std::size_t>(j)].x, -6.3f + 2.1f * static_cast<float>(j), 1e-5f);
        EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(j)].y, 0.2f);
    }
    // Triangles wind clockwise seen from above, so rays from above hit their front faces.
    const std::vector<int> tris = high.GetTriangles();
    for (std::size_t t = 0; t < tris.size(); t += 3)
    {
        const Vector3 a = v[static_cast<std::size_t>(tris[t])];
        const Vector3 n =
            Vector3::Cross(v[static_cast<std::size_t>(tris[t + 1])] - a, v[static_cast<std::size_t>(tris[t + 2])] - a);
        // The strict comparison also rejects triangles without area, whose cross product is zero.
        ASSERT_GT(n.y, 0.0f) << "triangle " << t / 3;
    }
    // Bounds hold only the centre-line samples.
    EXPECT_FLOAT_EQ(bounds.Min().z, course.SurfaceSamplePosition(10).z);
    EXPECT_FLOAT_EQ(bounds.Max().z, course.SurfaceSamplePosition(20).z);
    // The 12.6 m of surface width is not in these bounds, so whoever needs the full extent has to
    // add it.
    EXPECT_FLOAT_EQ(bounds.Size().x, 0.0f);
}

TEST(RaceSurfaceBuilder, GroundPropertyPerWeatherOnAMiddleSegment)
{
    const FakeSurface course(30);
    struct Case
    {
        WeatherType weather;
        float ice;
        bool special;
    };
    const Case cases[] = {{WeatherType::Sun, 0.0f, false},  {WeatherType::Sun, 0.6f, false},
                          {WeatherType::Sun, 0.6f, true},   {WeatherType::Snow, 0.0f, false},
                          {WeatherType::Snow, 1.0f, false}, {WeatherType::Ice, 0.2f, false},
                          {WeatherType::Ice, 1.0f, false}};
    for (const Case& c : cases)
    {
        SurfaceSpan span = MiddleSpan(c.weather, c.ice);
        span.special = c.special;
        Mesh high;
        RaceSurfaceBuilder::BuildHighMesh(course, span, high);
        const auto& colors = high.GetColors();
        for (int r = 0; r <= 10; ++r)
        {
            const Vector3 pos = course.SurfaceSamplePosition(10 + r);
            for (int j = 0; j < 7; ++j)
            {
                const float u = static_cast<float>(j) / 6.0f;
                // Rebuilds the vertex position as it was before projection, because that is what
                // the noise is sampled at. The course runs along +z, so the way to the right is
                // simply +x.
                const Vector3 p = pos + Vector3(1, 0, 0) * (W * u - W / 2.0f);
                const float alpha = colors[static_cast<std::size_t>(7 * r + j)].a;
                EXPECT_NEAR(alpha, ExpectedMiddleAlpha(span, p, j), 1e-6f)
                    << "weather " << static_cast<int>(c.weather) << " ice " << c.ice << " row " << r << " col " << j;
                if (c.weather == WeatherType::Snow)
                {
                    EXPECT_GE(alpha, 0.0f);
                    EXPECT_LE(alpha, 0.5f);
                }
            }
        }
        if (c.weather == WeatherType::Sun && c.ice == 0.0f)
        {
            // No ice: every interior vertex 0.5, edges 0, and the mark strength c = min(1, g + 0.5) is 1.
            for (std::size_t k = 0; k < colors.size(); ++k)
            {
                // With no ice the noise is multiplied by zero, which allows fixed expected values
                // here.
                EXPECT_FLOAT_EQ(colors[k].a, k % 7 == 0 || k % 7 == 6 ? 0.0f : 0.5f);
            }
        }
    }
}

TEST(RaceSurfaceBuilder, CoarseSurfaceGroundPropertyPerWeather)
{
    const FakeSurface course(30);
    struct Case
    {
        WeatherType weather;
        float ice;
        float middle; // alpha of the middle vertex on a straight course (strip in the centre)
    };
    // Straight course: centre = 0.5, so m = 0 at the middle vertex and the alpha is 0.5 + 0.5 × iceAmount.
    const Case cases[] = {{WeatherType::Sun, 0.0f, 0.5f},
                          {WeatherType::Sun, 0.4f, 0.7f},
                          {WeatherType::Snow, 1.0f, 0.5f},
                          {WeatherType::Ice, 1.0f, 1.25f}};
    // The coarse surface uses no noise, so the results are plain numbers: sun with ice 0.4 gives
    // 0.5 + 0.5 × 0.4 = 0.7. In icy weather the amount is 1 + 0.5 = 1.5 and is not capped as on
    // the detailed surface, which gives 1.25. Snow stays at 0.5 even with full ice.
    for (const Case& c : cases)
    {
        Mesh low;
        RaceSurfaceBuilder::BuildLowMesh(course, MiddleSpan(c.weather, c.ice), low);
        const auto& colors = low.GetColors();
        for (std::size_t k = 0; k < colors.size(); ++k)
        {
            // The side vertices keep 0.5, unlike the edges of the detailed surface, which drop to
            // 0.
            EXPECT_FLOAT_EQ(colors[k].a, k % 3 == 1 ? c.middle : 0.5f) << "weather " << static_cast<int>(c.weather);
            EXPECT_FLOAT_EQ(colors[k].r, 1.0f);
        }
    }
}

TEST(RaceSurfaceBuilder, FirstAndLastSegmentsFadeTheGroundPropertyAndRed)
{
    struct Case
    {
        int s0, s1, count;
        bool rising;
    };
    // First segment, last segment, and a one-segment course (which uses the rising form).
    const Case cases[] = {{0, 10, 30, true}, {19, 29, 30, false}, {0, 10, 11, true}};
    for (const Case& c : cases)
    {
        const FakeSurface course(c.count);
        // Sun without ice makes the unfaded interior alpha exactly 0.5, so what remains to be seen
        // is the fade: row 5 of 10 has 0.25.
        SurfaceSpan span = MiddleSpan(WeatherType::Sun, 0.0f);
        span.s0 = c.s0;
        span.s1 = c.s1;
        span.boundsSample = c.s0;
        Mesh high;
        Mesh left;
        Mesh right;
        RaceSurfaceBuilder::BuildHighMesh(course, span, high);
        RaceSurfaceBuilder::BuildBorders(course, span, left, right);
        const auto& colors = high.GetColors();
        // Such a segment is first and last at once. The alpha follows the rising form, but red is
        // then off in its final row as well.
        const bool oneSegment = c.s0 == 0 && c.s1 == c.count - 1;
        for (int r = 0; r <= 10; ++r)
        {
            const float t = static_cast<float>(r) / 10.0f;
            const Color& interior = colors[static_cast<std::size_t>(7 * r + 3)];
            const Color& edge = colors[static_cast<std::size_t>(7 * r)];
            EXPECT_FLOAT_EQ(interior.a, c.rising ? 0.5f * t : 0.5f * (1.0f - t)) << "row " << r;
            // Edges follow the same fade as the interior here, whereas on a middle segment they
            // are 0.
            EXPECT_FLOAT_EQ(edge.a, c.rising ? 0.5f * t : 0.5f * (1.0f - t)) << "row " << r;
            // Red stays on in the one row that touches the neighbouring segment, row 10 of the
            // first and row 0 of the last.
            const bool redOff = oneSegment || (c.rising ? r < 10 : r > 0);
            EXPECT_EQ(interior.r == 0.0f, redOff) << "row " << r;
            // Border fade at the inner edge: t on the first segment, 1 - t on the last.
            const float fade = c.rising ? t : 1.0f - t;
            // Both strips run left to right, so the inner vertex comes second in a row on the left
            // side and first on the right side.
            EXPECT_FLOAT_EQ(left.GetColors()[static_cast<std::size_t>(2 * r + 1)].r, fade);
            EXPECT_FLOAT_EQ(right.GetColors()[static_cast<std::size_t>(2 * r)].r, fade);
            EXPECT_FLOAT_EQ(left.GetColors()[static_cast<std::size_t>(2 * r)].r, 0.0f);
            EXPECT_FLOAT_EQ(left.GetColors()[static_cast<std::size_t>(2 * r)].a, 0.0f);
        }
    }
}

TEST(RaceSurfaceBuilder, FallingCourseShortensLateralOffsetsByTheCosine)
{
    // 30° fall: grade tan 30°.
    const float grade = std::tan(30.0f * Mathf::Deg2Rad);
    // At this grade one sample advances 0.866 m in z and drops 0.5 m, which is still 1 m along the
    // slope.
    const FakeSurface course(30, grade);
    const SurfaceSpan span = MiddleSpan();
    Mesh high;
    Mesh left;
    Mesh right;
    RaceSurfaceBuilder::BuildHighMesh(course, span, high);
    RaceSurfaceBuilder::BuildBorders(course, span, left, right);
    const float cos30 = std::cos(30.0f * Mathf::Deg2Rad);
    EXPECT_NEAR(high.GetVertices()[6].x - high.GetVertices()[0].x, 12.0f * 1.05f * cos30, 1e-4f); // about 10.91 m
    EXPECT_NEAR(left.GetVertices()[1].x - left.GetVertices()[0].x, 3.0f * cos30, 1e-4f);          // about 2.60 m
    EXPECT_NEAR(right.GetVertices()[1].x - right.GetVertices()[0].x, 3.0f * cos30, 1e-4f);
    // The outer border vertex lies on the ground, the inner one at the surface's height.
    EXPECT_NEAR(left.GetVertices()[0].y, -grade * left.GetVertices()[0].z, 1e-4f);
    // The inner vertex takes the 0.2 m lift of the surface edge it adjoins; without it a step
    // would show between surface and border.
    EXPECT_NEAR(left.GetVertices()[1].y, -grade * left.GetVertices()[1].z + 0.2f, 1e-4f);
    EXPECT_NEAR(right.GetVertices()[0].y, -grade * right.GetVertices()[0].z + 0.2f, 1e-4f);
}

TEST(RaceSurfaceBuilder, AcrossCoordinateIsCentredOnTheRaceLine)
{
    FakeSurface course(30);
    for (float d : {0.0f, 2.4f, -3.0f})
    {
        course.SetRaceLine(d);
        Mesh high;
        RaceSurfaceBuilder::BuildHighMesh(course, MiddleSpan(), high);
        const auto& uv = high.GetUV();
        const auto& uv3 = high.GetUVs(2);
        for (std::size_t k = 0; k < uv.size(); ++k)
        {
            // Subtracting d / W moves the value 0.5 from the centre line onto the race line. With
            // d = 2.4 the shift is about 0.19, so a vertex at 0.69 across the course would read
            // 0.5.
            EXPECT_FLOAT_EQ(uv3[k].x, uv[k].x - d / W) << "d " << d;
            EXPECT_FLOAT_EQ(uv3[k].y, uv[k].y);
        }
        // The along coordinate runs 0 .. repeats over the segment (10 m: one repeat).
        EXPECT_FLOAT_EQ(uv.front().y, 0.0f);
        EXPECT_FLOAT_EQ(uv.back().y, 1.0f);
    }
}

TEST(RaceSurfaceBuilder, MarkSideRules)
{
    // Race line 2 m right of the centre on a straight course: side = 1.
    FakeSurface course(30);
    // The offset is the same at all samples and positive to the right, which makes the right edge
    // the side the marks gather on.
    course.SetRaceLine(2.0f);
    struct Case
    {
        ESurfaceMarkSide side;
        bool special;
    };
    const Case cases[] = {
        {ESurfaceMarkSide::RaceLine, false}, {ESurfaceMarkSide::RaceLine, true}, {ESurfaceMarkSide::Full, false}};
    for (const Case& c : cases)
    {
        SurfaceSpan span = MiddleSpan(WeatherType::Sun, 0.0f);
        span.markSide = c.side;
        span.special = c.special;
        Mesh high;
        RaceSurfaceBuilder::BuildHighMesh(course, span, high);
        for (int j = 0; j < 7; ++j)
        {
            const float u = static_cast<float>(j) / 6.0f;
            // The stored alpha of an edge column is 0, but the mark strength there is worked out
            // from 0.5, before the edge is cleared. With no ice the strength is therefore 1 in
            // every column.
            const float g = j == 0 || j == 6 ? 0.5f : high.GetColors()[static_cast<std::size_t>(7 * 5 + j)].a;
            const float strength = std::min(1.0f, g + 0.5f);
            const bool fades = c.side == ESurfaceMarkSide::RaceLine && !c.special;
            // The fade starts at the right edge and loses 0.2 per column: 1, 0.8, 0.6, 0.4 and
            // 0.2, then 0 for the two leftmost columns. A special span or full marks skip it.
            const float f = fades ? 1.0f - std::clamp(std::fabs(1.0f - u) * 1.2f, 0.0f, 1.0f) : 1.0f;
            EXPECT_FLOAT_EQ(high.GetColors()[static_cast<std::size_t>(7 * 5 + j)].r, strength * f)
                << "side " << static_cast<int>(c.side) << " special " << c.special << " col " << j;
        }
    }
}

TEST(RaceSurfaceBuilder, GreenMarksBendsAndBlueTheRowsAfterASplit)
{
    // A straight course has no green; a bend sharper than about 11.5° over four samples turns it on.
    const FakeSurface straight(30);
    // The course is straight up to sample 15 and then curves away quadratically, reaching x = 2.5
    // at sample 20, so a single span holds rows on both sides of the threshold.
    const FakeSurface bent(30, 0.0f,
                           [](int i) { return i > 15 ? 0.1f * static_cast<float>((i - 15) * (i - 15)) : 0.0f; });
    for (const FakeSurface* course : {&straight, &bent})
    {
        SurfaceSpan span = MiddleSpan();
        Mesh high;
        Mesh low;
        RaceSurfaceBuilder::BuildHighMesh(*course, span, high);
        RaceSurfaceBuilder::BuildLowMesh(*course, span, low);
        for (int r = 0; r <= 10; ++r)
        {
            const int i = 10 + r;
            const float straightness = RaceSurfaceBuilder::Straightness(*course, i);
            const float green = high.GetColors()[static_cast<std::size_t>(7 * r + 3)].g;
            // The limit 0.98 is about the cosine of 11.5°. Comparing both conditions row by row
            // catches green that is missing as well as green that is too early.
            EXPECT_EQ(green > 0.0f, straightness < 0.98f) << "row " << r;
        }
        if (course == &straight)
        {
            for (const Color& c : high.GetColors())
            {
                EXPECT_EQ(c.g, 0.0f);
            }
        }
    }
    // Guards the loop above, which would also pass if the bent course never crossed the limit.
    EXPECT_LT(RaceSurfaceBuilder::Straightness(bent, 20), 0.98f);

    SurfaceSpan split = MiddleSpan();
    split.checkpointStart = true;
    Mesh high;
    Mesh low;
    RaceSurfaceBuilder::BuildHighMesh(bent, split, high);
    RaceSurfaceBuilder::BuildLowMesh(bent, split, low);
    for (int r = 0; r <= 10; ++r)
    {
        const Color& c = high.GetColors()[static_cast<std::size_t>(7 * r + 3)];
        // Three detailed rows cover the first 2 m after the split.
        EXPECT_EQ(c.b > 0.0f, r < 3) << "detailed row " << r;
        if (r < 3)
        {
            EXPECT_EQ(c.g, 0.0f);
        }
    }
    // Ten steps give six coarse rows, at offsets 0, 2, 4, 6, 8 and 10. The rule counts rows and
    // not metres, so blue reaches 4 m into the coarse mesh.
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ(low.GetColors()[static_cast<std::size_t>(3 * r + 1)].b, r < 3 ? 1.0f : 0.0f) << "coarse row " << r;
    }
}

TEST(RaceSurfaceBuilder, SignedCurveAngleIsPositiveInARightHandBend)
{
    // Heading +z and turning towards +x is a right-hand bend (left-handed, y up).
    const FakeSurface right(30, 0.0f, [](int i) { return 0.05f * static_cast<float>(i * i); });
    const FakeSurface left(30, 0.0f, [](int i) { return -0.05f * static_cast<float>(i * i); });
    // The first two samples answer exactly 0 although this course curves from its start, so the
    // sign says nothing about the bend there.
    EXPECT_EQ(RaceSurfaceBuilder::SignedCurveAngle(right, 0), 0.0f);
    EXPECT_EQ(RaceSurfaceBuilder::SignedCurveAngle(right, 1), 0.0f);
    EXPECT_GT(RaceSurfaceBuilder::SignedCurveAngle(right, 10), 0.0f);
    EXPECT_LT(RaceSurfaceBuilder::SignedCurveAngle(left, 10), 0.0f);
    // The two courses are mirror images, so the angles must differ in sign alone.
    EXPECT_FLOAT_EQ(RaceSurfaceBuilder::SignedCurveAngle(right, 10), -RaceSurfaceBuilder::SignedCurveAngle(left, 10));
}

TEST(RaceSurfaceBuilder, MissedGroundRaysAreLoggedAndKeepTheUnprojectedPoint)
{
    FakeSurface course(30);
    // Columns 0 and 6 lie at 6.3 m from the centre and miss, while columns 1 and 5 at 4.2 m still
    // hit. The border strips begin at 6.3 m, so their inner vertices miss too.
    course.MissBeyondX = 5.0f; // the outer columns of the surface and the border strips miss
    SurfaceSpan span = MiddleSpan();
    // The warning texts travel in the span, and their different wording lets the test tell the
    // surface from the borders.
    span.warnHigh = "no ground hit for supergtrackrenderer at: ";
    span.warnBorder = "no ground hit for superg trackrenderer at: ";
    // The capture has to exist before the builds, since it counts the warnings they log.
    engine::LogCapture log;
    Mesh high;
    Mesh left;
    Mesh right;
    RaceSurfaceBuilder::BuildHighMesh(course, span, high);
    RaceSurfaceBuilder::BuildBorders(course, span, left, right);
    // Columns 0 and 6 of 11 rows miss; both border vertices of every row miss on each side.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 22u + 44u);
    std::ostringstream first;
    // The first warning belongs to row 0, column 0, and names the point before projection: x =
    // -6.3 at the height and z of sample 10.
    first << "no ground hit for supergtrackrenderer at: "
          << course.SurfaceSamplePosition(10) + Vector3(-W / 2.0f, 0.0f, 0.0f);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front().text, first.str());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no ground hit for superg trackrenderer at: "));
    // A missed vertex is still lifted by 0.2 m from its unprojected height, and it gets an upright
    // normal and a zero lightmap coordinate.
    EXPECT_FLOAT_EQ(high.GetVertices()[0].y, 0.2f);
    EXPECT_EQ(high.GetNormals()[0], Vector3::Up());
    EXPECT_EQ(high.GetLightmapUV()[0], Vector2::Zero());
    // Column 3 is on the centre line and hits at z = 10, which gives the lightmap coordinate (0,
    // 0.01).
    EXPECT_NE(high.GetLightmapUV()[3], Vector2::Zero());
}

TEST(RaceSurfaceBuilder, ZeroWidthStaysFinite)
{
    const FakeSurface course(30);
    SurfaceSpan span = MiddleSpan(WeatherType::Ice, 0.5f);
    // The across coordinate divides the race line offset by the width, which would be 0 / 0 here.
    // One NaN would spread through later blending, so both meshes have to stay finite.
    span.widthStart = 0.0f;
    span.widthEnd = 0.0f;
    Mesh high;
    Mesh low;
    RaceSurfaceBuilder::BuildHighMesh(course, span, high);
    RaceSurfaceBuilder::BuildLowMesh(course, span, low);
    for (const Mesh* mesh : {&high, &low})
    {
        for (std::size_t k = 0; k < mesh->GetColors().size(); ++k)
        {
            EXPECT_TRUE(std::isfinite(mesh->GetColors()[k].a));
            EXPECT_TRUE(std::isfinite(mesh->GetUVs(2)[k].x));
        }
    }
}

} // namespace
} // namespace korveld
