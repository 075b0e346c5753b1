/*
 * Checks the super-G and downhill renderers through their common SpeedTrackRenderer interface,
 * mostly on straight courses over synthetic ground. A test fills a TrackDefinition, builds a
 * renderer and then reads back meshes, gate pairs, materials or visibility; several change the
 * course and call Refresh to see what is kept and what is replaced. Segment s joins control points
 * s and s + 1, and its gate stands at the far end, so the start has none. Where the two
 * disciplines differ, in poles, special segments and border rays, the same course is built with
 * each.
 */
#include "game/course/SpeedTrackRenderer.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/SuperGTrackRenderer.h"
#include "tests/game/course/RaceCourseFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using EGateType = TrackDefinition::EGateType;
using Visibility = SpeedTrackRenderer::Segment::EVisibility;
namespace Mathf = engine::Mathf;

class SpeedTrackRendererTest : public test_support::RaceCourseFixture
{
protected:
    // The pole fields differ between the classes, so the branch is taken at compile time; an
    // ordinary if would not compile for either type. No view settings are given, unlike in the
    // slalom fixture, so tests that need distances set them themselves.
    template <class R> R* Build(TrackDefinition& course, WeatherType type = WeatherType::Sun)
    {
        weather.Weather = type;
        R* renderer = MakeRenderer<R>();
        if constexpr (std::is_same_v<R, SuperGTrackRenderer>)
        {
            renderer->FlagPrefabRed = RedPole;
            renderer->FlagPrefabBlue = BluePole;
        }
        else
        {
            // Downhill has a single pole template. It gets the blue one, which is the colour the
            // downhill gate checks expect on every pole.
            renderer->FlagPrefab = BluePole;
        }
        renderer->CenterMatSun = std::make_shared<engine::Material>("Korveld/CourseSurface");
        renderer->CenterMatSnow = renderer->CenterMatSun;
        renderer->CenterMatIce = renderer->CenterMatSun;
        renderer->BorderMatSun = std::make_shared<engine::Material>("Korveld/CourseBorder");
        renderer->BorderMatSnow = renderer->BorderMatSun;
        renderer->BorderMatIce = renderer->BorderMatSun;
        EXPECT_TRUE(Run(renderer->Initialize(&course, &weather, &terrain, &segments)));
        return renderer;
    }

    /// A straight course down the fall line: control points every 40 m, 12 m wide.
    static void StraightCourse(TrackDefinition& course, int count, float ice = 0.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            AddCp(course, 0.0f, 40.0f * static_cast<float>(i), EGateType::Both, 12.0f, ice);
        }
    }

    /// Independent form of the detailed surface's alpha at vertex k of a middle segment's mesh (no fades).
    static float ExpectedMiddleAlpha(const SpeedTrackRenderer& r, const TrackDefinition& course, int segment, int k,
                                     bool special)
    {
        const auto* a = course.GetCp(segment);
        const auto* b = course.GetCp(segment + 1);
        const int s0 = a->SampleIndex;
        const int n = b->SampleIndex - s0;
        const int row = k / 7;
        const int column = k % 7;
        if (column == 0 || column == 6)
        {
            return 0.0f;
        }
        const int i = s0 + row;
        const float t = static_cast<float>(row) / static_cast<float>(n);
        // The surface is 5 percent wider than the course and changes linearly from one control
        // point to the next: 12 m becomes 12.6 m.
        const float w = (a->Width * 1.05f) + (b->Width * 1.05f - a->Width * 1.05f) * t;
        const float u = static_cast<float>(column) / 6.0f;
        const auto& sample = r.SamplePoints()[static_cast<std::size_t>(i)];
        const Vector3 tangent = r.GetSamplePointTangent(i);
        const Vector3 p = sample.Position + Vector3(tangent.z, 0.0f, -tangent.x) * (w * u - w / 2.0f);
        // Ice is interpolated over the row number, the same t as for the width, and not over the
        // distance travelled.
        const float ice = a->IceStrength + (b->IceStrength - a->IceStrength) * t;
        float band = 0.3f + 0.5f * ice;
        float amount = ice;
        if (r.GetWeather() == WeatherType::Snow)
        {
            // In snow the ice strength no longer scales the amount, but it still widens the band
            // set above.
            amount = 1.0f;
        }
        else if (r.GetWeather() == WeatherType::Ice)
        {
            // Both values are raised and capped at 1. For the ice strength 0.2 used below, the
            // amount becomes 0.7 and the band goes from 0.4 to 0.7.
            amount = std::min(1.0f, ice + 0.5f);
            band = std::min(1.0f, band + 0.3f);
        }
        const float uR = std::clamp((sample.RaceLineDist + w / 2.0f) / w, 0.0f, 1.0f);
        // Distance from the race line in columns, less the band. A special segment uses a band of
        // a full column instead, whatever the weather.
        const float m = std::clamp(std::fabs(u - uR) * 6.0f - (special ? 1.0f : band), 0.0f, 1.0f);
        const float nf = (engine::PerlinNoise::Noise(p.x, p.z) + 1.0f) * 0.125f + 0.75f;
        // The range is read from the renderer, so this function checks how values are spread
        // within the limits but not the limits themselves.
        const float lo = r.MinGroundProperty();
        const float hi = r.MaxGroundProperty();
        return lo + (hi - lo) * std::clamp(nf * amount * (1.0f - m), 0.0f, 1.0f);
    }

    test_support::FakeSegmentManager segments;
};

