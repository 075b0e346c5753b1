/*
 * Checks how the balancer places the body on its two legs, at rest, with the hip too low and in
 * the air. Make puts a skier into the world and returns its balancer. The tests then either tick
 * the whole physics or call UpdatePoseIK directly to look at the pose step alone.
 */
#include "game/physics/SkierBalancer3.h"

#include "game/physics/LegBalancer.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics4.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;
using Phase = SkierPhysicsBase::ESimulationPhase;

class SkierBalancer3Test : public ::testing::Test
{
protected:
    // Places the skier before the phase is set, and leaves the race paused. Ground is the caller's
    // business: a test that wants contact adds it first.
    SkierBalancer3& Make(const Vector3& at)
    {
        physics = world.MakeSkier(test::TestSkierTemplate());
        physics->SetTo(at, Vector3::Forward());
        physics->SetSimulationPhase(Phase::Prewarm);
        world.Race.IsPaused = true;
        return *physics->Balancer();
    }

    test::SkierTestWorld world;
    SkierPhysics4* physics = nullptr;
};

TEST_F(SkierBalancer3Test, StandingStillOnFlatGroundTheLegSpringsCarryTheUpperBody)
{
    world.AddGround(0.0f);
    SkierBalancer3& balancer = Make(Vector3::Zero());
    // The springs need many ticks to come to rest, and the values below hold only at rest.
    world.Tick(*physics, 500);
    ASSERT_TRUE(balancer.LeftLeg()->FootOnGround());
    ASSERT_TRUE(balancer.RightLeg()->FootOnGround());
    // At rest the two legs together cancel gravity, so it is their sum that must reach 9.81.
    EXPECT_NEAR(balancer.LeftLeg()->Acceleration() + balancer.RightLeg()->Acceleration(), 9.81f, 1e-2f);
    EXPECT_NEAR(physics->Velocity.y, 0.0f, 1e-3f);
    EXPECT_NEAR(balancer.LeftLegLength, balancer.RightLegLength, 1e-4f);
    // Two 500 N/m springs with a rest length of 1 m carry 30 kg: 0.294 m compressed.
    EXPECT_NEAR(balancer.LegLength, 1.0f - 9.81f * 30.0f / 1000.0f, 0.02f);
    EXPECT_EQ(balancer.GroundProperty(), 0.0f) << "terrain carries no ground property";
    EXPECT_NEAR(balancer.RelativeGroundLean, 0.0f, 1e-3f) << "no lean: neither leg tilts";
}

TEST_F(SkierBalancer3Test, LegsShorterThanTheirMinimumLiftTheHipInTheSameTick)
{
    world.AddGround(0.0f);
    SkierBalancer3& balancer = Make(Vector3::Zero());
    // One full tick gives the legs a normal state before the hip is moved by hand.
    world.Tick(*physics, 1);
    // Sink the hip 0.1 m above the ground: both legs end far below the 0.4 m neutral minimum.
    balancer.ModelPosition = Vector3(0.0f, 0.1f, 0.0f);
    Vector3 velocity;
    // Called without a physics tick, so the lift seen below comes from this one call.
    balancer.UpdatePoseIK(velocity, Vector3::Forward());
    const float shortest = std::min(balancer.LeftLeg()->CurrentLegLength(), balancer.RightLeg()->CurrentLegLength());
    EXPECT_GE(shortest, 0.4f - 1e-5f) << "both legs lengthened by the correction";
    EXPECT_GT(balancer.ModelPosition.y, 0.3f) << "the hip rose by the difference";
}

TEST_F(SkierBalancer3Test, WithoutGroundTheBodyTurnsTowardTheHorizontalHeading)
{
    SkierBalancer3& balancer = Make(Vector3(0.0f, 100.0f, 0.0f));
    const Vector3 heading = Vector3(1.0f, 0.0f, 1.0f).Normalized();
    Vector3 velocity;
    // No angle between two vectors exceeds 180 degrees, so the first comparison passes whatever
    // the start.
    float lastAngle = 180.0f;
    for (int i = 0; i < 60; ++i)
    {
        balancer.UpdatePoseIK(velocity, heading);
        const float angle = Vector3::Angle(balancer.ForwardVector(), heading);
        // The heading is 45 degrees from the starting direction. The angle may not grow in any
        // step, which rules out overshooting and swinging back.
        EXPECT_LE(angle, lastAngle + 1e-4f) << i;
        lastAngle = angle;
    }
    EXPECT_LT(lastAngle, 0.5f);
    EXPECT_FALSE(balancer.GroundContact());
    EXPECT_EQ(balancer.GroundNormal(), Vector3::Up());
}

} // namespace
} // namespace korveld
