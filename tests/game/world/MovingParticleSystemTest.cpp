/*
 * Checks that particles leaving a box ahead of the camera are carried round to its opposite side.
 * The fixture switches off everything else that could move or add particles, so a test can write
 * one particle with Place, step a frame and read the result with Offset. Both helpers measure from
 * the box centre for the camera's starting pose, so they only fit while the camera has not moved
 * or turned.
 */
#include "game/world/MovingParticleSystem.h"

#include "engine/null/HeadlessHost.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

class MovingParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::Scene& scene = host.GetScenes().CreateScene("weather");
        camera = scene.CreateGameObject("camera")->GetTransform();
        camera->SetPosition(Vector3(1000, 200, 500));
        engine::GameObject* object = scene.CreateGameObject("snow");
        particles = object->AddComponent<engine::ParticleSystem>();
        // Particle positions must be in world space, since the helpers compare them with world
        // coordinates.
        particles->Main().simulationSpace = engine::ParticleSystemSimulationSpace::World;
        particles->Main().startSpeed = 0.0f;
        particles->Main().startLifetime = 100.0f;
        particles->Main().playOnAwake = false;
        // With no emission and no start speed, the particle at index 0 is the placed one and only
        // wrapping shifts it.
        particles->Emission().enabled = false;
        moving = object->AddComponent<MovingParticleSystem>();
        host.Step(0.0);
    }

    /// One particle at `offset` from the box centre (default size: 100 × 50 × 100, centre 50 m ahead).
    void Place(const Vector3& offset)
    {
        engine::Particle p;
        p.position = Vector3(1000, 200, 550) + offset;
        p.remainingLifetime = 100.0f;
        p.startLifetime = 100.0f;
        particles->SetParticles(std::vector<engine::Particle>{p});
    }

    Vector3 Offset() const { return particles->GetParticles().at(0).position - Vector3(1000, 200, 550); }

    engine::HeadlessHost host;
    engine::Transform* camera = nullptr;
    engine::ParticleSystem* particles = nullptr;
    MovingParticleSystem* moving = nullptr;
};

TEST_F(MovingParticleSystemTest, ParticlesLeavingTheBoxInFrontOfTheCameraComeInAtTheOppositeSide)
{
    moving->SetFocusTransform(camera);
    EXPECT_EQ(moving->BoxCenter(), Vector3(1000, 200, 550));
    struct Case
    {
        // Offsets from the box centre: at the start, after one frame and after two.
        Vector3 from;
        Vector3 after1;
        Vector3 after2;
    };
    // The box reaches 50, 25 and 50 m from its centre. An offset of 60 is past 50, so it becomes
    // 60 - 100 = -40; 26 in height becomes 26 - 50 = -24.
    const Case cases[] = {
        {{60, 0, 0}, {-40, 0, 0}, {-40, 0, 0}},        // one size to the left, then it stays
        {{200, 0, 0}, {100, 0, 0}, {0, 0, 0}},         // one size per frame: two frames to come back
        {{0, -30, 0}, {0, 20, 0}, {0, 20, 0}},         // below the box: up by the box height
        {{10, 26, -55}, {10, -24, 45}, {10, -24, 45}}, // every axis on its own
        {{49, -24, 49}, {49, -24, 49}, {49, -24, 49}}, // inside: untouched
    };
    for (const Case& c : cases)
    {
        Place(c.from);
        // A step of zero seconds still wraps, so the shift goes by frames and not by elapsed time.
        host.Step(0.0);
        EXPECT_TRUE(Vector3::Distance(Offset(), c.after1) < 1e-3f) << c.from.x << "," << c.from.y << "," << c.from.z;
        host.Step(0.0);
        EXPECT_TRUE(Vector3::Distance(Offset(), c.after2) < 1e-3f) << c.from.x << "," << c.from.y << "," << c.from.z;
    }

    // The box follows the camera's heading.
    camera->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    // A quarter turn swings the 50 m lead from z to x: 1000 + 50 = 1050, with z back at the
    // camera's 500.
    EXPECT_TRUE(Vector3::Distance(moving->BoxCenter(), Vector3(1050, 200, 500)) < 1e-3f);
}

TEST_F(MovingParticleSystemTest, WithoutAFocusTheParticlesMoveFreely)
{
    // An offset of 300 is far outside the box and would drop to 200 in one frame if a focus were
    // set.
    Place({300, 0, 0});
    host.Step(0.0);
    EXPECT_TRUE(Vector3::Distance(Offset(), Vector3(300, 0, 0)) < 1e-3f);
}

} // namespace
} // namespace korveld
