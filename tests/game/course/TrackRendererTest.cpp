/*
 * Builds courses from control points on a fake ground and checks the samples, race line and
 * queries that result. Build runs the renderer's Initialize task to its end, which fills the
 * sample list and writes projected positions, normals and sample indices back into the course
 * definition; RaceLine then runs the second pass, which fills the sideways offsets. Queries read
 * the finished samples. Both passes can spread over frames when their time budget runs out, so the
 * fixture also records how many frames the last one took.
 */
#include "game/course/TrackRenderer.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "tests/game/course/TestTrackRenderer.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using test_support::FakeGroundWorld;
using test_support::FakeTerrainManager;
using test_support::RunTask;
using test_support::TestTrackRenderer;
using EGateType = TrackDefinition::EGateType;
using SamplePoint = TrackRenderer::SamplePoint;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Only position and width matter to these tests; the up normal is a starting value that the spline
// pass replaces with the ground's normal where it finds ground.
void AddCp(TrackDefinition& definition, const Vector3& position, float width = 10.0f)
{
    definition.AddControlPoint(position, Vector3::Up(), EGateType::Both, false, width, 0.0f);
}

class TrackRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScene = &host.GetScenes().CreateScene("course");
        renderer = MakeRenderer();
    }

    TestTrackRenderer* MakeRenderer()
    {
        auto* r = mScene->CreateGameObject("renderer")->AddComponent<TestTrackRenderer>();
        // The layer has to match the fake ground's mask, or the renderer's projection would not
        // find that ground.
        r->TerrainLayer = ground.LayerMask();
        return r;
    }

    // Runs the spline pass to completion and keeps its frame count in lastFrames. A task that
    // never ends leaves run.value empty; it is reported and turned into a failed result, so
    // callers can simply assert on the return value.
    engine::Result<void> Build(TestTrackRenderer* r, TrackDefinition& course, ITerrainManager* terrain = nullptr)
    {
        auto run = RunTask(host, r->Initialize(&course, nullptr, terrain, nullptr));
        EXPECT_TRUE(run.value.has_value()) << "pass did not end";
        lastFrames = run.frames;
        return run.value.value_or(engine::Result<void>::Fail("pass did not end"));
    }
    engine::Result<void> Build(ITerrainManager* terrain = nullptr) { return Build(renderer, definition, terrain); }

    engine::Result<void> RaceLine(TestTrackRenderer* r)
    {
        auto run = RunTask(host, r->RecalculateRaceLine());
        EXPECT_TRUE(run.value.has_value()) << "pass did not end";
        lastFrames = run.frames;
        return run.value.value_or(engine::Result<void>::Fail("pass did not end"));
    }

    // Reads the fixture's own renderer; tests that make further renderers have to ask those for
    // their samples.
    const std::vector<SamplePoint>& Samples() const { return renderer->SamplePoints(); }
    // Meaningful only after Build, because the spline pass assigns the indices.
    int SampleIndex(int cp) const { return definition.GetCp(cp)->SampleIndex; }

    engine::HeadlessHost host;
    FakeGroundWorld ground;
    TrackDefinition definition;
    TestTrackRenderer* renderer = nullptr;
    int lastFrames = 0;

private:
    engine::Scene* mScene = nullptr;
};

// ---- Spline pass -------------------------------------------------------------------------------------------------

TEST_F(TrackRendererTest, SampleCountFollowsSpanLengths)
{
    struct Case
    {
        std::vector<Vector3> points;
        int samples;
    };
    // The expected count is one plus, for each span, its length over 2 m cut to a whole number,
    // but at least two. A span of 10.9 m gives trunc(5.45) = 5, so 6 samples in all.
    const std::vector<Case> cases = {
        {{{0, 0, 0}, {0, 0, 3}}, 3},                      // 1 + max(2, 1)
        {{{0, 0, 0}, {0, 0, 10.9f}}, 6},                  // 1 + 5
        {{{0, 0, 0}, {0, 0, 10}, {4, 0, 20}}, 11},        // 1 + 5 + trunc(10.77 / 2)
        {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, 7} // three short spans of two samples each
    };
    for (const Case& c : cases)
    {
        TrackDefinition course;
        for (const Vector3& p : c.points)
        {
            AddCp(course, p);
        }
        TestTrackRenderer* r = MakeRenderer();
        ASSERT_TRUE(Build(r, course));
        const auto& samples = r->SamplePoints();
        EXPECT_EQ(static_cast<int>(samples.size()), c.samples) << "points: " << c.points.size();
        EXPECT_EQ(course.GetCp(0)->SampleIndex, 0);
        for (std::size_t k = 1; k < c.points.size(); ++k)
        {
            // The minimum of two samples per span keeps the indices strictly rising, even for
            // spans of 1 m.
            EXPECT_GT(course.GetCp(static_cast<int>(k))->SampleIndex,
                      course.GetCp(static_cast<int>(k) - 1)->SampleIndex);
        }
    }
}

