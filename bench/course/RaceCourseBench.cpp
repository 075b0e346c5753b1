// Full refreshes of the race course renderers on a Bullet terrain tile (3.2 x 3.2 km at about 6 m resolution):
// a 3 km downhill at 2 m samples (spline, race line, every segment's detailed and coarse surface, border strips
// and gates, and the rebuild of the surface colliders) and a slalom of 50 gates at 1 m samples. One frame, no
// time slicing: the figures are the single-threaded work of one refresh.

#include "engine/async/IMillisecondClock.h"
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
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/Flag.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace
{

using korveld::TrackDefinition;
using korveld::engine::Vector3;

constexpr int RACE_TERRAIN_LAYER = 8;
constexpr int RACE_TRACK_LAYER = 9;

float RaceSlope(float x, float z)
{
    return 1200.0f - 0.35f * z + 4.0f * std::sin(x * 0.03f);
}

/// A race scene: Bullet terrain tile, pole template, sunny weather with ice.
struct RaceScene
{
    RaceScene() : templates("templates")
    {
        bullet = std::make_unique<korveld::engine::BulletPhysicsWorld>();
        bullet->MakeCurrent();
        scene = &host.GetScenes().CreateScene("bench");
        auto data = korveld::engine::HeightfieldBuilder::FromFunction(513, Vector3(3200.0f, 1400.0f, 3200.0f),
                                                                      [](float x, float z)
                                                                      { return RaceSlope(x - 1600.0f, z - 100.0f); });
        korveld::engine::GameObject* tile = scene->CreateGameObject("terrain");
        tile->SetLayer(RACE_TERRAIN_LAYER);
        tile->GetTransform()->SetPosition(Vector3(-1600.0f, 0.0f, -100.0f));
        tile->AddComponent<korveld::engine::Terrain>()->SetTerrainData(data);
        tile->AddComponent<korveld::engine::TerrainCollider>()->SetTerrainData(data);
        korveld::engine::Physics::SyncTransforms();
        pole = templates.CreateGameObject("pole")->AddComponent<korveld::Flag>();
        weather.Weather = korveld::WeatherType::Sun;
        material = std::make_shared<korveld::engine::Material>("Korveld/CourseSurface");
    }

    template <class R> R* MakeRenderer()
    {
        R* r = scene->CreateGameObject("course")->template AddComponent<R>();
        r->TerrainLayer = 1u << RACE_TERRAIN_LAYER;
        r->TrackLayer = RACE_TRACK_LAYER;
        r->SetBudgetClock(&clock);
        r->CenterMatSun = material;
        r->BorderMatSun = material;
        return r;
    }

    void Run(korveld::engine::Task<korveld::engine::Result<void>> task)
    {
        auto run = korveld::test_support::RunTask(host, std::move(task));
        if (!run.value || !*run.value)
        {
            throw std::runtime_error("course pass failed");
        }
        // The surface colliders are rebuilt when the physics world next reads the shapes.
        korveld::engine::Physics::SyncTransforms();
    }

    korveld::engine::HeadlessHost host;
    std::unique_ptr<korveld::engine::BulletPhysicsWorld> bullet;
    korveld::engine::Scene templates;
    korveld::engine::Scene* scene = nullptr;
    korveld::test_support::FakeTerrainManager terrain;
    korveld::engine::ManualMillisecondClock clock; // never advances: every pass runs in one go
    korveld::WeatherSetting weather;
    std::shared_ptr<korveld::engine::Material> material;
    const korveld::Flag* pole = nullptr;
};

void BM_DownhillFullRefresh(benchmark::State& state)
{
    RaceScene race;
    TrackDefinition course;
    // 3 km of 3D course: 72 control points 40 m apart, gently winding, one split every tenth point.
    for (int i = 0; i < 72; ++i)
    {
        const float z = 40.0f * static_cast<float>(i);
        const float x = 25.0f * std::sin(static_cast<float>(i) * 0.45f);
        course.AddControlPoint({x, 0, z}, Vector3::Up(), TrackDefinition::EGateType::Both, i % 10 == 5,
                               14.0f + static_cast<float>(i % 3), 0.3f + 0.1f * static_cast<float>(i % 4));
    }
    auto* renderer = race.MakeRenderer<korveld::DownhillTrackRenderer>();
    renderer->FlagPrefab = race.pole;
    race.Run(renderer->Initialize(&course, &race.weather, &race.terrain, nullptr));
    for (auto _ : state)
    {
        race.Run(renderer->Refresh());
    }
    state.counters["samples"] = static_cast<double>(renderer->SamplePoints().size());
    state.counters["metres"] = static_cast<double>(renderer->Length());
    state.counters["segments"] = static_cast<double>(renderer->TrackSegments().size());
}
BENCHMARK(BM_DownhillFullRefresh)->Unit(benchmark::kMillisecond);

void BM_SlalomFullRefresh(benchmark::State& state)
{
    RaceScene race;
    TrackDefinition course;
    // Start, 50 gates 12 m apart alternating 3.5 m either side (every seventh one vertical), finish.
    course.AddControlPoint({0, 0, 0}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 4.0f, 0.5f);
    for (int g = 1; g <= 50; ++g)
    {
        const auto type = g % 7 == 0 ? TrackDefinition::EGateType::Vertical : TrackDefinition::EGateType::Both;
        course.AddControlPoint({g % 2 == 0 ? -3.5f : 3.5f, 0, 12.0f * static_cast<float>(g)}, Vector3::Up(), type,
                               g % 10 == 0, 4.0f, 0.5f);
    }
    course.AddControlPoint({0, 0, 12.0f * 51.0f}, Vector3::Up(), TrackDefinition::EGateType::Both, false, 4.0f, 0.5f);
    auto* renderer = race.MakeRenderer<korveld::SlalomTrackRenderer>();
    renderer->FlagPrefabRed = race.pole;
    renderer->FlagPrefabBlue = race.pole;
    race.Run(renderer->Initialize(&course, &race.weather, &race.terrain, nullptr));
    for (auto _ : state)
    {
        race.Run(renderer->Refresh());
    }
    state.counters["samples"] = static_cast<double>(renderer->SamplePoints().size());
    state.counters["segments"] = static_cast<double>(renderer->TrackSegments().size());
}
BENCHMARK(BM_SlalomFullRefresh)->Unit(benchmark::kMillisecond);

} // namespace
