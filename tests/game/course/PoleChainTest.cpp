#include "game/course/PoleChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;

void ExpectAngles(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " joint " << i;
    }
}

TEST(PoleChain, HitBendsEveryJointBelowTheTopByARunningCappedSum)
{
    struct Case
    {
        const char* name;
        float strength;
        float limit;
        std::vector<float> before;
        std::vector<float> after;
    };
    const Case cases[] = {
        // Four segments: the taper is 1, 0.75, 0.5, 0.25 of the strength.
        {"at rest", 0.1f, 10.0f, {0, 0, 0, 0, 0}, {0.1f, 0.175f, 0.225f, 0.25f, 0}},
        // Joint 0 takes the sum as it is; later joints the sum minus their angle before the hit; the top keeps its.
        {"swinging", 0.1f, 10.0f, {0.05f, 0.1f, 0.1f, 0.1f, 0.3f}, {0.1f, 0.075f, 0.125f, 0.15f, 0.3f}},
        {"capped", 0.1f, 0.2f, {0, 0, 0, 0, 0}, {0.1f, 0.175f, 0.2f, 0.2f, 0}},
        // Bending the other way: the limit caps only from above.
        {"negative", -0.07f, 0.2f, {0, 0, 0, 0, 0}, {-0.07f, -0.1225f, -0.1575f, -0.175f, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> angles = c.before;
        PoleChain::ApplyHit(angles, c.strength, c.limit);
        ExpectAngles(angles, c.after, c.name);
    }
}

TEST(PoleChain, OneIntegrationStep)
{
    struct Case
    {
        const char* name;
        std::vector<float> angles;
        std::vector<float> prev;
        float spring;
        float damper;
        float limit;
        std::vector<float> angles1;
        std::vector<float> prev1;
        float maxAcceleration;
    };
    // dt = 0.02 s throughout.
    const Case cases[] = {
        // acc = -60 * 0.1 = -6 at joint 0; the top gets no spring of its own, only the coupling -6 * 0.02 *
        // -0.0036 = 0.000432 from below, which it then also carries as velocity within the same step.
        {"spring, top coupled", {0.1f, 0.3f}, {0.1f, 0.3f}, 60, 0, 10, {0.0976f, 0.300864f}, {0.1f, 0.300432f}, 6.0f},
        // v = 1 rad/s: acc = -6 - 4 = -10; a = 0.1 + (1 - 0.2) * 0.02; the top is pushed by 0.00072 twice.
        {"damper", {0.1f, 0}, {0.08f, 0}, 60, 4, 10, {0.116f, 0.00144f}, {0.1f, 0.00072f}, 10.0f},
        // A joint that would pass the limit stops at it and loses its velocity.
        {"limit", {0.5f, 0}, {0.3f, 0}, 0, 0, 0.6f, {0.6f, 0}, {0.6f, 0}, 0.0f},
        {"limit negative", {-0.7f, 0}, {-0.7f, 0}, 0, 0, 0.6f, {-0.6f, 0}, {-0.6f, 0}, 0.0f},
        // The limit holds the cumulative angle: joint 1 may add only 0.1 to joint 0's 0.5.
        {"cumulative", {0.5f, 0.3f, 0}, {0.5f, 0.3f, 0}, 0, 0, 0.6f, {0.5f, 0.1f, 0}, {0.5f, 0.1f, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> angles = c.angles;
        std::vector<float> prev = c.prev;
        float maxAcceleration = 0.0f;
        PoleChain::Integrate(angles, prev, 0.02f, c.spring, c.damper, c.limit, maxAcceleration);
        ExpectAngles(angles, c.angles1, c.name);
        ExpectAngles(prev, c.prev1, c.name);
        EXPECT_NEAR(maxAcceleration, c.maxAcceleration, 1e-5f) << c.name;
    }
}

TEST(PoleChain, MaximumIsSharedAcrossCalls)
{
    std::vector<float> angles = {0.01f, 0};
    std::vector<float> prev = angles;
    float maxAcceleration = 5.0f; // left by an earlier chain of the same step
    PoleChain::Integrate(angles, prev, 0.02f, 60, 0, 10, maxAcceleration);
    EXPECT_EQ(maxAcceleration, 5.0f);
}

TEST(PoleChain, CumulativeAngleStaysWithinTheLimitThroughAStrongSwing)
{
    constexpr float LIMIT = 0.5f;
    std::vector<float> angles(7, 0.0f);
    std::vector<float> prev(7, 0.0f);
    PoleChain::ApplyHit(angles, 1.0f, LIMIT);
    for (int step = 0; step < 300; ++step)
    {
        float maxAcceleration = 0.0f;
        PoleChain::Integrate(angles, prev, 1.0f / 60.0f, 60.0f, 4.0f, LIMIT, maxAcceleration);
        float sum = 0.0f;
        for (std::size_t i = 0; i < angles.size(); ++i)
        {
            sum += angles[i];
            ASSERT_LE(std::fabs(sum), LIMIT + 1e-6f) << "step " << step << " joint " << i;
        }
    }
}

TEST(PoleChain, JointsFollowTheCumulativeAngles)
{
    struct Case
    {
        const char* name;
        std::vector<float> angles;
        std::vector<Vector3> joints;
    };
    const float halfPi = 1.57079632679f;
    const Case cases[] = {
        {"straight", {0, 0, 0}, {{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 2, 0}}},
        // Positive angles lean the pole from +y towards -z.
        {"foot bent", {halfPi, 0, 0}, {{0.5f, 0, 0}, {0.5f, 0, -1}, {0.5f, 0, -2}}},
        {"middle bent", {0, halfPi, 0}, {{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, -1}}},
        // The top joint's angle turns nothing above it.
        {"top angle", {0, 0, 1.0f}, {{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 2, 0}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Vector3> joints(3);
        PoleChain::BuildJoints(c.angles, Vector3(0.5f, 0, 0), 2.0f, joints);
        for (std::size_t k = 0; k < joints.size(); ++k)
        {
            EXPECT_NEAR(joints[k].x, c.joints[k].x, 1e-6f) << c.name << " " << k;
            EXPECT_NEAR(joints[k].y, c.joints[k].y, 1e-6f) << c.name << " " << k;
            EXPECT_NEAR(joints[k].z, c.joints[k].z, 1e-6f) << c.name << " " << k;
        }
    }
}

} // namespace
} // namespace korveld