TEST_F(TrackRendererTest, DistanceIsTheRunningSumOfChordsOnTheGround)
{
    ground.Height = [](float x, float z) { return 0.3f * z + 0.1f * x; };
    AddCp(definition, {0, 50, 0});
    AddCp(definition, {10, 50, 40});
    AddCp(definition, {-5, 50, 90});
    ASSERT_TRUE(Build());

    const auto& samples = Samples();
    ASSERT_GE(samples.size(), 5u);
    EXPECT_EQ(samples[0].Distance, 0.0f);
    // Summed in float and in sample order, just as the course is expected to do it; the exact
    // comparison below would break if either side added in another order or precision.
    float sum = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        sum += Vector3::Distance(samples[i - 1].Position, samples[i].Position);
        EXPECT_EQ(samples[i].Distance, sum) << "sample " << i;
        const Vector3& p = samples[i].Position;
        EXPECT_FLOAT_EQ(p.y, 0.3f * p.z + 0.1f * p.x) << "sample " << i << " lies on the ground";
    }
    EXPECT_EQ(renderer->Length(), sum);
    // The control points were projected onto the ground as well.
    EXPECT_FLOAT_EQ(definition.GetCp(1)->Position.y, 0.3f * 40.0f + 0.1f * 10.0f);
}

TEST_F(TrackRendererTest, ProjectionClampsToTheTerrainExtent)
{
    ground.Height = [](float x, float z) { return 0.1f * x + 0.2f * z; };
    FakeTerrainManager terrain;
    terrain.Min = {0, 0, 0};
    terrain.Max = {100, 0, 100};
    AddCp(definition, {150, 3, -20});
    AddCp(definition, {50, 3, 50});
    ASSERT_TRUE(Build(&terrain));

    // x is cut from 150 to 100 and z raised from -20 to 0 before the height is taken, so y is 0.1
    // * 100 + 0 = 10. The unclamped point would give 15 - 4 = 11, as the second half of the test
    // shows.
    const Vector3 clamped = definition.GetCp(0)->Position;
    EXPECT_FLOAT_EQ(clamped.x, 100.0f);
    EXPECT_FLOAT_EQ(clamped.z, 0.0f);
    EXPECT_FLOAT_EQ(clamped.y, 10.0f);

    // Without a terrain manager nothing is clamped.
    TestTrackRenderer* free = MakeRenderer();
    // This renderer was never initialised, so it has no terrain manager; projection works all the
    // same.
    const engine::RaycastHit hit = free->ProjectToGround({150, 3, -20}, 1000.0f);
    EXPECT_FLOAT_EQ(hit.point.x, 150.0f);
    EXPECT_FLOAT_EQ(hit.point.z, -20.0f);
    EXPECT_FLOAT_EQ(hit.point.y, 11.0f);
}

TEST_F(TrackRendererTest, HoleInTheTerrainKeepsThePointWithAnUpwardNormal)
{
    ground.Height = [](float, float) { return 5.0f; };
    // A tilted unit normal, so that a normal taken from the ground cannot be mistaken for the
    // upward fallback.
    ground.Normal = [](float, float) { return Vector3(0.0f, 0.8f, 0.6f); };
    ground.Holes.push_back({-5, 40, 5, 60});
    AddCp(definition, {0, 9, 0});
    AddCp(definition, {0, 7, 50});
    AddCp(definition, {0, 9, 100});
    ASSERT_TRUE(Build());

    const auto* overHole = definition.GetCp(1);
    EXPECT_EQ(overHole->Position, Vector3(0, 7, 50));
    EXPECT_EQ(overHole->Normal, Vector3::Up());
    EXPECT_EQ(definition.GetCp(0)->Position, Vector3(0, 5, 0));
    EXPECT_EQ(definition.GetCp(0)->Normal, Vector3(0.0f, 0.8f, 0.6f));

    // Spline samples above the hole keep their starting height of 0.
    int inHole = 0;
    for (const SamplePoint& s : Samples())
    {
        // The hole spans z 40 to 60. A margin of 1 m on both sides leaves out samples near its
        // edges, where rounding could decide whether they hit; at 2 m spacing about nine samples
        // remain inside.
        if (s.Position.z > 41.0f && s.Position.z < 59.0f)
        {
            EXPECT_EQ(s.Position.y, 0.0f);
            ++inHole;
        }
        else if (s.Position.z < 39.0f || s.Position.z > 61.0f)
        {
            EXPECT_EQ(s.Position.y, 5.0f);
        }
    }
    EXPECT_GT(inHole, 5);
}

