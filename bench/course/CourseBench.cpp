// Course passes of a 3 km downhill at 2 m samples (72 control points 40 m apart) on two grounds: an analytic
// ground that answers rays in constant time (the passes' own cost) and a Bullet terrain tile of 3.2 x 3.2 km at
// about 6 m resolution (what a ski area costs): projection of the control points and of single points, the
// spline pass and the race line.

#include "engine/async/IMillisecondClock.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "game/course/FreeTrackRenderer.h"
#include "tests/support/CourseFakes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace
{

using korveld::FreeTrackRenderer;
using korveld::TrackDefinition;
using korveld::engine::Vector3;

constexpr int TERRAIN_LAYER = 8;

float SlopeHeight(float x, float z)
{
    return 1200.0f - 0.35f * z + 4.0f * std::sin(x * 0.03f);
}

struct Downhill
{
    /// `bulletTerrain`: cast against a Bullet terrain tile instead of the analytic ground.
    explicit Downhill(bool bulletTerrain = false)
    {
        ground.Height = SlopeHeight;
        korveld::engine::Scene& scene = host.GetScenes().CreateScene("bench");
        if (bulletTerrain)
        {
            bullet = std::make_unique<korveld::engine::BulletPhysicsWorld>();
            bullet->MakeCurrent();
            // Local tile (0..3200, 0..3200) placed at (-1600, 0, -100); heights from the same slope.
            auto data = korveld::engine::HeightfieldBuilder::FromFunction(
                513, Vector3(3200.0f, 1400.0f, 3200.0f),
                [](float x, float z) { return SlopeHeight(x - 1600.0f, z - 100.0f); });
            korveld::engine::GameObject* tile = scene.CreateGameObject("terrain");
            tile->SetLayer(TERRAIN_LAYER);
            tile->GetTransform()->SetPosition(Vector3(-1600.0f, 0.0f, -100.0f));
            tile->AddComponent<korveld::engine::Terrain>()->SetTerrainData(data);
            tile->AddComponent<korveld::engine::TerrainCollider>()->SetTerrainData(data);
            korveld::engine::Physics::SyncTransforms();
        }
        renderer = scene.CreateGameObject("course")->AddComponent<FreeTrackRenderer>();
        renderer->TerrainLayer = 1u << TERRAIN_LAYER;
        renderer->SetBudgetClock(&clock);
        // 3 km of 3D course: the slope lengthens each 40 m step a little, so 71 steps reach about 3,000 m.
        for (int i = 0; i < 72; ++i)
        {
            const float z = 40.0f * static_cast<float>(i);
            const float x = 25.0f * std::sin(static_cast<float>(i) * 0.45f);
            definition.AddControlPoint({x, 0, z}, Vector3::Up(), TrackDefinition::EGateType::Both, false,
                                       14.0f + static_cast<float>(i % 3), 0.0f);
        }
    }

    void Build()
    {
        auto run = korveld::test_support::RunTask(host, renderer->Initialize(&definition, nullptr, &terrain, nullptr));
        if (!run.value || !*run.value)
        {
            throw std::runtime_error("course pass failed");
        }
    }

    void RaceLine()
    {
        auto run = korveld::test_support::RunTask(host, renderer->RecalculateRaceLine());
        if (!run.value || !*run.value)
        {
            throw std::runtime_error("race line failed");
        }
    }

    korveld::engine::HeadlessHost host;
    korveld::test_support::FakeGroundWorld ground{TERRAIN_LAYER};
    std::unique_ptr<korveld::engine::BulletPhysicsWorld> bullet;
    korveld::test_support::FakeTerrainManager terrain;
    korveld::engine::ManualMillisecondClock clock; // never advances: every pass runs in one go
    TrackDefinition definition;
    FreeTrackRenderer* renderer = nullptr;
};

void BM_ProjectControlPoints(benchmark::State& state)
{
    Downhill course(state.range(0) != 0);
    course.Build();
    for (auto _ : state)
    {
        auto run = korveld::test_support::RunTask(course.host, course.renderer->ReProjectControlPoints());
        benchmark::DoNotOptimize(run.value);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(course.definition.ControlPoints().size()));
}
BENCHMARK(BM_ProjectControlPoints)->ArgName("bullet")->Arg(0)->Arg(1);

void BM_ProjectToGround(benchmark::State& state)
{
    Downhill course(state.range(0) != 0);
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 1000.0f ? -1000.0f : x + 0.5f;
        benchmark::DoNotOptimize(course.renderer->ProjectToGround({x, 0.0f, 100.0f}, 20000.0f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProjectToGround)->ArgName("bullet")->Arg(0)->Arg(1);

void BM_SplinePass(benchmark::State& state)
{
    Downhill course(state.range(0) != 0);
    course.Build();
    for (auto _ : state)
    {
        auto run = korveld::test_support::RunTask(course.host, course.renderer->RecalculateSpline());
        benchmark::DoNotOptimize(run.value);
    }
    state.counters["samples"] = static_cast<double>(course.renderer->SamplePoints().size());
    state.counters["metres"] = static_cast<double>(course.renderer->Length());
}
BENCHMARK(BM_SplinePass)->ArgName("bullet")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RaceLinePass(benchmark::State& state)
{
    Downhill course;
    course.Build();
    for (auto _ : state)
    {
        course.RaceLine();
    }
    state.counters["samples"] = static_cast<double>(course.renderer->SamplePoints().size());
}
BENCHMARK(BM_RaceLinePass)->Unit(benchmark::kMillisecond);

void BM_ProgressQuery(benchmark::State& state)
{
    Downhill course;
    course.Build();
    const auto& samples = course.renderer->SamplePoints();
    std::int32_t index = -1;
    std::size_t i = 0;
    for (auto _ : state)
    {
        // A racer advancing about one sample per query, as the race display asks every frame.
        i = (i + 1) % samples.size();
        if (i == 0)
        {
            index = -1;
        }
        benchmark::DoNotOptimize(course.renderer->GetSplinePosFromWorldPos(samples[i].Position, index));
    }
}
BENCHMARK(BM_ProgressQuery);

} // namespace
