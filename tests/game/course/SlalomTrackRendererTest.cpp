/*
 * Builds slalom courses from a handful of control points on synthetic ground and checks what the
 * renderer derives from them: support points, centre-line samples, surface meshes, poles, level of
 * detail and closest-pole lookups. The usual path is to fill a TrackDefinition, adjust gate types,
 * then call Build, which initializes a renderer and returns it ready for inspection. Gate types
 * are set before Build because the support points and poles are worked out there. Surface colours
 * are compared with a second, separately written formula, and a time-sliced build is compared with
 * one that ran under the default clock.
 */
#include "game/course/SlalomTrackRenderer.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/course/RaceCourseFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using EGateType = TrackDefinition::EGateType;
using Visibility = SlalomTrackRenderer::Segment::EVisibility;

class SlalomTrackRendererTest : public test_support::RaceCourseFixture
{
protected:
    // The same material serves sun, snow and ice, so the weather argument changes the computed
    // surface values and not which material is found. Weather is stored before Initialize, which
    // receives the weather object.
    SlalomTrackRenderer* Build(TrackDefinition& course, WeatherType type = WeatherType::Sun)
    {
        weather.Weather = type;
        SlalomTrackRenderer* r = MakeRenderer<SlalomTrackRenderer>();
        r->FlagPrefabRed = RedPole;
        r->FlagPrefabBlue = BluePole;
        r->CenterMatSun = std::make_shared<engine::Material>("Korveld/CourseSurface");
        r->CenterMatSnow = r->CenterMatSun;
        r->CenterMatIce = r->CenterMatSun;
        r->BorderMatSun = std::make_shared<engine::Material>("Korveld/CourseBorder");
        r->BorderMatSnow = r->BorderMatSun;
        r->BorderMatIce = r->BorderMatSun;
        r->SetViewSettings(&view);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function
        // returning void and this one returns the renderer. A failed build is therefore reported
        // while the test carries on.
        EXPECT_TRUE(Run(r->Initialize(&course, &weather, &terrain, &segments)));
        return r;
    }

    /// Start, `gates` gates 10 m apart alternating 3 m left and right, finish (no finish area).
    static void Slalom(TrackDefinition& course, int gates, EGateType type = EGateType::Both, float ice = 0.0f)
    {
        AddCp(course, 0.0f, 0.0f, EGateType::Both, 4.0f, ice);
        for (int g = 1; g <= gates; ++g)
        {
            // Odd gates stand at x = 3 and even ones at x = -3. With 6 gates the course has 8
            // control points: the start at z = 0, gates at z = 10 to 60 and the finish at z = 70.
            AddCp(course, g % 2 == 0 ? -3.0f : 3.0f, 10.0f * static_cast<float>(g), type, 4.0f, ice);
        }
        AddCp(course, 0.0f, 10.0f * static_cast<float>(gates + 1), EGateType::Both, 4.0f, ice);
    }