TEST_F(TrackRendererTest, WidthsInterpolateByAbsoluteSampleIndex)
{
    AddCp(definition, {0, 0, 0}, 10.0f);
    AddCp(definition, {0, 0, 20}, 20.0f);
    AddCp(definition, {0, 0, 40}, 30.0f);
    ASSERT_TRUE(Build());
    // Two spans of 20 m give 1 + 10 + 10 samples, which puts the control points at indices 0, 10
    // and 20.
    ASSERT_EQ(Samples().size(), 21u);
    ASSERT_EQ(SampleIndex(1), 10);
    ASSERT_EQ(SampleIndex(2), 20);

    for (int s = 0; s < 10; ++s)
    {
        // The blend factor is s / 10, so sample 3 gets 10 + (20 - 10) * 0.3 = 13.
        EXPECT_FLOAT_EQ(Samples()[static_cast<std::size_t>(s)].Width, 10.0f + static_cast<float>(s)) << s;
    }
    // In the second span s / 10 >= 1 everywhere: the end width throughout.
    for (int s = 10; s < 20; ++s)
    {
        EXPECT_FLOAT_EQ(Samples()[static_cast<std::size_t>(s)].Width, 30.0f) << s;
    }
    // The final sample is expected to have width 0, not the 30 of the last control point.
    EXPECT_EQ(Samples()[20].Width, 0.0f);
}

TEST_F(TrackRendererTest, FewerThanTwoControlPointsBuildNothing)
{
    // Too few points count as success with an empty result, not as an error, and each query must
    // then return zero.
    for (int count : {0, 1})
    {
        TrackDefinition course;
        for (int i = 0; i < count; ++i)
        {
            AddCp(course, {0, 3, 0});
        }
        TestTrackRenderer* r = MakeRenderer();
        ASSERT_TRUE(Build(r, course));
        EXPECT_EQ(lastFrames, 0) << "completes at once";
        EXPECT_TRUE(r->SamplePoints().empty());
        EXPECT_EQ(r->Length(), 0.0f);
        std::int32_t index = -1;
        // Progress is distance divided by length, and the length is 0 here; the result still has
        // to be a plain 0 and not NaN.
        EXPECT_EQ(r->GetSplinePosFromWorldPos({0, 0, 5}, index), 0.0f);
        EXPECT_EQ(r->GetTrackSplinePos(3.0f), Vector3::Zero());
        EXPECT_EQ(r->GetClosestPointOnRaceLine({1, 0, 1}), Vector3::Zero());
        EXPECT_EQ(r->GetBounds().Size(), Vector3::Zero());
        EXPECT_TRUE(RaceLine(r));
    }
}

TEST_F(TrackRendererTest, CoincidingControlPointsGiveFiniteSamples)
{
    // The doubled points make spans of zero length, where normalising a direction or dividing by a
    // chord could produce NaN. The course as a whole still has length, so it must build.
    AddCp(definition, {0, 0, 0});
    AddCp(definition, {0, 0, 0});
    AddCp(definition, {0, 0, 30});
    AddCp(definition, {0, 0, 30});
    AddCp(definition, {10, 0, 60});
    ASSERT_TRUE(Build());
    ASSERT_TRUE(RaceLine(renderer));

    float previous = 0.0f;
    for (const SamplePoint& s : Samples())
    {
        EXPECT_TRUE(IsFinite(s.Position));
        EXPECT_TRUE(std::isfinite(s.Distance));
        EXPECT_TRUE(std::isfinite(s.RaceLineDist));
        EXPECT_TRUE(IsFinite(s.Normal));
        // Not strictly greater: samples of a zero-length span may share one distance.
        EXPECT_GE(s.Distance, previous);
        previous = s.Distance;
        std::int32_t index = -1;
        EXPECT_TRUE(std::isfinite(renderer->GetSplinePosFromWorldPos(s.Position, index)));
    }
}