// ---- Ground property under the skis ------------------------------------------------------------------------------

TEST_F(SpeedTrackRendererTest, RaycastOnTheSurfaceReadsTheFormulasGroundProperty)
{
    MakeGround(0.3f);
    struct Case
    {
        bool downhill;
        WeatherType weather;
        float ice;
    };
    const Case cases[] = {{false, WeatherType::Sun, 0.6f},
                          {true, WeatherType::Sun, 0.6f},
                          {false, WeatherType::Snow, 0.3f},
                          {true, WeatherType::Ice, 0.2f}};
    for (const Case& c : cases)
    {
        // Each case has its own course, because building stores sample indices in the control
        // points.
        TrackDefinition course;
        StraightCourse(course, 7, c.ice);
        SpeedTrackRenderer* r = c.downhill
                                    ? static_cast<SpeedTrackRenderer*>(Build<DownhillTrackRenderer>(course, c.weather))
                                    : static_cast<SpeedTrackRenderer*>(Build<SuperGTrackRenderer>(course, c.weather));
        // Segment 2 of 6 is a middle segment for both renderers (super-G: not among the first two or last two).
        const int segment = 2;
        const engine::Mesh& high = *r->GetSegment(segment)->TrackMeshHigh();
        const std::vector<int> tris = high.GetTriangles();
        // Offsets along the course are counted from the segment's first sample, which ties the
        // rays to this segment whatever the spacing of the samples.
        const float zStart = r->SamplePoints()[static_cast<std::size_t>(course.GetCp(2)->SampleIndex)].Position.z;
        int hits = 0;
        // All four offsets lie inside the 40 m segment and all x values within the surface's half
        // width of 6.3 m. That is why a hit on another mesh is a failure here and not something to
        // skip.
        for (float dz : {1.3f, 7.7f, 19.1f, 33.4f})
        {
            for (float x : {-5.7f, -3.2f, -0.4f, 0.0f, 1.7f, 4.4f, 5.8f})
            {
                const auto read = ReadGroundProperty(x, zStart + dz);
                ASSERT_TRUE(read.has_value()) << x << ", " << dz;
                ASSERT_EQ(read->mesh, &high) << "the ray hits the detailed surface";
                const std::size_t t = static_cast<std::size_t>(read->triangle) * 3;
                const Vector3& b = read->barycentric;
                const float expected = b.x * ExpectedMiddleAlpha(*r, course, segment, tris[t], false) +
                                       b.y * ExpectedMiddleAlpha(*r, course, segment, tris[t + 1], false) +
                                       b.z * ExpectedMiddleAlpha(*r, course, segment, tris[t + 2], false);
                EXPECT_NEAR(read->alpha, expected, 1e-5f) << "downhill " << c.downhill << " at " << x << ", " << dz;
                ++hits;
            }
        }
        EXPECT_EQ(hits, 28);
        // The finished course is switched off and released before the next case builds at the same
        // place; otherwise the next rays could hit the old surface.
        r->GetGameObject()->SetActive(false);
        r->Release();
    }
}

