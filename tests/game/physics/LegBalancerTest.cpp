/*
 * Steps a single leg against hand-made ground and checks contact, foot target, light map position,
 * ground property and spring acceleration. A stub balancer supplies the constants and the maximum
 * leg length, so no whole skier is needed. Each test places its colliders, sets the maximum length
 * and calls StepAt, then reads the leg's getters, which answer for the latest step. Some results
 * carry over from one step to the next, so the order of steps within a test matters.
 */
#include "game/physics/LegBalancer.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/GameObject.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/SkierConstants.h"
#include "tests/support/CourseFakes.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector3;

/// A balancer that only answers what the leg asks: constants and a settable maximum leg length.
class FixedBalancer : public ISkierBalancer
{
public:
    // The constants are borrowed: they belong to the game object they were added to and must
    // outlive this balancer.
    explicit FixedBalancer(SkierConstants* constants) : mConstants(constants) {}
    void RenderUpdate(bool) override {}
    SkierConstants* GetSkierConstants() override { return mConstants; }
    SkierPhysicsBase* GetPhysics() override { return nullptr; }
    float GetLegMaxLength() override { return MaxLength; }
    float GetGroundProperty() override { return 0.0f; }
    bool HasGroundContact() override { return false; }
    LegBalancer* LeftLeg() override { return nullptr; }
    LegBalancer* RightLeg() override { return nullptr; }
    bool IsPaused() override { return false; }
    Vector3 GetInterpolatedPosition() override { return {}; }
    engine::Quaternion GetInterpolatedRotation() override { return engine::Quaternion::Identity(); }
    Vector3 GetPosition() override { return {}; }
    engine::Quaternion GetRotation() override { return engine::Quaternion::Identity(); }
    Vector3 GetFocusPoint() override { return {}; }
    float ForwardPose() override { return 0.0f; }
    float DirectionPose() override { return 0.0f; }
    float InterpolatedForwardPose() override { return 0.0f; }
    float InterpolatedDirectionPose() override { return 0.0f; }

    // Tests change this between steps to move the limit between grounded and airborne.
    float MaxLength = 1.0f;

private:
    SkierConstants* mConstants;
};

class LegBalancerTest : public ::testing::Test
{
protected:
    LegBalancerTest()
    {
        constants = world.Scene->CreateGameObject("constants")->AddComponent<SkierConstants>();
        // The mask takes one bit per layer number, hence the shifts. Colliders on layers outside
        // these two are not meant to count as ground.
        constants->GroundLayer = (1u << test::SKIER_TERRAIN_LAYER) | (1u << test::SKIER_TRACK_LAYER);
        balancer = std::make_unique<FixedBalancer>(constants);
        leg = std::make_unique<LegBalancer>("Left", balancer.get(), &world.Race.World());
        // Gives the leg a defined state before its first step; one test reads the ground property
        // straight after this.
        leg->ResetSimulation();
    }

    /// One step with the hip `height` metres above the point (x, z), leg straight down, rest length `offset`.
    void StepAt(float x, float height, float z, float offset = 1.0f)
    {
        // The hip's height above y = 0 is also the leg's length to flat ground there, because the
        // leg points straight down.
        leg->Step(Vector3(x, height, z), Vector3::Down(), Vector3::Forward(), Vector3::Right(), offset, false);
    }

    test::SkierTestWorld world;
    SkierConstants* constants = nullptr;
    // The leg keeps a pointer to the balancer. Declared after it, the leg is destroyed first.
    std::unique_ptr<FixedBalancer> balancer;
    std::unique_ptr<LegBalancer> leg;
};

TEST_F(LegBalancerTest, GroundExactlyAtFullReachCountsAsGrounded)
{
    world.AddGround(0.0f);
    // A generous limit lets the first step measure the distance as the ray cast computes it. Using
    // that result as the limit, and not a literal 1, keeps rounding in the cast out of the exact
    // comparison.
    balancer->MaxLength = 5.0f;
    StepAt(0.0f, 1.0f, 10.0f);
    ASSERT_TRUE(leg->FootOnGround());
    const float reach = leg->CurrentLegLength(); // the measured hip-to-hit distance

    balancer->MaxLength = reach;
    StepAt(0.0f, 1.0f, 10.0f);
    EXPECT_TRUE(leg->FootOnGround()) << "d == Lmax is on the ground";
    EXPECT_EQ(leg->GroundDistance(), 0.0f);
    EXPECT_EQ(leg->CurrentLegLength(), reach);

    // The next smaller float is the tightest limit that still fails to reach the ground, so this
    // pins the comparison as inclusive without a tolerance.
    balancer->MaxLength = std::nextafter(reach, 0.0f);
    StepAt(0.0f, 1.0f, 10.0f);
    EXPECT_FALSE(leg->FootOnGround()) << "one float short of the ground is airborne";
    EXPECT_GT(leg->GroundDistance(), 0.0f);
}

