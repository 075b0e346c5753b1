#include "engine/particles/ParticleSystem.h"

#include "engine/null/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace korveld::engine
{
namespace
{

struct ParticleSystemTest : ::testing::Test
{
    ParticleSystemTest()
    {
        object = host.GetScenes().CreateScene("fx").CreateGameObject("snow");
        system = object->AddComponent<ParticleSystem>();
        system->Main().startLifetime = 100.0f;
        system->Main().startSpeed = 0.0f;
        system->Main().playOnAwake = false;
    }
    HeadlessHost host;
    GameObject* object = nullptr;
    ParticleSystem* system = nullptr;
};

TEST_F(ParticleSystemTest, RateOverTimeEmitsWholeParticlesAndCarriesTheRemainder)
{
    const struct
    {
        float rate;
        int frames;
        double step;
        int expected;
    } cases[] = {
        {10.0f, 4, 0.25, 10}, // 2.5 per frame: 2, 3, 2, 3
        {3.0f, 10, 0.125, 3}, // 0.375 per frame adds up to 3.75
        {0.0f, 5, 0.25, 0},
    };
    for (const auto& c : cases)
    {
        system->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
        system->Emission().rateOverTime = c.rate;
        system->Play();
        host.StepFrames(c.frames, c.step);
        EXPECT_EQ(system->GetParticleCount(), c.expected) << "rate " << c.rate;
    }
}

TEST_F(ParticleSystemTest, RateOverDistanceFollowsTheEmittersWorldMotion)
{
    system->Emission().rateOverTime = 0.0f;
    system->Emission().rateOverDistance = 2.0f;
    system->Play();
    host.Step(0.25);
    for (int i = 1; i <= 4; ++i)
    {
        object->GetTransform()->SetPosition({0, 0, 1.5f * static_cast<float>(i)});
        host.Step(0.25);
    }
    // 6 m at 2 per metre.
    EXPECT_EQ(system->GetParticleCount(), 12);
}

TEST_F(ParticleSystemTest, EmitHonoursTheCapAndTheOverrides)
{
    system->Main().maxParticles = 5;
    system->Emit(3);
    EmitParams params;
    params.position = Vector3(1, 2, 3);
    params.velocity = Vector3(0, 4, 0);
    params.startSize = 0.25f;
    params.startColor = Color(1, 0, 0, 0.5f);
    params.startLifetime = 2.0f;
    system->Emit(params, 10);

    ASSERT_EQ(system->GetParticleCount(), 5);
    const Particle& p = system->GetParticles()[4];
    EXPECT_EQ(p.position, Vector3(1, 2, 3));
    EXPECT_EQ(p.velocity, Vector3(0, 4, 0));
    EXPECT_FLOAT_EQ(p.startSize, 0.25f);
    EXPECT_EQ(p.startColor, Color(1, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(p.remainingLifetime, 2.0f);
    EXPECT_FLOAT_EQ(system->GetParticles()[0].startLifetime, 100.0f);
}

TEST_F(ParticleSystemTest, GetAndSetParticlesRoundTripAndTheWrittenValuesSimulateOn)
{
    system->Emission().rateOverTime = 0.0f;
    system->Emit(4);
    std::vector<Particle> buffer(10);
    ASSERT_EQ(system->GetParticles(buffer), 4);
    buffer[1].position = Vector3(60, 0, 0);
    buffer[2].velocity = Vector3(0, 0, 8);
    buffer[3].remainingLifetime = 0.0f;
    system->SetParticles(buffer, 4);

    std::vector<Particle> again(4);
    ASSERT_EQ(system->GetParticles(again), 4);
    EXPECT_EQ(again[1].position, Vector3(60, 0, 0));

    host.Step(0.25);
    // The particle with no lifetime left died; the moving one moved 2 m; order is kept.
    ASSERT_EQ(system->GetParticleCount(), 3);
    EXPECT_EQ(system->GetParticles()[1].position, Vector3(60, 0, 0));
    EXPECT_EQ(system->GetParticles()[2].position, Vector3(0, 0, 2));

    // Writing more than the cap keeps the first maxParticles.
    system->Main().maxParticles = 2;
    system->SetParticles(buffer);
    EXPECT_EQ(system->GetParticleCount(), 2);
}

TEST_F(ParticleSystemTest, ParticlesAgeFallAndStayBehindInWorldSpace)
{
    system->Main().simulationSpace = ParticleSystemSimulationSpace::World;
    system->Main().gravityModifier = 1.0f;
    object->GetTransform()->SetPosition({10, 0, 0});
    EmitParams params;
    params.startLifetime = 0.75f;
    system->Emit(params, 1);
    EXPECT_EQ(system->GetParticles()[0].position, Vector3(10, 0, 0));

    object->GetTransform()->SetPosition({-10, 0, 0});
    host.Step(0.25);
    const Particle& p = system->GetParticles()[0];
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.25f, 1e-5f);
    EXPECT_NEAR(p.position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.remainingLifetime, 0.5f, 1e-6f);
    host.StepFrames(2, 0.25);
    EXPECT_EQ(system->GetParticleCount(), 0);
    EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOnUnlessCleared)
{
    system->Emission().rateOverTime = 8.0f;
    system->Play();
    host.StepFrames(2, 0.25);
    ASSERT_EQ(system->GetParticleCount(), 4);

    system->Stop();
    host.Step(0.25);
    EXPECT_EQ(system->GetParticleCount(), 4);
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_TRUE(system->IsAlive());

    system->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsEmittingWhenTheSystemFirstRuns)
{
    ParticleSystem* other = host.GetScenes().CreateGameObject("auto")->AddComponent<ParticleSystem>();
    EXPECT_FALSE(other->IsPlaying());
    host.Step(0.25);
    EXPECT_TRUE(other->IsPlaying());
    EXPECT_FALSE(system->IsPlaying());
}

TEST_F(ParticleSystemTest, ANonLoopingSystemEmitsForItsDurationOnly)
{
    system->Main().loop = false;
    system->Main().duration = 0.5f;
    system->Emission().rateOverTime = 4.0f;
    system->Play();
    host.StepFrames(8, 0.25);
    EXPECT_EQ(system->GetParticleCount(), 2);
    EXPECT_FALSE(system->IsEmitting());
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles)
{
    system->Main().startSpeed = MinMaxCurve(1.0f, 5.0f);
    system->Shape().shapeType = ParticleSystemShapeType::Sphere;
    system->SetRandomSeed(42);
    system->Emit(5);
    const std::vector<Particle> first = system->GetParticles();

    system->Clear();
    system->SetRandomSeed(42);
    system->Emit(5);
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(system->GetParticles()[i].position, first[i].position);
        EXPECT_EQ(system->GetParticles()[i].velocity, first[i].velocity);
    }
}

TEST_F(ParticleSystemTest, LiveParticlesWithAMaterialReachTheCameraRendersInWorldSpace)
{
    RenderSystem::Get().Reset();
    const HookId hook = RenderSystem::Get().InstallInto(host.GetLoop());
    GameObject* cameraObject = host.GetScenes().CreateGameObject("camera");
    cameraObject->GetTransform()->SetPosition({0, 0, -10});
    Camera* camera = cameraObject->AddComponent<Camera>();

    object->GetTransform()->SetPosition({0, 5, 0});
    EmitParams params;
    params.position = Vector3(1, 0, 0);
    system->Emit(params, 3);
    host.Step(0.02);
    // Without a material nothing is handed over.
    EXPECT_EQ(RenderSystem::Get().GetNullBackend()->GetCameraRenders().back().particleCount, 0);

    system->SetMaterial(std::make_shared<Material>());
    host.Step(0.02);
    const auto& render = RenderSystem::Get().GetNullBackend()->GetCameraRenders().back();
    EXPECT_EQ(render.particleCount, 3);
    ASSERT_EQ(render.environment.particles.size(), 1u);
    // Local-space particles are carried into the world.
    EXPECT_EQ(render.environment.particles[0].positionsAndSizes[0].XYZ(), Vector3(1, 5, 0));

    camera->SetCullingMask(0);
    host.Step(0.02);
    EXPECT_EQ(RenderSystem::Get().GetNullBackend()->GetCameraRenders().back().particleCount, 0);
    host.GetLoop().RenderHooks().Remove(hook);
}

} // namespace
} // namespace korveld::engine