TEST_F(TrackRendererTest, AllControlPointsOnOneSpotFailTheSplinePass)
{
    AddCp(definition, {4, 0, 4});
    AddCp(definition, {4, 0, 4});
    // The capture has to exist before Build to catch the message. Unlike the doubled points above,
    // this course has no length at all, so the pass fails and leaves no samples.
    engine::LogCapture log;
    const engine::Result<void> result = Build();
    EXPECT_FALSE(result);
    EXPECT_TRUE(Samples().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "course spline could not be fitted"));
}

// ---- Race line ---------------------------------------------------------------------------------------------------

TEST_F(TrackRendererTest, StraightCourseHasACentredRaceLine)
{
    for (int i = 0; i < 5; ++i)
    {
        AddCp(definition, {0, 0, 40.0f * static_cast<float>(i)}, 12.0f);
    }
    ASSERT_TRUE(Build());
    ASSERT_TRUE(RaceLine(renderer));

    for (std::size_t i = 0; i < Samples().size(); ++i)
    {
        EXPECT_NEAR(Samples()[i].RaceLineDist, 0.0f, 1e-4f) << i;
        // A sample's normal points sideways, to the right of travel, while a control point's
        // normal is that of the ground.
        EXPECT_NEAR(Samples()[i].Normal.x, 1.0f, 1e-5f) << "right of +z is +x";
        EXPECT_NEAR(renderer->GetSignedCurveAngle(static_cast<int>(i)), 0.0f, 1e-3f) << i;
    }
    for (int k = 0; k < 5; ++k)
    {
        const Vector3 deviation = renderer->GetCurveRacelineDeviationPoint(k, 8.0f);
        // With no curve there is nothing to deviate from, so the point asked for falls on the
        // control point itself.
        EXPECT_NEAR((deviation - definition.GetCp(k)->Position).Magnitude(), 0.0f, 1e-3f) << k;
    }
}

TEST_F(TrackRendererTest, RaceLineCutsToTheInsideOfACurveWithinHalfTheWidth)
{
    // A right-hand bend: heading +z, then turning towards +x.
    const float width = 10.0f;
    AddCp(definition, {0, 0, 0}, width);
    AddCp(definition, {0, 0, 40}, width);
    AddCp(definition, {0, 0, 80}, width);
    AddCp(definition, {25, 0, 110}, width);
    AddCp(definition, {65, 0, 120}, width);
    AddCp(definition, {105, 0, 120}, width);
    ASSERT_TRUE(Build());
    ASSERT_TRUE(RaceLine(renderer));

    // Control point 3 lies in the middle of the bend, where the offset towards the inside should
    // be clear.
    const int apex = SampleIndex(3);
    EXPECT_GT(renderer->GetSignedCurveAngle(apex), 0.0f) << "a turn towards the right normal is positive";
    EXPECT_EQ(renderer->GetSignedCurveAngle(0), 0.0f);
    EXPECT_EQ(renderer->GetSignedCurveAngle(1), 0.0f);
    float largest = 0.0f;
    for (const SamplePoint& s : Samples())
    {
        // Offsets are measured from the centre line, so half of the 10 m width, 5 m to either
        // side, is the edge of the course.
        EXPECT_LE(std::fabs(s.RaceLineDist), width / 2.0f);
        // Keeps the sign: positive offsets lie along the right-hand normal, so only shifts to the
        // inside of this bend raise the value.
        largest = std::max(largest, s.RaceLineDist);
    }
    EXPECT_GT(Samples()[static_cast<std::size_t>(apex)].RaceLineDist, 0.5f) << "towards the inside (right)";
    EXPECT_GT(largest, 1.0f);
}