TEST_F(LegBalancerTest, AirborneFootPullsUpToEightyPercentAsTheGroundFallsAway)
{
    world.AddGround(0.0f);
    balancer->MaxLength = 1.0f;
    struct Case
    {
        float beyond;
        float footFraction;
    };
    // The foot is drawn up by a tenth of the distance beyond reach, down to 0.8 of the full
    // length: 0.5 m gives 0.95, 2 m gives 0.8, and 3.5 m would give 0.65 but stays at 0.8.
    for (const Case& c : {Case{0.5f, 0.95f}, Case{1.0f, 0.9f}, Case{2.0f, 0.8f}, Case{3.5f, 0.8f}})
    {
        const float hip = 1.0f + c.beyond;
        StepAt(2.0f, hip, 5.0f);
        EXPECT_FALSE(leg->FootOnGround()) << c.beyond;
        EXPECT_NEAR(leg->GroundDistance(), c.beyond, 1e-4f) << c.beyond;
        // With a maximum length of 1 m the fraction is also the distance in metres below the hip.
        // For 2 m beyond reach the hip is at 3 and the foot at 2.2.
        EXPECT_NEAR(leg->FootTarget().y, hip - c.footFraction, 1e-4f) << c.beyond;
        // Only the foot target is pulled up; the reported leg length stays at the maximum.
        EXPECT_EQ(leg->CurrentLegLength(), 1.0f);
    }
}

TEST_F(LegBalancerTest, WithoutGroundTheLegHangsAtFullLength)
{
    balancer->MaxLength = 1.0f;
    StepAt(0.0f, 3.0f, 0.0f);
    EXPECT_FALSE(leg->HadHit());
    EXPECT_FALSE(leg->FootOnGround());
    // With nothing hit, the distance is a fixed 25 m and the foot hangs 1 m below the hip, at 3 -
    // 1 = 2.
    EXPECT_EQ(leg->GroundDistance(), 25.0f);
    EXPECT_NEAR(leg->FootTarget().y, 2.0f, 1e-6f);
    EXPECT_EQ(leg->GroundProperty(), 0.0f);
}

TEST_F(LegBalancerTest, TheLightmapPositionIsTheTerrainHoldersAtTheRayOrigin)
{
    // The terrain holder maps world positions onto its light map; the leg asks it for the ray's origin, half a
    // metre above the hip along the leg, not for the hit point.
    test_support::FakeTerrainManager holder;
    std::vector<Vector3> asked;
    // The fake records each position it is asked for, so both the argument and the number of
    // lookups can be checked.
    holder.Lightmap = [&asked](const Vector3& p)
    {
        asked.push_back(p);
        return engine::Vector2(p.x / 100.0f, p.z / 100.0f);
    };
    world.Race.Skiers.Terrain = &holder;
    world.AddGround(0.0f);
    balancer->MaxLength = 5.0f;
    StepAt(20.0f, 1.0f, 30.0f);
    ASSERT_TRUE(leg->HadHit());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Vector3(20.0f, 1.5f, 30.0f));
    // 20 / 100 and 30 / 100, from the x and z of the recorded position.
    EXPECT_EQ(leg->HitLightmapUv(), engine::Vector2(0.2f, 0.3f));

    // Without ground there is no lookup and the last position stays.
    StepAt(900.0f, 1.0f, 30.0f);
    // At x = 900 the ray passes beside the ground mesh and meets nothing.
    EXPECT_FALSE(leg->HadHit());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(leg->HitLightmapUv(), engine::Vector2(0.2f, 0.3f));
}

TEST_F(LegBalancerTest, GroundPropertyBlendsTheHitTrianglesVertexAlphas)
{
    // Two triangles over x 0..10, z 0..10: {(0,0), (0,10), (10,0)} and {(10,0), (0,10), (10,10)}.
    const float alphas[4] = {0.0f, 0.2f, 0.6f, 1.0f};
    // The alphas belong to the corners (0,0), (0,10), (10,0) and (10,10) in that order, which is
    // what the two formulas below are derived from.
    world.AddQuad(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, test::SKIER_TRACK_LAYER, alphas);
    balancer->MaxLength = 2.0f;
    struct Case
    {
        float x;
        float z;
        float expected;
    };
    // The first triangle's alpha is 0.06 x + 0.02 z, the second's 0.08 x + 0.04 z - 0.2.
    for (const Case& c : {Case{1.0f, 1.0f, 0.08f}, Case{5.0f, 2.0f, 0.34f}, Case{2.0f, 5.0f, 0.22f},
                          Case{9.0f, 9.0f, 0.88f}, Case{8.0f, 6.0f, 0.68f}})
    {
        // Points with x + z below 10 lie in the first triangle, the others in the second. For (5,
        // 2) the result is 0.30 + 0.04 = 0.34, and for (8, 6) it is 0.64 + 0.24 - 0.2 = 0.68.
        StepAt(c.x, 1.0f, c.z);
        ASSERT_TRUE(leg->FootOnGround()) << c.x << ", " << c.z;
        EXPECT_NEAR(leg->GroundProperty(), c.expected, 1e-4f) << c.x << ", " << c.z;
    }
}

