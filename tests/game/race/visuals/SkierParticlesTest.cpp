// Snow dust at the skis: emission by speed, drift and ground, none for crashing or unseen skiers, spray never
// faster than the skier, and the crash bursts.

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/race/visuals/SkierParticles.h"
#include "tests/support/race/PresentationFakes.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

// The physics and the balancer are fakes whose values a test sets directly. No frame loop runs
// here: Step, Place and Burst act only when a test calls them.
class SkierParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::GameObject* skier = scene.CreateGameObject("skier");
        physics = skier->AddComponent<test::PresentationPhysics>();
        balancer = skier->AddComponent<test::PresentationBalancer>();
        physics->Balancer = balancer;
        particles = skier->AddComponent<SkierParticles>();
        // Loops over the addresses of the two members, so the assignment fills the component's own
        // pointers and not copies. World space lets the burst test compare particle positions with
        // the point of impact.
        for (engine::ParticleSystem** dust : {&particles->LeftDustParticles, &particles->RightDustParticles})
        {
            *dust = skier->CreateChild("dust")->AddComponent<engine::ParticleSystem>();
            (*dust)->Main().simulationSpace = engine::ParticleSystemSimulationSpace::World;
            (*dust)->Main().maxParticles = 500;
        }
        balancer->Left.SetGround(true, 1.0f, Vector3::Up());
        balancer->Right.SetGround(true, 1.0f, Vector3::Up());
    }

    engine::Scene scene{"snow"};
    test::PresentationPhysics* physics = nullptr;
    test::PresentationBalancer* balancer = nullptr;
    SkierParticles* particles = nullptr;
};

// The rows run on one component, one after the other, so each has to set whatever the previous row
// may have changed.
TEST_F(SkierParticlesTest, EmissionFollowsSpeedDriftAndGround)
{
    struct Case
    {
        float speed;
        float drift;
        float ground;
        bool leftOnGround;
        float left;
        float right;
    };
    // Speed factor: 1 up to 1 m/s, 0 from 3 m/s; the spray share is 0.5 on the course.
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, true, 0.5f, 0.5f},  // drifting at walking pace: full spray
        {2.0f, 1.0f, 1.0f, true, 0.25f, 0.25f}, // half the speed factor
        {5.0f, 1.0f, 1.0f, true, 0.0f, 0.0f},   // fast: none
        {0.5f, 0.0f, 0.0f, false, 0.0f, 0.5f},  // soft ground sprays without drift; the left ski is in the air
        {0.5f, 0.0f, 0.5f, true, 0.0f, 0.0f},   // firm ground without drift: none
    };
    for (const Case& c : cases)
    {
        physics->Speed = c.speed;
        physics->Drift = c.drift;
        // The drift is smoothed over time. Setting the smoothed value to its target lets a single
        // step of 0.02 s show the final emission.
        particles->SmoothedDriftFactor = c.drift;
        balancer->Ground = c.ground;
        // Only the left ski is changed; the right one stays on the ground as SetUp left it. That
        // is why the row with the left ski in the air still expects 0.5 on the right.
        balancer->Left.SetGround(c.leftOnGround, c.ground, Vector3::Up());
        particles->Step(0.02f);
        EXPECT_NEAR(particles->LeftEmissionSmall, c.left, 1e-5f) << c.speed << " " << c.drift << " " << c.ground;
        EXPECT_NEAR(particles->RightEmissionSmall, c.right, 1e-5f) << c.speed << " " << c.drift << " " << c.ground;
        // The same share drives both how many particles appear and how opaque they are: 0.25 means
        // a quarter of DUST_RATE at a quarter of full alpha.
        EXPECT_NEAR(particles->RightDustParticles->Emission().rateOverTime, c.right * SkierParticles::DUST_RATE, 1e-3f);
        EXPECT_NEAR(particles->RightDustParticles->Main().startColor.min.a, c.right, 1e-5f);
    }
    // Crashing or unseen: no dust at all.
    physics->Speed = 0.5f;
    physics->Drift = 1.0f;
    for (int unseen = 0; unseen < 2; ++unseen)
    {
        // The first pass is crashing but visible, the second unseen but not crashing, so either
        // condition alone has to stop the dust.
        physics->Crashing = unseen == 0;
        physics->Visible = unseen == 0;
        particles->Step(0.02f);
        EXPECT_EQ(particles->LeftDustParticles->Emission().rateOverTime, 0.0f);
        EXPECT_EQ(particles->LeftDustParticles->Main().startColor.min.a, 0.0f);
    }
}

TEST_F(SkierParticlesTest, SprayIsNeverFasterThanTheSkierAndFollowsTheFeet)
{
    physics->Speed = 4.0f;
    balancer->Left.Set(Vector3(1.0f, 2.0f, 3.0f), engine::Quaternion::Identity(), Vector3(1.0f, 2.0f, 3.0f));
    particles->Step(0.02f);
    // Emitted after Step, so it must be Place that slows these particles down. Three start at 30
    // m/s, far above the skier's 4, and two at 1.
    engine::EmitParams params;
    params.velocity = Vector3(0.0f, 30.0f, 0.0f);
    particles->LeftDustParticles->Emit(params, 3);
    params.velocity = Vector3(0.0f, 1.0f, 0.0f);
    particles->LeftDustParticles->Emit(params, 2);
    particles->Place();
    const auto& live = particles->LeftDustParticles->GetParticles();
    ASSERT_EQ(live.size(), 5u);
    for (const engine::Particle& particle : live)
    {
        EXPECT_LE(particle.velocity.Magnitude(), 4.0f + 1e-4f);
    }
    // The last particle comes from the slow group. Its unchanged speed shows that Place only caps
    // velocities and does not set them all to the skier's.
    EXPECT_FLOAT_EQ(live.back().velocity.y, 1.0f);
    EXPECT_EQ(particles->LeftDustParticles->GetTransform()->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(SkierParticlesTest, ACrashBurstThrowsSnowByTheImpact)
{
    // Four times the force only doubles the snow, from 25 to 50 particles a side. At 0.1 nothing
    // is thrown, so the particle loop does not run and the speed factor of that row is not used.
    struct Case
    {
        float force;
        int perSide;
        float speedFactor;
    };
    for (const Case& c : {Case{5.0f, 25, 3.0f}, Case{20.0f, 50, 5.5f}, Case{0.1f, 0, 0.0f}})
    {
        // Bursts add to what is still alive. Without clearing, the second row would count 25 + 50
        // = 75 particles.
        particles->LeftDustParticles->Clear();
        particles->RightDustParticles->Clear();
        const Vector3 normal(0.0f, 1.0f, 0.0f);
        particles->Burst(Vector3(10.0f, 0.0f, 10.0f), normal, c.force);
        EXPECT_EQ(particles->LeftDustParticles->GetParticleCount(), c.perSide) << c.force;
        EXPECT_EQ(particles->RightDustParticles->GetParticleCount(), c.perSide) << c.force;
        for (const engine::Particle& particle : particles->LeftDustParticles->GetParticles())
        {
            // (normal + a sideways jitter of at most half a metre per second) x the speed factor.
            EXPECT_FLOAT_EQ(particle.velocity.y, c.speedFactor);
            EXPECT_LE(std::fabs(particle.velocity.x), 0.5f * c.speedFactor + 1e-4f);
            EXPECT_LE(std::fabs(particle.position.x - 10.0f), 0.5f);
            EXPECT_FLOAT_EQ(particle.startLifetime, 3.0f);
            EXPECT_NEAR(particle.startColor.a, 0.5f, 0.003f);
        }
    }
}

} // namespace
} // namespace korveld