    /// Independent form of the detailed surface's alpha at vertex k of a middle segment (no fades).
    static float ExpectedAlpha(const SlalomTrackRenderer& r, const SlalomTrackRenderer::Segment& segment, int k,
                               bool special)
    {
        // Vertices lie in rows of seven, one row per centre-line sample. Vertex 23, for example,
        // is row 3, column 2, a third of the way across.
        const int row = k / 7;
        const int column = k % 7;
        if (column == 0 || column == 6)
        {
            // The two outermost columns are zero in any weather and at any ice strength, so the
            // surface value falls off towards both edges.
            return 0.0f;
        }
        const int i = segment.SpStart()->SampleIndex + row;
        const float u = static_cast<float>(column) / 6.0f;
        const auto& sample = r.SamplePoints()[static_cast<std::size_t>(i)];
        const Vector3 tangent = r.GetSamplePointTangent(i);
        // The detailed surface is 3 m wide here, so u from 0 to 1 runs from -1.5 m to +1.5 m. For
        // a tangent along +z the sideways vector is +x, which puts column 0 on the negative x
        // side.
        const Vector3 p = sample.Position + Vector3(tangent.z, 0.0f, -tangent.x) * (3.0f * u - 1.5f);
        const float ice = segment.PointStart()->IceStrength; // equal at both ends here
        const float band = 0.3f + 0.5f * ice;
        // The race line's sideways distance is brought to the same 0 to 1 scale as u: a distance
        // of 0 gives 0.5, and anything beyond 1.5 m is held at the edge.
        const float uR = std::clamp((sample.RaceLineDist + 1.5f) / 3.0f, 0.0f, 1.0f);
        // The distance from the race line is counted in columns. It costs nothing inside the band
        // and removes everything one column further out. With ice 0.8 the band is 0.7, so a vertex
        // one column from the line gets m = 0.3.
        const float m = std::clamp(std::fabs(u - uR) * 6.0f - (special ? 1.0f : band), 0.0f, 1.0f);
        // Noise between -1 and 1 becomes a factor between 0.75 and 1, sampled at the vertex's
        // world x and z, so p must match the renderer's vertex position closely.
        const float nf = (engine::PerlinNoise::Noise(p.x, p.z) + 1.0f) * 0.125f + 0.75f;
        // The result lies between 0.5 and 1. With nf = 0.875, ice 0.8 and m = 0.3 the product is
        // 0.49, which gives an alpha of 0.745. Without ice every inner vertex is exactly 0.5.
        return 0.5f + 0.5f * std::clamp(nf * ice * (1.0f - m), 0.0f, 1.0f);
    }

    // High detail reaches to 300 m and low detail to 500 m; the level-of-detail test places its
    // cameras around these two numbers. Build passes the renderer a pointer to this member, not a
    // copy.
    FixedTrackViewSettings view{300.0f, 500.0f};
    test_support::FakeSegmentManager segments;
};

TEST_F(SlalomTrackRendererTest, SegmentsSpanSupportPointsAndControlPointsTakeTheirLastSample)
{
    MakeGround(0.3f, 300.0f);
    TrackDefinition course;
    Slalom(course, 6);
    // A vertical gate contributes two support points instead of one. Control point 3 therefore
    // owns support points 3 and 4, and every later control point is shifted by one in that list.
    course.GetCp(3)->GateType = EGateType::Vertical;
    SlalomTrackRenderer* r = Build(course);
    const auto& points = r->SupportPoints();
    ASSERT_EQ(points.size(), 9u); // 8 control points, one of them vertical
    EXPECT_EQ(r->TrackSegments().size(), points.size() - 1);
    for (std::size_t k = 1; k < points.size(); ++k)
    {
        // Strictly increasing indices matter even inside the vertical gate: its two support points
        // share a control point but must not share a sample.
        EXPECT_GT(points[k].SampleIndex, points[k - 1].SampleIndex) << "support point " << k;
    }
    EXPECT_EQ(course.GetCp(3)->SampleIndex, points[4].SampleIndex) << "the second support point's sample";
    for (const auto& sample : r->SamplePoints())
    {
        // The control points were created with a width of 4, yet slalom samples carry 0. The width
        // of this surface does not come from the course data.
        EXPECT_EQ(sample.Width, 0.0f);
    }
    // Inside the vertical gate both ends belong to one control point: no length, one texture repeat.
    SlalomTrackRenderer::Segment* inside = r->GetSegment(3);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->PointStart(), inside->PointEnd());
    EXPECT_EQ(inside->GetLength(), 0.0f);
    EXPECT_FLOAT_EQ(inside->TrackMeshHigh()->GetUV().back().y, 1.0f);
    // Samples about 1 m apart: the detailed surface has 7 vertices per sample row.
    const auto* seg = r->GetSegment(5);
    // Both end samples belong to the segment, hence the + 1: a segment from sample 40 to sample 51
    // has 12 rows and 84 vertices.
    EXPECT_EQ(seg->TrackMeshHigh()->GetVertexCount(),
              7 * (seg->SpEnd()->SampleIndex - seg->SpStart()->SampleIndex + 1));
    // The texture repeats about once per 5 m on the detailed surface.
    EXPECT_FLOAT_EQ(seg->TrackMeshHigh()->GetUV().back().y,
                    static_cast<float>(RaceSurfaceBuilder::Repeats(0.2f, seg->GetLength())));
}