// The expected values show smoothing in place: two taps read entries already smoothed, two read
// entries still at 1, and the index is clamped at the start. Sample 0 gives 4 / 5 = 0.8, sample 1
// (0.8 + 0.8 + 1 + 1) / 5 = 0.72, sample 2 (0.72 + 0.8 + 1 + 1) / 5 = 0.704.
TEST(TrackRendererSmoothing, FourTapsDividedByFive)
{
    std::vector<SamplePoint> samples(40);
    for (SamplePoint& s : samples)
    {
        s.RaceLineDist = 1.0f;
    }
    TrackRenderer::SmoothRaceLineOffsets(samples);
    EXPECT_FLOAT_EQ(samples[0].RaceLineDist, 0.8f);
    EXPECT_FLOAT_EQ(samples[1].RaceLineDist, 0.72f);
    EXPECT_FLOAT_EQ(samples[2].RaceLineDist, 0.704f);
    // Far from the start the value settles where x = (2x + 2) / 5, which is 2/3. The divisor of
    // five for four taps therefore pulls even constant offsets towards the centre.
    EXPECT_NEAR(samples[30].RaceLineDist, 2.0f / 3.0f, 1e-4f);
}

// ---- Time slicing -----------------------------------------------------------------------------------------------

void AddWindingCourse(TrackDefinition& course)
{
    // About 2.4 km: 1,200 samples at 2 m.
    for (int i = 0; i < 60; ++i)
    {
        // Everything depends on i alone, so two calls yield identical courses. The bends swing 30
        // m to each side about every nine points, and the widths cycle through 8, 9, 10 and 11.
        const float z = 40.0f * static_cast<float>(i);
        const float x = 30.0f * std::sin(static_cast<float>(i) * 0.7f);
        AddCp(course, {x, 0, z}, 8.0f + static_cast<float>(i % 4));
    }
}

TEST_F(TrackRendererTest, YieldingPassesComputeTheSameCourse)
{
    ground.Height = [](float x, float z) { return 0.4f * z + 3.0f * std::sin(x * 0.05f); };
    // A clock that stands still never uses up the budget, so the first renderer finishes without
    // waiting; the jumping one forces waits throughout the same work.
    engine::ManualMillisecondClock still;
    test_support::JumpingClock jumping(7);

    // Each renderer needs its own definition, because the spline pass writes positions and sample
    // indices into it.
    TrackDefinition courseA;
    TrackDefinition courseB;
    AddWindingCourse(courseA);
    AddWindingCourse(courseB);
    TestTrackRenderer* steady = MakeRenderer();
    TestTrackRenderer* sliced = MakeRenderer();
    // The renderers get pointers to these local clocks, which therefore have to outlive the
    // passes, and they must be set before Build starts.
    steady->SetBudgetClock(&still);
    sliced->SetBudgetClock(&jumping);

    ASSERT_TRUE(Build(steady, courseA));
    EXPECT_EQ(lastFrames, 0);
    ASSERT_TRUE(RaceLine(steady));
    EXPECT_EQ(steady->BudgetWaits(), 0);

    ASSERT_TRUE(Build(sliced, courseB));
    EXPECT_GT(lastFrames, 5) << "spread over several frames";
    ASSERT_TRUE(RaceLine(sliced));
    EXPECT_GT(sliced->BudgetWaits(), 20);

    const auto& a = steady->SamplePoints();
    const auto& b = sliced->SamplePoints();
    ASSERT_GT(a.size(), 1000u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Compares raw bytes, so even a difference in the last bit shows up. Padding would be
        // compared too: a new SamplePoint member that introduces some could fail this although the
        // values agree.
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(SamplePoint)), 0) << "sample " << i;
    }
    for (int k = 0; k < 60; ++k)
    {
        ASSERT_EQ(courseA.GetCp(k)->SampleIndex, courseB.GetCp(k)->SampleIndex);
        ASSERT_EQ(std::memcmp(&courseA.GetCp(k)->Position, &courseB.GetCp(k)->Position, sizeof(Vector3)), 0);
    }
}