TEST_F(SpeedTrackRendererTest, DownhillAndSuperGShareTheGroundPropertyExceptOnSpecialSegments)
{
    MakeGround(0.25f);
    TrackDefinition a;
    TrackDefinition b;
    StraightCourse(a, 8, 0.7f);
    StraightCourse(b, 8, 0.7f);
    SuperGTrackRenderer* superG = Build<SuperGTrackRenderer>(a);
    DownhillTrackRenderer* downhill = Build<DownhillTrackRenderer>(b);
    for (int s = 0; s < 7; ++s)
    {
        const auto& ca = superG->GetSegment(s)->TrackMeshHigh()->GetColors();
        const auto& cb = downhill->GetSegment(s)->TrackMeshHigh()->GetColors();
        ASSERT_EQ(ca.size(), cb.size());
        // With 8 control points this marks segments 0, 1, 5 and 6 as special and leaves 2, 3 and 4
        // to match exactly.
        const bool special = s <= 1 || s + 1 > 8 - 3;
        bool same = true;
        for (std::size_t k = 0; k < ca.size(); ++k)
        {
            // Equality is exact: on ordinary segments both disciplines must take the same
            // arithmetic path. A single differing vertex makes the whole segment count as
            // different.
            same = same && ca[k].a == cb[k].a;
        }
        EXPECT_EQ(same, !special) << "segment " << s;
    }
    // On a special segment the whole width is strip for super-G (bandSub 1): its interior alphas are not lower.
    const auto& ca = superG->GetSegment(1)->TrackMeshHigh()->GetColors();
    const auto& cb = downhill->GetSegment(1)->TrackMeshHigh()->GetColors();
    for (std::size_t k = 0; k < ca.size(); ++k)
    {
        EXPECT_GE(ca[k].a, cb[k].a);
    }
}

TEST_F(SpeedTrackRendererTest, BorderRaysReachTwentyFiveMetresForDownhillAndTenForSuperG)
{
    // The course runs on a 16 m wide ridge; beside it the ground lies 15 m lower.
    AddGroundQuad(-8.0f, 8.0f, -50.0f, 200.0f, 0.0f);
    // A 10 m wide course ends well inside the ridge, while the outer border vertices lie past its
    // edge at x = -8 and 8. Only those outer rays have to reach the lower ground.
    AddGroundQuad(-100.0f, -8.0f, -50.0f, 200.0f, -15.0f);
    AddGroundQuad(8.0f, 100.0f, -50.0f, 200.0f, -15.0f);
    struct Case
    {
        bool downhill;
        float outerY;
        const char* warning;
    };
    // The 25 m ray finds the ground at -15. The 10 m ray misses, so the outer vertex stays at
    // height 0 and a warning is logged.
    const Case cases[] = {{true, -15.0f, nullptr}, {false, 0.0f, "no ground hit for superg trackrenderer at: "}};
    for (const Case& c : cases)
    {
        TrackDefinition course;
        for (int i = 0; i < 3; ++i)
        {
            AddCp(course, 0.0f, 40.0f * static_cast<float>(i), EGateType::Both, 10.0f);
        }
        engine::LogCapture log;
        SpeedTrackRenderer* r = c.downhill ? static_cast<SpeedTrackRenderer*>(Build<DownhillTrackRenderer>(course))
                                           : static_cast<SpeedTrackRenderer*>(Build<SuperGTrackRenderer>(course));
        const auto& left = r->GetSegment(0)->BorderMeshLeft()->GetVertices();
        EXPECT_NEAR(left[0].y, c.outerY, 1e-4f) << "downhill " << c.downhill; // outer vertex, on the ground
        // The inner edge lies 0.2 m above the ridge, whose height is 0, while the outer edge is
        // placed on the ground itself.
        EXPECT_NEAR(left[1].y, 0.2f, 1e-4f) << "downhill " << c.downhill;     // inner vertex, on the ridge
        if (c.warning != nullptr)
        {
            // Only the beginning of the message is compared, because the place of the miss follows
            // it.
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning));
        }
        else
        {
            // A count of zero also catches warnings of other kinds; the first captured line is
            // printed to help when it fails.
            EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u)
                << (log.Lines().empty() ? "" : log.Lines().front().text);
        }
        r->GetGameObject()->SetActive(false);
        r->Release();
    }
}

// ---- Level of detail ---------------------------------------------------------------------------------------------