TEST_F(SlalomTrackRendererTest, RaycastOnTheSurfaceReadsTheFormulasGroundProperty)
{
    MakeGround(0.25f, 300.0f);
    TrackDefinition course;
    // Ice strength is 0.8 at every control point, which lets ExpectedAlpha read it from one end of
    // the segment instead of interpolating.
    Slalom(course, 10, EGateType::Both, 0.8f);
    SlalomTrackRenderer* r = Build(course);
    // Segment 5 spans support points 5 and 6 of a course of 12 control points: not special (5 > 1, 6 <= 9).
    const SlalomTrackRenderer::Segment* segment = r->GetSegment(5);
    ASSERT_NE(segment, nullptr);
    const engine::Mesh& high = *segment->TrackMeshHigh();
    const std::vector<int> tris = high.GetTriangles();
    int checked = 0;
    const int s0 = segment->SpStart()->SampleIndex;
    const int s1 = segment->SpEnd()->SampleIndex;
    // The first and last rows are left out and every second row is taken, which keeps the rays
    // away from the seams with the neighbouring segments.
    for (int i = s0 + 1; i < s1; i += 2)
    {
        const auto& sample = r->SamplePoints()[static_cast<std::size_t>(i)];
        for (float across : {-1.1f, -0.5f, 0.0f, 0.35f, 1.2f})
        {
            const Vector3 t = r->GetSamplePointTangent(i);
            const Vector3 p = sample.Position + Vector3(t.z, 0.0f, -t.x).Normalized() * across;
            // Shifting the ray by 0.3 m along z moves it off the sample row, so that it generally
            // lands inside a triangle and the interpolation between its corners is really
            // exercised.
            const auto read = ReadGroundProperty(p.x, p.z + 0.3f);
            ASSERT_TRUE(read.has_value());
            if (read->mesh != &high)
            {
                continue; // near a segment's end the ray can land on the neighbour
            }
            // The triangle list is flat with three vertex indices per triangle, so triangle 5
            // starts at entry 15.
            const std::size_t k = static_cast<std::size_t>(read->triangle) * 3;
            const Vector3& b = read->barycentric;
            // The value under a point is the corner alphas weighted by the barycentric
            // coordinates. Each corner is computed by the formula, so an error in vertex order or
            // in the triangle list shows up as well.
            const float expected = b.x * ExpectedAlpha(*r, *segment, tris[k], false) +
                                   b.y * ExpectedAlpha(*r, *segment, tris[k + 1], false) +
                                   b.z * ExpectedAlpha(*r, *segment, tris[k + 2], false);
            EXPECT_NEAR(read->alpha, expected, 1e-5f) << "sample " << i << " across " << across;
            ++checked;
        }
    }
    // Rays that land on a neighbour are skipped above, so without this minimum the test could pass
    // after comparing nothing.
    EXPECT_GT(checked, 10);
    // The marks show near the support points only: red is gone 4 m away from both.
    const auto& colors = high.GetColors();
    for (int row = 0; row <= s1 - s0; ++row)
    {
        const Vector3 pos = r->SamplePoints()[static_cast<std::size_t>(s0 + row)].Position;
        const float nearest =
            std::min((pos - segment->SpStart()->Position).Magnitude(), (pos - segment->SpEnd()->Position).Magnitude());
        if (nearest > 4.0f)
        {
            // Entry 7 * row + 3 is the middle vertex of a row, on the centre line.
            EXPECT_EQ(colors[static_cast<std::size_t>(7 * row + 3)].r, 0.0f) << "row " << row;
        }
    }
}