TEST_F(LegBalancerTest, TerrainOrOtherCollidersCarryNoGroundPropertyAndResetAnswersHalf)
{
    // This must come before any step, since a step replaces the reset value.
    EXPECT_EQ(leg->GroundProperty(), 0.5f) << "after a reset, before the first step";
    world.AddGround(0.0f);
    balancer->MaxLength = 2.0f;
    StepAt(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(leg->FootOnGround());
    EXPECT_EQ(leg->GroundProperty(), 0.0f) << "a mesh without vertex colours";

    engine::GameObject* box = world.Scene->CreateGameObject("box");
    // The box is on the track layer and still gives 0, so the layer alone does not bring a ground
    // property.
    box->SetLayer(test::SKIER_TRACK_LAYER);
    box->GetTransform()->SetPosition(Vector3(30.0f, 0.0f, -500.0f)); // off the ground plane: the only hit
    box->AddComponent<engine::BoxCollider>()->SetSize(Vector3(4.0f, 1.0f, 4.0f));
    // The box is 1 m high around y = 0, so its top is at 0.5 and the leg is 0.9 m long, well
    // within reach.
    StepAt(30.0f, 1.4f, -500.0f);
    EXPECT_TRUE(leg->FootOnGround());
    EXPECT_EQ(leg->GroundProperty(), 0.0f);
}

TEST_F(LegBalancerTest, OfTwoHitsTheMeshBeneathANonMeshColliderIsUsed)
{
    const float alphas[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    world.AddQuad(-10.0f, 10.0f, -10.0f, 10.0f, 0.0f, test::SKIER_TRACK_LAYER, alphas);
    engine::GameObject* box = world.Scene->CreateGameObject("thin box");
    box->SetLayer(test::SKIER_TERRAIN_LAYER);
    // The box spans y 0.45 to 0.55, between the hip at 1.2 and the mesh at 0. Both surfaces are
    // within the 2 m limit, so the nearer hit would be the box.
    box->GetTransform()->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    box->AddComponent<engine::BoxCollider>()->SetSize(Vector3(2.0f, 0.1f, 2.0f));
    balancer->MaxLength = 2.0f;
    StepAt(0.0f, 1.2f, 0.0f);
    ASSERT_TRUE(leg->FootOnGround());
    EXPECT_NEAR(leg->HitPos().y, 0.0f, 1e-4f) << "the mesh below the box";
    EXPECT_NEAR(leg->GroundProperty(), 0.5f, 1e-5f);
}

TEST_F(LegBalancerTest, SpringAccelerationCarriesUpwardPushesIntoTheAirAndDropsDownwardOnes)
{
    world.AddGround(0.0f);
    balancer->MaxLength = 1.0f;
    constants->LegSpringValue = 500.0f;
    // Without damping the acceleration is just (rest length - leg length) * spring / mass, here
    // 0.4 * 500 / 30, about 6.67.
    constants->LegDampenValue = 0.0f;
    constants->UpperBodyMass = 30.0f;
    // Compressed: the leg is 0.6 m, rest 1 m: a = 0.4 * 500 / 30 upward.
    StepAt(0.0f, 0.6f, 0.0f);
    StepAt(0.0f, 0.6f, 0.0f);
    ASSERT_TRUE(leg->FootOnGround());
    EXPECT_NEAR(leg->RawAcceleration(), 0.4f * 500.0f / 30.0f, 1e-3f);
    StepAt(0.0f, 5.0f, 0.0f);
    EXPECT_NEAR(leg->RawAcceleration(), 0.4f * 500.0f / 30.0f, 1e-3f) << "airborne keeps the upward push";

    // Stretched beyond rest (rest 0.5 m, leg 0.9 m): downward, scaled by the negative factor when read.
    StepAt(0.0f, 0.9f, 0.0f, 0.5f);
    StepAt(0.0f, 0.9f, 0.0f, 0.5f);
    // The raw value keeps its full size of about -6.67. Acceleration() returns 0.3 of it, about
    // -2, as only downward values are weakened.
    EXPECT_NEAR(leg->RawAcceleration(), -0.4f * 500.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(leg->Acceleration(), -0.4f * 500.0f / 30.0f * 0.3f, 1e-3f);
    StepAt(0.0f, 5.0f, 0.0f);
    EXPECT_EQ(leg->RawAcceleration(), 0.0f) << "airborne drops the downward pull";
}

} // namespace
} // namespace korveld