TEST_F(TrackRendererTest, DestroyingTheRendererDuringAPassEndsIt)
{
    test_support::JumpingClock jumping(30);
    AddWindingCourse(definition);
    renderer->SetBudgetClock(&jumping);
    std::optional<engine::Result<void>> result;
    // Started by hand instead of through Build, which would run the pass to its end; Capture
    // stores the outcome in result, which must outlive the task.
    engine::TaskHandle handle = host.GetScheduler().Start(
        test_support::detail::Capture(renderer->Initialize(&definition, nullptr, nullptr, nullptr), &result));
    ASSERT_TRUE(handle.IsRunning());
    // The renderer pointer dangles from here on, so the rest of the test uses only the handle and
    // the result.
    engine::DestroyImmediate(renderer->GetGameObject());
    // The limit of five frames keeps a pass that fails to notice the destruction from hanging the
    // test.
    for (int i = 0; i < 5 && handle.IsRunning(); ++i)
    {
        host.Step(1.0 / 60.0);
    }
    ASSERT_TRUE(result.has_value());
    // The pass has to end with a failed result, so that a caller waiting for it is told instead of
    // being left without an answer.
    EXPECT_FALSE(*result);
}

// ---- Queries ----------------------------------------------------------------------------------------------------

class StraightCourseTest : public TrackRendererTest
{
protected:
    void SetUp() override
    {
        // Has to come first, since it creates the scene and the renderer that Build uses.
        TrackRendererTest::SetUp();
        AddCp(definition, {0, 0, 0});
        AddCp(definition, {0, 0, 50});
        AddCp(definition, {0, 0, 100});
        ASSERT_TRUE(Build());
        // Two spans of 50 m give 1 + 25 + 25 samples, so sample i lies at z = 2i; the query tests
        // rely on this. A failed assertion here also skips the test body.
        ASSERT_EQ(Samples().size(), 51u);
        ASSERT_TRUE(RaceLine(renderer));
    }
};

TEST_F(StraightCourseTest, ProgressQueries)
{
    const float length = renderer->Length();
    ASSERT_NEAR(length, 100.0f, 1e-3f);
    struct Case
    {
        Vector3 position;
        std::int32_t startIndex;
        float expected;
        std::int32_t endIndex;
    };
    // A start index of -1 asks for a search of the whole course, any other value for a walk from
    // that sample. The index returned is the sample at or before the position: z = 41 lies between
    // samples 20 (40 m) and 21 (42 m), giving index 20 and progress 41 / 100. Positions off either
    // end are held at 0 or 1.
    const std::vector<Case> cases = {
        {Samples()[20].Position, 20, Samples()[20].Distance / length, 20}, // on a sample, no walk
        {Samples()[20].Position, -1, Samples()[20].Distance / length, 20}, // fresh search
        {{3, 0, 41}, 20, 0.41f, 20},                                       // beside the course
        {{0, 0, 0}, -1, 0.0f, 0},                                          // the very start
        {{0, 0, 100}, -1, 1.0f, 50},                                       // the very end
        {{0, 0, -10}, 0, 0.0f, 0},                                         // before the start
        {{0, 0, 112}, 50, 1.0f, 50},                                       // beyond the end
    };
    for (const Case& c : cases)
    {
        std::int32_t index = c.startIndex;
        const float progress = renderer->GetSplinePosFromWorldPos(c.position, index);
        EXPECT_NEAR(progress, c.expected, 1e-4f) << c.position.z;
        EXPECT_EQ(index, c.endIndex) << c.position.z;
    }
    std::int32_t index = -1;
    EXPECT_EQ(renderer->GetSplinePosFromWorldPos({0, 0, 0}, index), 0.0f);
    // The previous call wrote the sample it found into index, so it is reset to force another full
    // search. Both ends must be met exactly, not just nearly.
    index = -1;
    EXPECT_EQ(renderer->GetSplinePosFromWorldPos({0, 0, 100}, index), 1.0f);
}

TEST_F(StraightCourseTest, LongWalksAreLogged)
{
    engine::LogCapture log;
    // From sample 8 to sample 20 is a walk of 12 steps, the number the log line must name.
    std::int32_t index = 8;
    renderer->GetSplinePosFromWorldPos(Samples()[20].Position, index);
    EXPECT_EQ(index, 20);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Info, "getsplinepos, performed 12 steps"));

    // Drops the line from the first walk, which would otherwise count against the silent one.
    log.Clear();
    index = 15;
    renderer->GetSplinePosFromWorldPos(Samples()[20].Position, index);
    EXPECT_EQ(log.Lines().size(), 0u) << "five steps are not logged";
}