TEST_F(SlalomTrackRendererTest, PolesFollowVisibilityAndAlternateRedAndBlue)
{
    MakeGround(0.0f);
    TrackDefinition course;
    Slalom(course, 5);
    course.GetCp(2)->GateType = EGateType::Inner;
    course.GetCp(4)->GateType = EGateType::Hidden;
    SlalomTrackRenderer* r = Build(course);
    const auto& gates = *r->GetFlagPairs();
    ASSERT_EQ(gates.size(), course.ControlPoints().size());
    const auto& data = r->GetFlagData();
    // There is one gate per control point, start and finish included, so colour follows the
    // control point's index: even is red, odd is blue. Hidden points still use up a colour.
    for (std::size_t i = 0; i < gates.size(); ++i)
    {
        const Flag::EFlagColor color = i % 2 == 0 ? Flag::EFlagColor::Red : Flag::EFlagColor::Blue;
        EXPECT_EQ(gates[i].RightFlag() != nullptr, data[i].Visible1) << "gate " << i;
        EXPECT_EQ(gates[i].LeftFlag() != nullptr, data[i].Visible2) << "gate " << i;
        if (gates[i].RightFlag() != nullptr)
        {
            EXPECT_EQ(gates[i].RightFlag()->FlagColor, color) << "gate " << i;
            EXPECT_EQ(gates[i].RightFlag()->Position(), gates[i].PositionRight());
        }
        EXPECT_EQ(gates[i].ControlPoint(), course.GetCp(static_cast<int>(i)));
    }
    EXPECT_EQ(gates[0].RightFlag(), nullptr) << "the start shows no poles";
    EXPECT_EQ(gates[4].RightFlag(), nullptr) << "a hidden gate has no pole objects";
    // The inequality of the two null checks is an exclusive or: exactly one pole exists, on
    // whichever side the gate's inner side happens to be.
    EXPECT_TRUE((gates[2].RightFlag() == nullptr) != (gates[2].LeftFlag() == nullptr)) << "an inner gate: one pole";
    EXPECT_NE(gates[6].RightFlag(), nullptr) << "a finish without a finish area has two poles";

    // Unchanged course: the same pole objects. Two control points fewer: surplus gates and their poles go.
    engine::Handle<Flag> pole(gates[5].LeftFlag());
    Flag* kept = gates[1].RightFlag();
    ASSERT_TRUE(Run(r->Refresh()));
    EXPECT_EQ((*r->GetFlagPairs())[1].RightFlag(), kept);
    // The higher index goes first. Deleting point 5 first would move point 6 down to index 5 and
    // leave nothing at index 6.
    course.DeleteControlPoint(6);
    course.DeleteControlPoint(5);
    ASSERT_TRUE(Run(r->Refresh()));
    EXPECT_EQ(r->GetFlagPairs()->size(), 5u);
    EXPECT_FALSE(pole);

    r->Release();
    EXPECT_EQ(r->TrackSegments().size(), 0u);
    EXPECT_EQ(r->MatHigh(), nullptr);
    // Release may leave gate records in the list; what counts is that none of them still points to
    // a pole.
    for (const FlagPair& gate : *r->GetFlagPairs())
    {
        EXPECT_EQ(gate.RightFlag(), nullptr);
        EXPECT_EQ(gate.LeftFlag(), nullptr);
    }
}

TEST_F(SlalomTrackRendererTest, VerticalGatesAreTwoWay)
{
    MakeGround(0.0f);
    TrackDefinition course;
    Slalom(course, 4);
    course.GetCp(2)->GateType = EGateType::Vertical;
    SlalomTrackRenderer* r = Build(course);
    // Index 2 addresses the same gate in the course and in the pair list, because the start
    // occupies entry 0 in both. Gate 1 is an ordinary one and serves as the counterexample.
    EXPECT_TRUE((*r->GetFlagPairs())[2].IsBidirectional());
    EXPECT_FALSE((*r->GetFlagPairs())[1].IsBidirectional());
}

