/*
 * Checks how CameraPath turns its points into samples, eases a time between 0 and 1 along them,
 * and falls back to the origin when the points span no length.
 */
#include "game/world/CameraPath.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

class CameraPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = host.GetScenes().CreateScene("cameras").CreateGameObject("path")->AddComponent<CameraPath>();
    }

    engine::HeadlessHost host;
    CameraPath* path = nullptr;
};

TEST_F(CameraPathTest, ResamplesAtTheResolutionAndEasesAlongIt)
{
    path->Points = {{0, 0, 0}, {0, 0, 10.5f}};
    // Points is assigned directly and no rebuild call follows, so the path has to resample by
    // itself before Samples and Length are read.
    const Vector3 middle = path->GetPosition(0.5f);
    ASSERT_EQ(path->Samples().size(), 11u);
    EXPECT_FLOAT_EQ(path->Length(), 10.5f);
    // a = 0.5 * 10.5 = 5.25: a quarter of the way from sample 5 to sample 6.
    const auto& samples = path->Samples();
    EXPECT_EQ(middle, Vector3::Lerp(samples[5], samples[6], 0.25f));
    EXPECT_EQ(path->GetPosition(0.0f), samples[0]);
    EXPECT_EQ(path->GetPosition(1.0f), samples[10]) << "a = 10.5 is limited to the last sample";
    // A time past 1 ends on the last sample as well.
    EXPECT_EQ(path->GetPosition(2.0f), samples[10]);
    // Eased: a tenth of the time covers less than a tenth of the way.
    EXPECT_LT(path->GetPosition(0.1f).z, 1.05f * 0.5f);
}

TEST_F(CameraPathTest, FewerThanTwoPointsGiveTheOrigin)
{
    EXPECT_EQ(path->GetPosition(0.5f), Vector3::Zero());
    path->Points = {{4, 5, 6}};
    EXPECT_EQ(path->GetPosition(0.5f), Vector3::Zero());
    EXPECT_EQ(path->Length(), 0.0f);
    // Two points are enough in number, yet the length between them is 0, so the answer must match
    // that for too few points.
    path->Points = {{4, 5, 6}, {4, 5, 6}};
    EXPECT_EQ(path->GetPosition(0.5f), Vector3::Zero()) << "coinciding points have no length";
}

} // namespace
} // namespace korveld