TEST_F(StraightCourseTest, CentreLineAtADistance)
{
    EXPECT_EQ(renderer->GetTrackSplinePos(-5.0f), Samples().front().Position);
    EXPECT_EQ(renderer->GetTrackSplinePos(150.0f), Samples().back().Position);
    // Halfway between samples 20 and 21, so the position has to be interpolated; distances outside
    // the course give the first or last sample.
    const Vector3 mid = renderer->GetTrackSplinePos(41.0f);
    EXPECT_NEAR(mid.z, 41.0f, 1e-3f);
    EXPECT_NEAR(mid.x, 0.0f, 1e-4f);

    Vector3 position;
    Vector3 tangent;
    renderer->GetTrackSplinePosTan(41.0f, position, tangent);
    EXPECT_NEAR(position.z, 41.0f, 1e-3f);
    EXPECT_NEAR(tangent.z, 1.0f, 1e-5f);
    // Past the end the position stops at the last sample, but the tangent must still be a usable
    // unit direction.
    renderer->GetTrackSplinePosTan(500.0f, position, tangent);
    EXPECT_EQ(position, Samples().back().Position);
    EXPECT_NEAR(tangent.z, 1.0f, 1e-5f);
}

TEST_F(StraightCourseTest, SamplesAndControlPointsAround)
{
    // z = 61 is equally far from samples 30 and 31, and the lower index is expected.
    EXPECT_EQ(renderer->GetClosestSampleOnTrackSpline({2, 0, 61}), 30);
    EXPECT_EQ(renderer->GetClosestSampleOnTrackSpline({-1, 0, -30}), 0);

    struct Case
    {
        int sample;
        int cp;
    };
    // The control points sit at samples 0, 25 and 50. A sample that lies on one returns that
    // point, so 25 gives 1 and 26 gives 2; index 51, one past the last sample, stays at the last
    // point.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 1}, {25, 1}, {26, 2}, {50, 2}, {51, 2}})
    {
        EXPECT_EQ(renderer->GetNextCpFromSampleIndex(c.sample), c.cp) << c.sample;
    }

    const Vector3 onRaceLine = renderer->GetClosestPointOnRaceLine({3, 0, 41});
    EXPECT_NEAR(onRaceLine.x, 0.0f, 1e-3f);
    EXPECT_NEAR(onRaceLine.z, 41.0f, 1e-2f);

    Vector3 startPosition;
    Vector3 startDirection;
    renderer->GetStartPosition(startPosition, startDirection);
    // The start is at the second control point, not at the first, and its direction is kept level.
    EXPECT_EQ(startPosition, definition.GetCp(1)->Position);
    EXPECT_NEAR(startDirection.z, 1.0f, 1e-5f);
    EXPECT_EQ(startDirection.y, 0.0f);

    const engine::Bounds bounds = renderer->GetBounds();
    EXPECT_NEAR(bounds.Min().z, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.Max().z, 100.0f, 1e-3f);

    // The two end samples have a neighbour on one side only, yet need a full tangent.
    const Vector3 first = renderer->GetSamplePointTangent(0);
    const Vector3 last = renderer->GetSamplePointTangent(50);
    EXPECT_NEAR(first.z, 1.0f, 1e-5f);
    EXPECT_NEAR(last.z, 1.0f, 1e-5f);
}

TEST_F(StraightCourseTest, RefreshSinglePointReprojectsThatPointOnly)
{
    // Raised after the course was built at height 0, so a height of 2 reveals which points were
    // projected again.
    ground.Height = [](float, float) { return 2.0f; };
    TrackDefinition::ControlPoint* moved = definition.GetCp(1);
    moved->Position = {5, 40, 50};
    auto run = RunTask(host, renderer->RefreshSinglePoint(moved));
    ASSERT_TRUE(run.value.has_value() && *run.value);
    // The ray starts 50 m above the point, at 90 m, and its 100 m reach down to -10 m, which
    // includes the ground at 2 m.
    EXPECT_EQ(moved->Position, Vector3(5, 2, 50));
    EXPECT_EQ(definition.GetCp(0)->Position.y, 0.0f) << "other points keep their projection";

    moved->Position = {5, 200, 50}; // the 100 m ray from 250 m ends at 150 m
    run = RunTask(host, renderer->RefreshSinglePoint(moved));
    // A ray that finds no ground is treated like one over a hole: the position stays and the
    // normal turns upward.
    EXPECT_EQ(moved->Position, Vector3(5, 200, 50));
    EXPECT_EQ(moved->Normal, Vector3::Up());
}

} // namespace
} // namespace korveld