TEST_F(SlalomTrackRendererTest, TwoSupportPointsGiveTheEndSamplesAsDeviationPoints)
{
    MakeGround(0.0f);
    TrackDefinition course;
    AddCp(course, 0.0f, 0.0f, EGateType::Both, 4.0f);
    AddCp(course, 2.0f, 30.0f, EGateType::Both, 4.0f);
    // The capture has to exist before Build, since the line checked below is written while the
    // course is being built.
    engine::LogCapture log;
    SlalomTrackRenderer* r = Build(course);
    ASSERT_EQ(r->OptimizedCps().size(), 2u);
    EXPECT_EQ(r->OptimizedCps()[0], r->SamplePoints().front().Position);
    EXPECT_EQ(r->OptimizedCps()[1], r->SamplePoints().back().Position);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "Track has 2 optimized control points, 2 control points"));
    ASSERT_EQ(r->RacePath().size(), 2u);
    EXPECT_EQ(r->PathFlagIndices().size(), 2u);
    // One segment, which is both first and last: the ground property rises from 0 along it.
    const auto& colors = r->GetSegment(0)->TrackMeshHigh()->GetColors();
    // Entry 3 is the middle vertex of the first row and size - 4 the middle vertex of the last.
    // Ice is 0, so the unfaded value would be 0.5: the start is faded to 0 while the finish is
    // not.
    EXPECT_EQ(colors[3].a, 0.0f);
    EXPECT_GT(colors[colors.size() - 4].a, 0.4f);
}

TEST_F(SlalomTrackRendererTest, ClosestFlagPrefersEarlierRecordsAndPos1OnTies)
{
    MakeGround(0.0f);
    TrackDefinition course;
    Slalom(course, 4);
    SlalomTrackRenderer* r = Build(course);
    const auto& data = r->GetFlagData();

    // Exactly on a pole.
    const auto onPole = r->GetClosestFlag(data[2].Pos2, Vector3::Forward(), 3);
    EXPECT_EQ(onPole.Position, data[2].Pos2);
    // For a hit on Pos2 the reported direction is the record's passing side with its sign
    // reversed.
    EXPECT_EQ(onPole.CurveDirection, -data[2].PassingSideSign);

    // Midway between the two poles of gate 2: Pos1 wins the tie.
    const Vector3 mid = (data[2].Pos1 + data[2].Pos2) * 0.5f;
    const auto tie = r->GetClosestFlag(mid, Vector3::Forward(), 2);
    EXPECT_EQ(tie.Position, data[2].Pos1);

    // From the start, with lastPassedGate 0 or 1, the start record (side 0) is searched too.
    for (int last : {0, 1})
    {
        const auto atStart = r->GetClosestFlag(data[0].Pos1, Vector3::Forward(), last);
        EXPECT_EQ(atStart.Position, data[0].Pos1);
        EXPECT_EQ(atStart.CurveDirection, 0);
    }
    // A search range beyond the last record finds nothing.
    engine::LogCapture log;
    // The fallback is a zero position with direction 0. The direction alone does not reveal a
    // failed search, as the start record also reports 0; the logged error does.
    const auto none = r->GetClosestFlag(mid, Vector3::Forward(), 50);
    EXPECT_EQ(none.Position, Vector3::Zero());
    EXPECT_EQ(none.CurveDirection, 0);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "could not find closest gate"));
}

TEST_F(SlalomTrackRendererTest, LevelOfDetailAtTheExactDistances)
{
    MakeGround(0.0f);
    TrackDefinition course;
    AddCp(course, 0.0f, 0.0f, EGateType::Both, 4.0f);
    AddCp(course, 0.0f, 20.0f, EGateType::Both, 4.0f);
    SlalomTrackRenderer* r = Build(course);
    SlalomTrackRenderer::Segment* segment = r->GetSegment(0);
    ASSERT_NE(segment, nullptr);
    // Distances are measured from the bounding box, not from the centre line, so the camera is
    // offset from the box's outer x face. At z = 10 it stands beside the middle of the 20 m
    // course, which leaves only the x offset to count.
    const float x0 = segment->Bounds().Max().x;
    struct Case
    {
        float distance;
        Visibility level;
    };
    // Both limits are inclusive: 300 m is still high and 500 m still low. The last case jumps from
    // off straight back to high, without passing through low.
    const Case cases[] = {{300.0f, Visibility::High},
                          {300.5f, Visibility::Low},
                          {500.0f, Visibility::Low},
                          {500.5f, Visibility::Off},
                          {10.0f, Visibility::High}};
    for (const Case& c : cases)
    {
        r->UpdateVisibility(Vector3(x0 + c.distance, 0.0f, 10.0f), Vector3::Forward());
        EXPECT_EQ(segment->Visibility(), c.level) << c.distance;
        EXPECT_EQ(segment->RendererHigh()->IsEnabled(), c.level == Visibility::High);
        EXPECT_EQ(segment->RendererLow()->IsEnabled(), c.level == Visibility::Low);
    }
    // The slope segments are updated on each of the five calls, including the third, where the
    // course's own level stays low.
    EXPECT_EQ(segments.LodCalls.size(), 5u);
}