TEST_F(SpeedTrackRendererTest, LevelOfDetailSwitchesAtTheExactDistances)
{
    MakeGround(0.0f);
    TrackDefinition course;
    AddCp(course, 0.0f, 0.0f, EGateType::Both, 10.0f);
    AddCp(course, 0.0f, 20.0f, EGateType::Both, 10.0f);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    FixedTrackViewSettings settings(300.0f, 500.0f);
    r->SetViewSettings(&settings);
    SpeedTrackRenderer::Segment* segment = r->GetSegment(0);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->Visibility(), Visibility::Off);
    // The box holds the centre-line samples: x = 0, y = 0, z in 0 .. 20; the camera stands beside it at z = 10.
    struct Case
    {
        float high, low, distance;
        Visibility level;
    };
    // The low distance is also the outer limit for high detail. With 600 / 500 the low level never
    // appears: 450 m is high, but 550 m is off although it is within 600.
    const Case cases[] = {{300, 500, 300.0f, Visibility::High}, {300, 500, 400.0f, Visibility::Low},
                          {300, 500, 500.0f, Visibility::Low},  {300, 500, 500.01f, Visibility::Off},
                          {300, 500, 0.0f, Visibility::High},   {600, 500, 450.0f, Visibility::High},
                          {600, 500, 550.0f, Visibility::Off}};
    for (const Case& c : cases)
    {
        settings.Set(c.high, c.low);
        const std::size_t before = segments.LodCalls.size();
        r->UpdateVisibility(Vector3(c.distance, 0.0f, 10.0f), Vector3::Forward());
        EXPECT_EQ(segment->Visibility(), c.level) << c.high << "/" << c.low << " at " << c.distance;
        EXPECT_EQ(segment->RendererHigh()->IsEnabled(), c.level == Visibility::High);
        EXPECT_EQ(segment->RendererBorderLeft()->IsEnabled(), c.level == Visibility::High);
        EXPECT_EQ(segment->RendererBorderRight()->IsEnabled(), c.level == Visibility::High);
        EXPECT_EQ(segment->RendererLow()->IsEnabled(), c.level == Visibility::Low);
        // The call is forwarded on every update, including those where the level stays the same.
        EXPECT_EQ(segments.LodCalls.size(), before + 1) << "the slope segments follow the course's own";
    }
    // The same level again touches no renderer.
    segment->RendererLow()->SetEnabled(true);
    r->UpdateVisibility(Vector3(550.0f, 0.0f, 10.0f), Vector3::Forward());
    EXPECT_TRUE(segment->RendererLow()->IsEnabled());
    // A rebuild hides everything until the next update.
    ASSERT_TRUE(Run(r->Refresh()));
    EXPECT_EQ(segment->Visibility(), Visibility::Off);
    // The rebuild also clears the flag forced on above, so it resets the renderers themselves and
    // not just the stored level.
    EXPECT_FALSE(segment->RendererLow()->IsEnabled());
}

TEST_F(SpeedTrackRendererTest, LevelOfDetailReadsTheUserSettingsUnlessGivenItsOwn)
{
    MakeGround(0.0f);
    TrackDefinition course;
    AddCp(course, 0.0f, 0.0f, EGateType::Both, 10.0f);
    AddCp(course, 0.0f, 20.0f, EGateType::Both, 10.0f);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    SpeedTrackRenderer::Segment* segment = r->GetSegment(0);
    ASSERT_NE(segment, nullptr);
    const Vector3 camera(400.0f, 0.0f, 10.0f); // 400 m beside the segment's box
    // User settings are global, and a failed ASSERT returns early from the test. The destructor
    // resets them on every way out, so later tests start without any.
    struct Uninstall
    {
        ~Uninstall() { ITrackViewSettings::SetUserSettings(nullptr); }
    } uninstall;

    // Without any settings: the medium distances, 300 / 500 m.
    ASSERT_EQ(ITrackViewSettings::UserSettings(), nullptr);
    r->UpdateVisibility(camera, Vector3::Forward());
    // 400 m lies between the two medium limits, so low is the only level that fits them.
    EXPECT_EQ(segment->Visibility(), Visibility::Low);

    // The application's user settings, read on every update: a change of quality shows at once.
    FixedTrackViewSettings user(100.0f, 300.0f);
    // The same camera is now beyond the low limit of 300 m, which switches the segment off.
    ITrackViewSettings::SetUserSettings(&user);
    r->UpdateVisibility(camera, Vector3::Forward());
    EXPECT_EQ(segment->Visibility(), Visibility::Off);
    // The installed object is changed in place and not installed again, so high detail shows that
    // the distances were read anew.
    user.Set(600.0f, 10000.0f);
    r->UpdateVisibility(camera, Vector3::Forward());
    EXPECT_EQ(segment->Visibility(), Visibility::High);

    // Settings handed to the renderer win over the user settings.
    FixedTrackViewSettings own(100.0f, 500.0f);
    r->SetViewSettings(&own);
    r->UpdateVisibility(camera, Vector3::Forward());
    // The user settings still in force would give high at 400 m; low can only come from the
    // renderer's own 100 / 500.
    EXPECT_EQ(segment->Visibility(), Visibility::Low);
}

