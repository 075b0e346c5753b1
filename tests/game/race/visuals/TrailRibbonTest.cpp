// One ski's track: starts invisible, fixes points a metre apart or where it turns, stops where the ski lifts off,
// and keeps the newest points of its ring without ever joining the newest to the oldest.

#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/race/visuals/TrailRibbon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;

class TrailRibbonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ribbon = scene.CreateGameObject("Ribbon")->AddComponent<TrailRibbon>();
        ribbon->Setup(std::make_shared<engine::Material>("Korveld/Track Decal"), 0, {1, 1, 0, 0});
    }

    /// The ski's edges at `z` metres along a straight track.
    void At(float z, Vector3& left, Vector3& right) const
    {
        left = Vector3(-0.05f, 0.0f, z);
        right = Vector3(0.05f, 0.0f, z);
    }
    void Prolong(float z, float alpha = 0.8f)
    {
        Vector3 left, right;
        At(z, left, right);
        ribbon->ProlongRibbon(left, right, Vector3::Up(), Vector2(0.5f, 0.5f), alpha, alpha, 0.0f);
    }
    float AlphaOf(int point, int side = 0) const
    {
        return ribbon->Colors()[static_cast<std::size_t>(2 * point + side)].a;
    }

    engine::Scene scene{"ribbon"};
    TrailRibbon* ribbon = nullptr;
};

TEST_F(TrailRibbonTest, AStartIsTwoInvisiblePointsAndTheFirstProlongFixesOneAtOnce)
{
    Vector3 left, right;
    At(0.0f, left, right);
    ribbon->StartRibbon(left, right, Vector3::Up(), Vector2(), false);
    EXPECT_TRUE(ribbon->IsStarted());
    EXPECT_EQ(ribbon->CurrentPoint(), 2);
    EXPECT_EQ(AlphaOf(1), 0.0f);
    EXPECT_EQ(AlphaOf(2), 0.0f);
    // The first prolong turns away from the hidden point before the start and fixes a point, even a short way on;
    // then the two coinciding start points are the reference points, the angle test answers 3, and the next
    // prolong fixes one too.
    Prolong(0.3f);
    EXPECT_EQ(ribbon->CurrentPoint(), 3);
    EXPECT_FLOAT_EQ(ribbon->GetPreviousPointAngle(left, right), 3.0f);
    Prolong(0.4f);
    EXPECT_EQ(ribbon->CurrentPoint(), 4);
    // Straight on, the newest point follows the ski until it is a metre from the last fixed one.
    Prolong(0.9f);
    EXPECT_EQ(ribbon->CurrentPoint(), 4);
    EXPECT_FLOAT_EQ(ribbon->Vertices()[8].z, 0.9f);
    Prolong(1.45f);
    EXPECT_EQ(ribbon->CurrentPoint(), 5);
    EXPECT_FLOAT_EQ(AlphaOf(5), 0.8f);
    // Texture length runs with the distance.
    EXPECT_NEAR(ribbon->Uvs()[10].y, (0.3f + 0.4f + 1.15f) * ribbon->UvScale, 1e-4f);
}

TEST_F(TrailRibbonTest, ATurnOfTwoDegreesFixesAPointEarly)
{
    Vector3 left, right;
    At(0.0f, left, right);
    ribbon->StartRibbon(left, right, Vector3::Up(), Vector2(), false);
    for (float z : {0.5f, 1.6f, 2.7f, 3.2f})
    {
        Prolong(z);
    }
    ASSERT_EQ(ribbon->CurrentPoint(), 6);
    // Straight on and less than a metre from the last fixed point (2.7 m): the newest point follows.
    Prolong(3.5f);
    EXPECT_EQ(ribbon->CurrentPoint(), 6);
    // As far, but turned by 5 degrees: a new point.
    const float angle = 5.0f * 3.14159265f / 180.0f;
    const Vector3 turn(0.8f * std::sin(angle), 0.0f, 2.7f + 0.8f * std::cos(angle));
    ribbon->ProlongRibbon(turn + Vector3(-0.05f, 0, 0), turn + Vector3(0.05f, 0, 0), Vector3::Up(), Vector2(), 1, 1,
                          0);
    EXPECT_EQ(ribbon->CurrentPoint(), 7);
}

TEST_F(TrailRibbonTest, TouchingDownAndLiftingOffAtOnceDrawsNothing)
{
    Vector3 left, right;
    At(0.0f, left, right);
    ribbon->StartRibbon(left, right, Vector3::Up(), Vector2(), false);
    ribbon->StopRibbon(left, right, Vector3::Up(), Vector2(), false);
    EXPECT_FALSE(ribbon->IsStarted());
    for (float alpha : {AlphaOf(1), AlphaOf(1, 1), AlphaOf(2), AlphaOf(3)})
    {
        EXPECT_EQ(alpha, 0.0f);
    }
    // The next touchdown starts a separate strip in the same ring.
    ribbon->StartRibbon(left, right, Vector3::Up(), Vector2(), false);
    EXPECT_EQ(ribbon->CurrentPoint(), 5);
}

TEST_F(TrailRibbonTest, TheRingKeepsTheNewestPointsAndNeverJoinsTheNewestToTheOldest)
{
    Vector3 left, right;
    At(0.0f, left, right);
    ribbon->StartRibbon(left, right, Vector3::Up(), Vector2(), false);
    // Well over 500 fixed points, one per metre.
    for (int i = 1; i <= 620; ++i)
    {
        Prolong(static_cast<float>(i) * 1.01f);
    }
    const int current = ribbon->CurrentPoint();
    const int next = (current + 1) % TrailRibbon::MAX_POINTS;
    // The point after the newest is hidden far below and fully transparent: the quads from the newest point to it
    // and from it to the oldest draw nothing.
    EXPECT_LT(ribbon->Vertices()[static_cast<std::size_t>(2 * next)].y, -500.0f);
    EXPECT_EQ(AlphaOf(next), 0.0f);
    EXPECT_EQ(AlphaOf(next, 1), 0.0f);
    EXPECT_EQ(AlphaOf((next + 1) % TrailRibbon::MAX_POINTS), 0.0f) << "the oldest point's edge fades too";
    // The newest points are all there, the oldest track is gone.
    EXPECT_NEAR(ribbon->Vertices()[static_cast<std::size_t>(2 * current)].z, 620 * 1.01f, 1e-3f);
    float lowest = 1e9f;
    for (int p = 0; p < TrailRibbon::MAX_POINTS; ++p)
    {
        const Vector3& v = ribbon->Vertices()[static_cast<std::size_t>(2 * p)];
        if (v.y > -1.0f)
        {
            lowest = std::min(lowest, v.z);
        }
    }
    EXPECT_GT(lowest, 100.0f);
    // Quads wrap: the last quad joins point 499 to point 0.
    const auto& t = ribbon->Triangles();
    EXPECT_EQ(t[499 * 6 + 0], 998);
    EXPECT_EQ(t[499 * 6 + 1], 0);
    EXPECT_EQ(t[499 * 6 + 5], 1);
}

} // namespace
} // namespace korveld