TEST_F(SlalomTrackRendererTest, SnowNarrowsTheGroundPropertyRange)
{
    MakeGround(0.0f);
    TrackDefinition course;
    Slalom(course, 6, EGateType::Both, 0.5f);
    SlalomTrackRenderer* r = Build(course, WeatherType::Snow);
    // In sun the same formula runs from 0.5 to 1; in snow the whole range moves down to 0 to 0.5.
    EXPECT_EQ(r->MinGroundProperty(), 0.0f);
    EXPECT_EQ(r->MaxGroundProperty(), 0.5f);
    for (const auto& segment : r->TrackSegments())
    {
        const auto* own = dynamic_cast<const SlalomTrackRenderer::Segment*>(segment.get());
        for (const auto& c : own->TrackMeshHigh()->GetColors())
        {
            EXPECT_GE(c.a, 0.0f);
            EXPECT_LE(c.a, 0.5f);
        }
        for (const auto& c : own->TrackMeshLow()->GetColors())
        {
            // The low-detail mesh has no pattern across its width. Every vertex, edges included,
            // carries the upper limit of the range.
            EXPECT_EQ(c.a, 0.5f);
        }
    }
}

TEST_F(SlalomTrackRendererTest, YieldingRefreshBuildsTheSameCourse)
{
    MakeGround(0.2f, 300.0f);
    // Each renderer gets its own course because building writes sample indices into the control
    // points; with a shared one the second build would overwrite what the first left there.
    TrackDefinition a;
    TrackDefinition b;
    Slalom(a, 12, EGateType::Both, 0.4f);
    Slalom(b, 12, EGateType::Both, 0.4f);
    a.GetCp(5)->GateType = EGateType::Vertical;
    b.GetCp(5)->GateType = EGateType::Vertical;
    SlalomTrackRenderer* once = Build(a);
    test_support::JumpingClock slow(20);
    SlalomTrackRenderer* sliced = MakeRenderer<SlalomTrackRenderer>("sliced");
    sliced->SetBudgetClock(&slow);
    auto run = test_support::RunTask(host, sliced->Initialize(&b, &weather, &terrain, nullptr));
    ASSERT_TRUE(run.value.has_value() && *run.value);
    // Proves that the build really was interrupted. Otherwise the comparisons below would only set
    // two uninterrupted builds side by side.
    EXPECT_GT(sliced->BudgetWaits(), 0);
    ASSERT_EQ(once->SamplePoints().size(), sliced->SamplePoints().size());
    for (std::size_t i = 0; i < once->SamplePoints().size(); ++i)
    {
        // Exact equality without a tolerance: where the work is cut into slices must not change a
        // single rounding step.
        EXPECT_EQ(once->SamplePoints()[i].RaceLineDist, sliced->SamplePoints()[i].RaceLineDist) << i;
        EXPECT_EQ(once->SamplePoints()[i].Position.x, sliced->SamplePoints()[i].Position.x) << i;
    }
    for (int s = 0; s < static_cast<int>(once->TrackSegments().size()); ++s)
    {
        const auto& x = once->GetSegment(s)->TrackMeshHigh()->GetColors();
        const auto& y = sliced->GetSegment(s)->TrackMeshHigh()->GetColors();
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t k = 0; k < x.size(); ++k)
        {
            ASSERT_EQ(x[k].a, y[k].a) << s << "/" << k;
        }
    }
}

} // namespace
} // namespace korveld
