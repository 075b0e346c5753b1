// Gate poles: one integration step of each bending simulation (alone and with its vertex rebuild, what a pole
// costs per frame while it swings), the gate pass test per racer and fixed step (a step far from the gate, a
// crossing between the poles, a crossing that touches a pole), and the slalom nearest-pole query per fixed step
// on a course of 50 gates (searched from the start and from the middle).

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "game/course/DoublePoleFlagSim.h"
#include "game/course/Flag.h"
#include "game/course/FlagPair.h"
#include "game/course/SinglePoleFlagSim.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{

using korveld::TrackDefinition;
using korveld::engine::Vector3;

// One frame at 60 Hz, in seconds. The same step starts the pole and drives the simulation, so a
// figure reads as the cost per frame at that rate.
constexpr float FRAME = 1.0f / 60.0f;

/// A started pole of the slalom template's settings (`Sim` = either simulation).
template <class Sim> struct StartedPole
{
    StartedPole()
    {
        korveld::engine::Scene& scene = host.GetScenes().CreateScene("poles");
        sim = scene.CreateGameObject("pole")->AddComponent<Sim>();
        // The settings go in before the frame step below, because that step starts the component
        // and it should start with them.
        sim->SegmentCount = 6;
        sim->Material = std::make_shared<korveld::engine::Material>("PoleRed");
        host.Step(FRAME);
    }
    // Owns the scene and with it the pole; `sim` only points into it and is valid as long as the
    // host lives.
    korveld::engine::HeadlessHost host;
    Sim* sim = nullptr;
};

// Shared body of the two pole benchmarks, so both simulations get the same hits and the same time
// step. A non-zero argument adds the vertex rebuild to each iteration; the pole is set up before
// timing begins.
template <class Sim> void PoleStep(benchmark::State& state)
{
    StartedPole<Sim> pole;
    const bool withVertices = state.range(0) != 0;
    for (auto _ : state)
    {
        // A pole that has come to rest is hit again, so the loop keeps timing a swinging pole and
        // not an idle one. The check and the occasional hit are part of the measured time.
        if (!pole.sim->IsSimulating())
        {
            pole.sim->ApplyHit(-0.3f, 0.1f);
        }
        pole.sim->Simulate(FRAME);
        if (withVertices)
        {
            pole.sim->UpdateVertices();
        }
    }
}

void BM_SinglePoleStep(benchmark::State& state)
{
    PoleStep<korveld::SinglePoleFlagSim>(state);
}
// The difference between the two runs is the cost of the vertex rebuild.
BENCHMARK(BM_SinglePoleStep)->ArgName("vertices")->Arg(0)->Arg(1);

void BM_DoublePoleStep(benchmark::State& state)
{
    PoleStep<korveld::DoublePoleFlagSim>(state);
}
BENCHMARK(BM_DoublePoleStep)->ArgName("vertices")->Arg(0)->Arg(1);

/// Gate test of one step: 0 = far before the gate, 1 = through the middle, 2 = through, 0.7 m from the right
/// pole (a body contact; poles are not moved, so every iteration sees the same gate).
void BM_PassedFlag(benchmark::State& state)
{
    korveld::engine::Scene scene("gate");
    korveld::Flag* right = scene.CreateGameObject("right")->AddComponent<korveld::Flag>();
    korveld::Flag* left = scene.CreateGameObject("left")->AddComponent<korveld::Flag>();
    // The gate spans x from -2 to 2 at z = 10, and the steps below run along z.
    right->SetPosDirScale(Vector3(2, 0, 10), Vector3::Forward(), 1.0f);
    left->SetPosDirScale(Vector3(-2, 0, 10), Vector3::Forward(), 1.0f);
    // Declared before the gate, which is given its address, so it outlives the gate.
    TrackDefinition::ControlPoint cp;
    cp.GateType = TrackDefinition::EGateType::Both;
    const korveld::FlagPair gate(right, left, &cp);
    const float x = state.range(0) == 2 ? 1.3f : 0.0f;
    // Each step is 1 m long. Case 0 moves from z = 2 to 3 and stays 7 m short of the gate; the
    // other cases move from 9.5 to 10.5 and cross its line halfway.
    const float z0 = state.range(0) == 0 ? 2.0f : 9.5f;
    const Vector3 prev(x, 0.5f, z0);
    const Vector3 next(x, 0.5f, z0 + 1.0f);
    // The feet sit 0.15 m to either side of the end position. In case 2 the right foot is at x =
    // 1.45, 0.55 m from the right pole.
    const Vector3 leftFoot(x - 0.15f, 0.5f, z0 + 1.0f);
    const Vector3 rightFoot(x + 0.15f, 0.5f, z0 + 1.0f);
    for (auto _ : state)
    {
        // Reset in each iteration so that no call sees the value left by the one before.
        float interpolator = 0.0f;
        benchmark::DoNotOptimize(gate.PassedFlag(prev, next, leftFoot, rightFoot, interpolator, false));
        benchmark::DoNotOptimize(interpolator);
    }
}
BENCHMARK(BM_PassedFlag)->ArgName("case")->Arg(0)->Arg(1)->Arg(2);

