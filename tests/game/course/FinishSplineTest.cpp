/*
 * Checks how a few authored points become a path that is read by distance. The fixture puts a
 * spline on an object in a headless scene, next to a fake ground whose height a test can set. Most
 * tests fill Points directly and call Init to rebuild the samples before asking for a position,
 * direction or curvature. AddPoint is tested apart, because it moves a point onto the ground as it
 * is added.
 */
#include "game/course/FinishSpline.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;

class FinishSplineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        object = host.GetScenes().CreateScene("finish").CreateGameObject("runout");
        spline = object->AddComponent<FinishSpline>();
    }

    engine::HeadlessHost host;
    test_support::FakeGroundWorld ground;
    engine::GameObject* object = nullptr;
    FinishSpline* spline = nullptr;
};

TEST_F(FinishSplineTest, SamplesAboutOnePerMetre)
{
    spline->Points = {{0, 0, 0}, {0, 0, 10.7f}};
    spline->Init();
    ASSERT_TRUE(spline->IsValid());
    // A span of 10.7 m is cut to 10 whole steps, hence 11 samples, and the length counts those
    // steps rather than the 10.7 m.
    EXPECT_EQ(spline->SamplePoints().size(), 11u);
    EXPECT_EQ(spline->GetLength(), 10.0f);

    const auto& samples = spline->SamplePoints();
    EXPECT_EQ(spline->GetPosition(0.0f), samples.front());
    EXPECT_EQ(spline->GetPosition(spline->GetLength()), samples.back());
    EXPECT_EQ(spline->GetPosition(-3.0f), samples.front());
    EXPECT_EQ(spline->GetPosition(99.0f), samples.back());
    const Vector3 between = spline->GetPosition(4.25f);
    // Distance 4.25 lies a quarter of the way from sample 4 to sample 5.
    EXPECT_EQ(between, Vector3::Lerp(samples[4], samples[5], 0.25f));

    Vector3 position;
    Vector3 direction;
    float curvature = 1.0f;
    spline->GetSplineData(spline->GetLength(), position, direction, curvature);
    EXPECT_EQ(position, samples.back());
    // The last sample has no successor, so the direction there comes from the final pair.
    EXPECT_EQ(direction, (samples[10] - samples[9]).Normalized());
    EXPECT_EQ(curvature, 0.0f);
}

TEST_F(FinishSplineTest, CurvatureSignFollowsTheTurn)
{
    struct Case
    {
        float endX;
        int sign;
    };
    // Heading +z: turning towards +x is a turn to the right.
    for (const Case& c : {Case{0.0f, 0}, Case{8.0f, -1}, Case{-8.0f, 1}})
    {
        spline->Points = {{0, 0, 0}, {0, 0, 10}, {c.endX, 0, 20}};
        spline->Init();
        Vector3 position;
        Vector3 direction;
        float curvature = 0.0f;
        // Distance 10 is near the middle point, where the path bends.
        spline->GetSplineData(10.0f, position, direction, curvature);
        if (c.sign == 0)
        {
            EXPECT_NEAR(curvature, 0.0f, 1e-5f);
        }
        else
        {
            // Multiplying by the expected sign lets one check serve both turns: a right turn must
            // be negative, a left turn positive.
            EXPECT_GT(curvature * static_cast<float>(c.sign), 1e-4f) << c.endX;
        }
        EXPECT_NEAR(direction.Magnitude(), 1.0f, 1e-5f);
    }
}

TEST_F(FinishSplineTest, SamplesSnapOnlyToGroundWithinFiveMetres)
{
    ground.Height = [](float, float) { return 1.0f; };
    // These points are 3 m above the ground and snap to it; the later ones at y = 20 are 19 m
    // above and keep their height.
    spline->Points = {{0, 4, 0}, {0, 4, 10}};
    spline->Init();
    for (const Vector3& s : spline->SamplePoints())
    {
        EXPECT_EQ(s.y, 1.0f);
    }
    spline->Points = {{0, 20, 0}, {0, 20, 10}};
    spline->Init();
    for (const Vector3& s : spline->SamplePoints())
    {
        EXPECT_EQ(s.y, 20.0f) << "no surface within 5 m of the guess";
    }
}

TEST_F(FinishSplineTest, FewerThanTwoPointsBuildNoPath)
{
    object->GetTransform()->SetPosition({3, 4, 5});
    // A valid path is built first, so the next Init has to discard it and not just skip building.
    spline->Points = {{0, 0, 0}, {0, 0, 10}};
    spline->Init();
    ASSERT_TRUE(spline->IsValid());
    spline->Points = {{7, 0, 7}};
    spline->Init();
    EXPECT_FALSE(spline->IsValid());
    EXPECT_EQ(spline->GetLength(), 0.0f);
    EXPECT_EQ(spline->GetPosition(2.0f), Vector3(7, 0, 7));

    spline->Points.clear();
    spline->Init();
    Vector3 position;
    Vector3 direction;
    float curvature = 1.0f;
    spline->GetSplineData(1.0f, position, direction, curvature);
    // With no points left, the object's own position and a forward direction stand in.
    EXPECT_EQ(position, Vector3(3, 4, 5));
    EXPECT_EQ(direction, Vector3::Forward());
    EXPECT_EQ(curvature, 0.0f);
}

TEST_F(FinishSplineTest, AuthoredPointsSnapToTheSurfaceBelow)
{
    ground.Height = [](float, float z) { return 100.0f - 0.5f * z; };
    spline->AddPoint({0, 300, 0});
    spline->AddPoint({0, 0, 20});
    ASSERT_EQ(spline->Points.size(), 2u);
    // No five-metre limit applies here: the first point drops 200 m. The second starts below the
    // surface and rises to 100 - 0.5 * 20 = 90.
    EXPECT_EQ(spline->Points[0], Vector3(0, 100, 0));
    EXPECT_EQ(spline->Points[1], Vector3(0, 90, 20));
}

} // namespace
} // namespace korveld