// ---- Gates -------------------------------------------------------------------------------------------------------

TEST_F(SpeedTrackRendererTest, GatePolesStandBesideTheCentreLine)
{
    MakeGround(0.0f);
    TrackDefinition course;
    AddCp(course, 0.0f, 0.0f, EGateType::Both, 12.0f);
    AddCp(course, 0.0f, 40.0f, EGateType::Both, 12.0f);
    AddCp(course, 0.0f, 80.0f, EGateType::Both, 8.0f);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    // Three control points give two gates, since the start has none. Entry 0 therefore belongs to
    // control point 1.
    ASSERT_EQ(r->GetFlagPairs()->size(), 2u);
    const FlagPair& finish = (*r->GetFlagPairs())[0];
    const FlagPair& last = (*r->GetFlagPairs())[1];
    // The gate at the second-to-last control point is the finish line: 13 m either side whatever the width.
    EXPECT_NEAR(finish.PositionLeft().x, -13.0f, 1e-3f);
    EXPECT_NEAR(finish.PositionRight().x, 13.0f, 1e-3f);
    // An ordinary pole stands half a metre outside the half width: 8 m gives 4.5 m. By that rule
    // the finish gate above, 12 m wide, would be at 6.5 m instead of 13 m.
    EXPECT_NEAR(last.PositionLeft().x, -4.5f, 1e-3f);
    EXPECT_NEAR(last.PositionRight().x, 4.5f, 1e-3f);
    EXPECT_EQ(finish.ControlPoint(), course.GetCp(1));
    EXPECT_EQ(finish.RightFlag(), r->GetSegment(0)->FlagRight());
    EXPECT_EQ(r->GetSegment(0)->FlagLeft()->GetGameObject()->GetName(), "FlagLeft");
    EXPECT_FALSE(finish.IsBidirectional());

    // Two control points have no finish gate of 13 m (2 != 0 + 3).
    TrackDefinition two;
    AddCp(two, 0.0f, 0.0f, EGateType::Both, 12.0f);
    AddCp(two, 0.0f, 40.0f, EGateType::Both, 12.0f);
    SuperGTrackRenderer* r2 = Build<SuperGTrackRenderer>(two);
    ASSERT_EQ(r2->GetFlagPairs()->size(), 1u);
    EXPECT_NEAR((*r2->GetFlagPairs())[0].PositionRight().x, 6.5f, 1e-3f);
}

TEST_F(SpeedTrackRendererTest, PolesOnAFallingCourseStandAtTheCosineOfTheHalfWidth)
{
    // The slope is given as rise over run, so the tangent of 30 degrees produces a 30 degree
    // hillside.
    MakeGround(std::tan(30.0f * Mathf::Deg2Rad), 400.0f);
    TrackDefinition course;
    StraightCourse(course, 5);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    const FlagPair& gate = (*r->GetFlagPairs())[0]; // control point 1: an ordinary gate
    const auto* cp = course.GetCp(1);
    // The offset is measured from the sample at the gate, not from x = 0, so a small sideways
    // shift of the centre line would not matter.
    const float cx = r->SamplePoints()[static_cast<std::size_t>(cp->SampleIndex)].Position.x;
    EXPECT_NEAR(gate.PositionRight().x - cx, 6.5f * std::cos(30.0f * Mathf::Deg2Rad), 1e-3f); // about 5.63 m
}