/// Slalom of 50 gates 12 m apart on a Bullet terrain tile, built once.
struct SlalomCourse
{
    SlalomCourse()
    {
        bullet = std::make_unique<korveld::engine::BulletPhysicsWorld>();
        // Has to come before the terrain collider is created and the course is built, since both
        // work with the current physics world.
        bullet->MakeCurrent();
        korveld::engine::Scene& scene = host.GetScenes().CreateScene("bench");
        // The function gets tile-local coordinates, and the tile is placed at z = -50, so `z - 50`
        // is the world z. Heights fall from 515 at the upper edge to 275 at the lower one, inside
        // the tile's 600 m range. 129 samples over 800 m put them 6.25 m apart.
        auto data = korveld::engine::HeightfieldBuilder::FromFunction(
            129, Vector3(800.0f, 600.0f, 800.0f), [](float, float z) { return 500.0f - 0.3f * (z - 50.0f); });
        korveld::engine::GameObject* tile = scene.CreateGameObject("terrain");
        tile->SetLayer(TERRAIN_LAYER);
        tile->GetTransform()->SetPosition(Vector3(-400.0f, 0.0f, -50.0f));
        tile->AddComponent<korveld::engine::Terrain>()->SetTerrainData(data);
        tile->AddComponent<korveld::engine::TerrainCollider>()->SetTerrainData(data);
        // Passes the tile's placement to physics before the course build below looks for the
        // ground.
        korveld::engine::Physics::SyncTransforms();
        pole = templates.CreateGameObject("pole")->AddComponent<korveld::Flag>();
        weather.Weather = korveld::WeatherType::Sun;
        material = std::make_shared<korveld::engine::Material>("Korveld/CourseSurface");

        course.AddControlPoint({0, 0, 0}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 4.0f, 0.5f);
        // Odd gates stand at x = 3.5 and even ones at -3.5: gate 1 at z = 12, gate 2 at z = 24,
        // gate 50 at z = 600. With the start and the end point at z = 612 that makes 52 control
        // points.
        for (int g = 1; g <= 50; ++g)
        {
            course.AddControlPoint({g % 2 == 0 ? -3.5f : 3.5f, 0, 12.0f * static_cast<float>(g)}, Vector3::Up(),
                                   TrackDefinition::EGateType::Both, false, 4.0f, 0.5f);
        }
        course.AddControlPoint({0, 0, 12.0f * 51.0f}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 4.0f,
                               0.5f);
        renderer = scene.CreateGameObject("course")->AddComponent<korveld::SlalomTrackRenderer>();
        // A bit mask (256 for layer 8), whereas `TrackLayer` below takes the plain layer number.
        renderer->TerrainLayer = 1u << TERRAIN_LAYER;
        renderer->TrackLayer = TRACK_LAYER;
        // Nothing advances this clock, so the build never uses up its time budget.
        renderer->SetBudgetClock(&clock);
        // Only the sun materials are set, which matches the weather chosen above; another weather
        // would need its own.
        renderer->CenterMatSun = material;
        renderer->BorderMatSun = material;
        renderer->FlagPrefabRed = pole;
        renderer->FlagPrefabBlue = pole;
        auto run = korveld::test_support::RunTask(host, renderer->Initialize(&course, &weather, &terrain, nullptr));
        // An empty value and a false one both count as failure, so no figure is taken on a course
        // that was not built.
        if (!run.value || !*run.value)
        {
            throw std::runtime_error("slalom course failed");
        }
    }

    static constexpr int TERRAIN_LAYER = 8;
    static constexpr int TRACK_LAYER = 9;
    korveld::engine::HeadlessHost host;
    std::unique_ptr<korveld::engine::BulletPhysicsWorld> bullet;
    // A scene of its own, apart from the host's, so the template pole is not part of the course
    // scene.
    korveld::engine::Scene templates{"templates"};
    korveld::test_support::FakeTerrainManager terrain;
    korveld::engine::ManualMillisecondClock clock;
    korveld::WeatherSetting weather;
    std::shared_ptr<korveld::engine::Material> material;
    TrackDefinition course;
    const korveld::Flag* pole = nullptr;
    korveld::SlalomTrackRenderer* renderer = nullptr;
};

void BM_GetClosestFlag(benchmark::State& state)
{
    SlalomCourse slalom;
    const int lastPassedGate = static_cast<int>(state.range(0));
    // 5 m past the given gate: z = 5 for gate 0, and z = 305 for gate 25, between that gate at 300
    // and the next at 312.
    const Vector3 skier(0.5f, 0.0f, 12.0f * static_cast<float>(lastPassedGate) + 5.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(slalom.renderer->GetClosestFlag(skier, Vector3::Forward(), lastPassedGate));
    }
    // The number of flag records the renderer holds, reported so that the time can be read against
    // the size of the course.
    state.counters["records"] = static_cast<double>(slalom.renderer->GetFlagData().size());
}
BENCHMARK(BM_GetClosestFlag)->ArgName("lastPassedGate")->Arg(0)->Arg(25);

} // namespace