TEST_F(SpeedTrackRendererTest, GatesAlternateInTheirOwnOrderAndHiddenPointsNeedASplit)
{
    MakeGround(0.0f);
    TrackDefinition course;
    for (int i = 0; i < 10; ++i)
    {
        // The last two points are hidden as well, so this course has no finish gate and only the
        // listed points can produce pairs.
        const bool gate = i == 3 || i == 4 || i == 7;
        const bool split = i == 5;
        AddCp(course, 0.0f, 30.0f * static_cast<float>(i), gate ? EGateType::Both : EGateType::Hidden, 10.0f, 0.0f,
              split);
    }
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    const auto& pairs = *r->GetFlagPairs();
    ASSERT_EQ(pairs.size(), 4u);
    const int expectedCp[] = {3, 4, 5, 7};
    // Colour follows the position in the gate list, not the control point's index. Points 3, 5 and
    // 7 are all odd, yet they come out red, red and blue.
    const Flag::EFlagColor expectedColor[] = {Flag::EFlagColor::Red, Flag::EFlagColor::Blue, Flag::EFlagColor::Red,
                                              Flag::EFlagColor::Blue};
    for (std::size_t k = 0; k < pairs.size(); ++k)
    {
        EXPECT_EQ(pairs[k].ControlPoint(), course.GetCp(expectedCp[k])) << "pair " << k;
        ASSERT_NE(pairs[k].LeftFlag(), nullptr);
        EXPECT_EQ(pairs[k].LeftFlag()->FlagColor, expectedColor[k]) << "pair " << k;
        EXPECT_EQ(pairs[k].RightFlag()->FlagColor, expectedColor[k]) << "pair " << k;
    }
    EXPECT_TRUE(pairs[2].IsSplittime()) << "a split-time point without a gate type still gets a gate";
    // Segment 0 ends at control point 1, which is hidden and has no split time, so it has neither
    // poles nor a pair.
    EXPECT_EQ(r->GetSegment(0)->FlagLeft(), nullptr);
    EXPECT_FALSE(r->GetSegment(0)->GetFlagPair().has_value());
    // Four pairs have indices 0 to 3. One past the end gives null, so callers can probe for a next
    // gate.
    EXPECT_EQ(r->GetFlagPair(4), nullptr);

    // Downhill: every gate from the one template.
    TrackDefinition same;
    for (int i = 0; i < 6; ++i)
    {
        AddCp(same, 0.0f, 30.0f * static_cast<float>(i), EGateType::Both, 10.0f);
    }
    DownhillTrackRenderer* d = Build<DownhillTrackRenderer>(same);
    for (const FlagPair& pair : *d->GetFlagPairs())
    {
        EXPECT_EQ(pair.LeftFlag()->FlagColor, Flag::EFlagColor::Blue);
        EXPECT_EQ(pair.RightFlag()->FlagColor, Flag::EFlagColor::Blue);
    }
}

TEST_F(SpeedTrackRendererTest, GateListMatchesTheCourseAfterEveryRefresh)
{
    MakeGround(0.0f);
    TrackDefinition course;
    StraightCourse(course, 6);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    ASSERT_EQ(r->GetFlagPairs()->size(), 5u);
    // Raw pointers are enough here, as they are only compared for identity after a refresh that is
    // expected to keep the poles.
    std::vector<Flag*> poles;
    for (const FlagPair& pair : *r->GetFlagPairs())
    {
        poles.push_back(pair.LeftFlag());
    }
    // Segment 4 joins the last two control points and is the first to go when the course is
    // shortened. Handles show the destruction without touching freed objects.
    engine::Handle<engine::GameObject> lastRoot(r->GetSegment(4)->SegmentRoot());
    engine::Handle<Flag> lastPole(r->GetSegment(4)->FlagLeft());

    // An unchanged course: same segments, same poles, same pairs in the same order.
    ASSERT_TRUE(Run(r->Refresh()));
    ASSERT_EQ(r->GetFlagPairs()->size(), 5u);
    for (std::size_t k = 0; k < poles.size(); ++k)
    {
        EXPECT_EQ((*r->GetFlagPairs())[k].LeftFlag(), poles[k]);
    }
    EXPECT_EQ(r->TrackSegments().size(), 5u);

    // Two control points fewer: their segments, parts and poles are gone, and so are their pairs.
    course.DeleteControlPoint(5);
    course.DeleteControlPoint(4);
    ASSERT_TRUE(Run(r->Refresh()));
    EXPECT_EQ(r->TrackSegments().size(), 3u);
    EXPECT_FALSE(lastRoot);
    EXPECT_FALSE(lastPole);
    ASSERT_EQ(r->GetFlagPairs()->size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
    {
        // Entry k belongs to control point k + 1 as long as no gate is hidden. Once point 2 is
        // hidden below, entry 1 moves on to point 3.
        EXPECT_EQ((*r->GetFlagPairs())[k].ControlPoint(), course.GetCp(static_cast<int>(k) + 1));
        EXPECT_NE((*r->GetFlagPairs())[k].LeftFlag(), nullptr);
    }

    // A gate turned hidden leaves the list.
    course.GetCp(2)->GateType = EGateType::Hidden;
    ASSERT_TRUE(Run(r->Refresh()));
    ASSERT_EQ(r->GetFlagPairs()->size(), 2u);
    EXPECT_EQ((*r->GetFlagPairs())[1].ControlPoint(), course.GetCp(3));

    r->Release();
    // Here the pair list itself is emptied, whereas the slalom test checks only that the remaining
    // pairs have lost their poles.
    EXPECT_TRUE(r->GetFlagPairs()->empty());
    EXPECT_EQ(r->MatHigh(), nullptr);
}

TEST_F(SpeedTrackRendererTest, RefreshSinglePointRebuildsTheTwoSegmentsThatMeetThere)
{
    MakeGround(0.1f);
    TrackDefinition course;
    StraightCourse(course, 6);
    DownhillTrackRenderer* r = Build<DownhillTrackRenderer>(course);
    std::vector<std::uint64_t> before;
    for (int s = 0; s < 5; ++s)
    {
        // The change counter tells whether a mesh was written at all, even if the new content were
        // identical to the old.
        before.push_back(r->GetSegment(s)->TrackMeshHigh()->GetChangeCount());
    }
    // Moves the control point 3 m sideways in the course data. The renderer does not notice by
    // itself; it is told which point changed.
    course.GetCp(2)->Position.x += 3.0f;
    ASSERT_TRUE(Run(r->RefreshSinglePoint(course.GetCp(2))));
    for (int s = 0; s < 5; ++s)
    {
        // Control point 2 ends segment 1 and begins segment 2. Both must be rebuilt to keep their
        // shared edge closed, and the other three must be left alone.
        const bool rebuilt = s == 1 || s == 2;
        EXPECT_EQ(r->GetSegment(s)->TrackMeshHigh()->GetChangeCount() != before[static_cast<std::size_t>(s)], rebuilt)
            << "segment " << s;
    }
    EXPECT_EQ(r->GetFlagPairs()->size(), 5u);
}

TEST_F(SpeedTrackRendererTest, MaterialsAreCopiesWithTheWeathersFloats)
{
    MakeGround(0.0f);
    weather.ShadowStrength = 0.4f;
    weather.Lightness = 1.2f;
    weather.LightnessHard = 0.7f;
    weather.LightOffset = 0.9f;
    TrackDefinition course;
    StraightCourse(course, 3);
    // Made by hand instead of through Build, which would fill in materials for all three weathers
    // and hide a wrong choice.
    SuperGTrackRenderer* r = MakeRenderer<SuperGTrackRenderer>();
    r->CenterMatSnow = std::make_shared<engine::Material>("Korveld/CourseSurface");
    r->BorderMatSnow = std::make_shared<engine::Material>("Korveld/CourseBorder");
    // A decoy: if the sun material were taken in snow, the shader name check below would fail.
    r->CenterMatSun = std::make_shared<engine::Material>("Korveld/Wrong");
    weather.Weather = WeatherType::Snow;
    ASSERT_TRUE(Run(r->Initialize(&course, &weather, &terrain, nullptr)));
    EXPECT_EQ(r->MatHigh()->GetShaderName(), "Korveld/CourseSurface");
    EXPECT_NE(r->MatHigh(), r->CenterMatSnow);
    // Near and far surfaces have separate copies, so a value set on one does not appear on the
    // other.
    EXPECT_NE(r->MatHigh(), r->MatLow());
    EXPECT_FLOAT_EQ(r->MatLow()->GetFloat("_LightnessHard"), 0.7f);
    EXPECT_FLOAT_EQ(r->MatBorder()->GetFloat("_LightOffset"), 0.9f);
    // The hard-snow lightness goes to the surface materials only; the border copy gets the light
    // offset but not this value.
    EXPECT_FALSE(r->MatBorder()->HasFloat("_LightnessHard"));
    EXPECT_FALSE(r->CenterMatSnow->HasFloat("_Lightness")) << "the template's material is untouched";
    EXPECT_EQ(r->GetSegment(0)->RendererHigh()->GetSharedMaterial(), r->MatHigh());
    EXPECT_FLOAT_EQ(r->MaxGroundProperty(), 0.5f);
}

TEST_F(SpeedTrackRendererTest, YieldingRefreshBuildsTheSameSurfaces)
{
    MakeGround(0.2f);
    TrackDefinition a;
    TrackDefinition b;
    for (int i = 0; i < 14; ++i)
    {
        // The sine bends the course by up to 6 m either way, so the samples and the race line are
        // not trivial and an error in resumed work has something to disturb.
        const float x = 6.0f * std::sin(static_cast<float>(i) * 0.7f);
        AddCp(a, x, 25.0f * static_cast<float>(i), EGateType::Both, 12.0f, 0.5f);
        AddCp(b, x, 25.0f * static_cast<float>(i), EGateType::Both, 12.0f, 0.5f);
    }
    SuperGTrackRenderer* once = Build<SuperGTrackRenderer>(a);
    // Every clock reading "takes" 20 ms: the passes wait for the end of the frame again and again.
    test_support::JumpingClock slow(20);
    SuperGTrackRenderer* sliced = MakeRenderer<SuperGTrackRenderer>("sliced");
    // The clock has to be in place before Initialize, since the build reads it while it runs.
    sliced->SetBudgetClock(&slow);
    sliced->FlagPrefabRed = RedPole;
    sliced->FlagPrefabBlue = BluePole;
    engine::LogCapture log;
    auto run = test_support::RunTask(host, sliced->Initialize(&b, &weather, &terrain, nullptr));
    ASSERT_TRUE(run.value.has_value() && *run.value);
    EXPECT_GT(run.frames, 3);
    // Without at least one wait the two builds would have run alike and the comparison would prove
    // nothing.
    EXPECT_GT(sliced->BudgetWaits(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "refreshing track took "));
    ASSERT_EQ(sliced->TrackSegments().size(), once->TrackSegments().size());
    for (int s = 0; s < 13; ++s)
    {
        const engine::Mesh& x = *once->GetSegment(s)->TrackMeshHigh();
        const engine::Mesh& y = *sliced->GetSegment(s)->TrackMeshHigh();
        ASSERT_EQ(x.GetVertexCount(), y.GetVertexCount());
        for (int k = 0; k < x.GetVertexCount(); ++k)
        {
            const auto kk = static_cast<std::size_t>(k);
            // Comparing bytes is stricter than comparing values: it also tells 0 from -0, which ==
            // treats as equal.
            ASSERT_EQ(std::memcmp(&x.GetVertices()[kk], &y.GetVertices()[kk], sizeof(Vector3)), 0) << s << "/" << k;
            ASSERT_EQ(std::memcmp(&x.GetColors()[kk], &y.GetColors()[kk], sizeof(engine::Color)), 0) << s << "/" << k;
        }
    }
}

TEST_F(SpeedTrackRendererTest, DestroyingTheRendererTakesItsPiecesAlong)
{
    MakeGround(0.0f);
    TrackDefinition course;
    StraightCourse(course, 4);
    SuperGTrackRenderer* r = Build<SuperGTrackRenderer>(course);
    engine::Handle<engine::GameObject> root(r->GetSegment(1)->SegmentRoot());
    engine::Handle<Flag> pole(r->GetSegment(1)->FlagLeft());
    ASSERT_TRUE(root && pole);
    // Destruction takes effect at once and not at the end of the frame, so the handles can be
    // checked on the next lines.
    engine::DestroyImmediate(r->GetGameObject());
    EXPECT_FALSE(root);
    EXPECT_FALSE(pole);
    // The point at z = 50 lies on the former 120 m course. The ground below it still exists but
    // does not count as a reading, so an empty result means the course's colliders are gone.
    EXPECT_FALSE(ReadGroundProperty(0.0f, 50.0f).has_value()) << "no course collider is left";
}

TEST_F(SpeedTrackRendererTest, CopiesOfTheTemplateKeepTheirSceneData)
{
    // The template lives in a scene of its own and is never initialized; only its assigned fields
    // matter for the copy.
    engine::Scene store("renderer templates");
    auto* templ = store.CreateGameObject("SuperG")->AddComponent<SuperGTrackRenderer>();
    templ->FlagPrefabRed = RedPole;
    templ->FlagPrefabBlue = BluePole;
    templ->CenterMatIce = std::make_shared<engine::Material>("Korveld/CourseSurface");
    templ->PhysicsMaterial = std::make_shared<engine::PhysicMaterial>("snow");
    templ->TrackLayer = TRACK_LAYER;
    auto* copy = engine::Instantiate(*templ);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, templ);
    EXPECT_EQ(copy->FlagPrefabRed, RedPole);
    EXPECT_EQ(copy->FlagPrefabBlue, BluePole);
    // Shared pointers compare by address, so the copy must refer to the very same material and
    // physics material, not to duplicates with equal content.
    EXPECT_EQ(copy->CenterMatIce, templ->CenterMatIce);
    EXPECT_EQ(copy->PhysicsMaterial, templ->PhysicsMaterial);
    EXPECT_EQ(copy->TrackLayer, TRACK_LAYER);
    EXPECT_TRUE(copy->GetFlagPairs()->empty());
}

} // namespace
} // namespace korveld
