// Cost of the skier physics: one fixed step of one skier of each code version (and of the live one's four ground
// rays alone), the
// re-simulation of a recorded two-minute run, decoding included, for one and for eight ghosts, and eight ghosts
// spread over 1, 2, 4 and 8 worker threads, each thread with a world of its own.

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierPhysicsV1.h"
#include "game/physics/SkierTemplateLoader.h"
#include "game/race/input/InputStream.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using korveld::InputStream;
using korveld::SkierPhysics4;
using korveld::engine::Vector3;
using Phase = korveld::SkierPhysicsBase::ESimulationPhase;

constexpr float GRADE = 0.08f;
constexpr float GROUND_LENGTH = 6000.0f;
/// Two minutes of race frames.
constexpr std::uint32_t RUN_FRAMES = 6000;

nlohmann::json ContentTemplate(const char* file = "downhill.json")
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/skier/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

/// Quiet logs: the benchmarks measure the simulation, not the log sink.
struct QuietLog
{
    korveld::engine::LogCapture capture;
};

/// One fixed step of the implementation the content template `file` names (the live model, code version 4, or the
/// slalom physics, whose lean finds no course here and stays 0).
void BM_SkierFixedStep(benchmark::State& state, const char* file)
{
    QuietLog quiet;
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    SkierPhysics4* physics = world.MakeSkier(ContentTemplate(file));
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Racing);
    std::uint32_t ticks = 0;
    for (auto _ : state)
    {
        const float steer = std::sin(static_cast<float>(ticks) * 0.01f);
        physics->SetTestingValues(0.0f, 0.5f, steer);
        world.Tick(*physics);
        if (++ticks % 4000u == 0u)
        {
            physics->SetTo(Vector3::Zero(), Vector3::Forward()); // back to the top of the plane
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_SkierFixedStep, version5, "downhill.json");
BENCHMARK_CAPTURE(BM_SkierFixedStep, version4, "downhill_v4.json");
BENCHMARK_CAPTURE(BM_SkierFixedStep, slalom, "slalom.json");

/// A legacy skier built from its content template on the bench world's slope, bound to the bench race.
korveld::SkierPhysicsBase* MakeLegacySkier(korveld::test::SkierTestWorld& world, const char* file)
{
    korveld::engine::GameObject* object = world.Scene->CreateGameObject(file);
    auto built = korveld::SkierTemplateLoader::Build(ContentTemplate(file).dump(), *object);
    if (!built)
    {
        return nullptr;
    }
    built.Value()->Init(&world.Race, nullptr, nullptr);
    return built.Value();
}

/// One fixed step of a legacy version on the bench slope: `place` puts the skier at the top, `step` runs one step at
/// tick `ticks`; every 4,000 steps the skier goes back to the top of the plane.
template <typename Physics, typename Place, typename StepOnce>
void RunLegacySteps(benchmark::State& state, const char* file, Place place, StepOnce step)
{
    QuietLog quiet;
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    auto* physics = dynamic_cast<Physics*>(MakeLegacySkier(world, file));
    if (physics == nullptr)
    {
        state.SkipWithError("the legacy template did not build");
        return;
    }
    place(*physics);
    std::uint32_t ticks = 0;
    for (auto _ : state)
    {
        step(world, *physics, ticks);
        if (++ticks % 4000u == 0u)
        {
            place(*physics);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

/// Code version 2: its tick with the balancer's two legs (four ground rays) moving the kinematic body, steered
/// through the test values as the test bench steers it.
void BM_SkierFixedStepVersion2(benchmark::State& state)
{
    RunLegacySteps<korveld::SkierPhysics2>(
        state, "downhill_v2.json",
        [](korveld::SkierPhysics2& physics)
        {
            physics.SetTo(Vector3::Zero(), Vector3::Forward());
            physics.SetSimulationPhase(Phase::Racing);
        },
        [](korveld::test::SkierTestWorld& world, korveld::SkierPhysics2& physics, std::uint32_t ticks)
        {
            physics.SetTestingValues(0.0f, 0.5f, std::sin(static_cast<float>(ticks) * 0.01f));
            physics.PhysicsUpdate();
            ++world.Race.CurrentFrame;
        });
}
BENCHMARK(BM_SkierFixedStepVersion2);

/// Code version 1: its forces and ground ray, then the engine's step that integrates and collides its body (that
/// step is this version's simulation), steered by the device input, upright so it stays on the plane longest.
void BM_SkierFixedStepVersion1(benchmark::State& state)
{
    RunLegacySteps<korveld::SkierPhysicsV1>(
        state, "downhill_v1.json", [](korveld::SkierPhysicsV1& physics) { physics.SetToStart(); },
        [](korveld::test::SkierTestWorld& world, korveld::SkierPhysicsV1& physics, std::uint32_t ticks)
        {
            korveld::SkierPhysicsV1::DeviceInput input;
            input.GravityX = 0.5f * std::sin(static_cast<float>(ticks) * 0.01f);
            input.Down = true;
            physics.SetDeviceInput(input);
            physics.PhysicsUpdate();
            world.Physics().Step(0.02f);
        });
}
BENCHMARK(BM_SkierFixedStepVersion1);

/// The ground queries of one tick alone: two legs, each a two-hit ground ray and a short ski-direction ray.
void BM_SkierRaycastsPerStep(benchmark::State& state)
{
    QuietLog quiet;
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    const std::uint32_t mask = (1u << korveld::test::SKIER_TERRAIN_LAYER) | (1u << korveld::test::SKIER_TRACK_LAYER);
    std::array<korveld::engine::RaycastHit, 2> hits;
    float z = 0.0f;
    for (auto _ : state)
    {
        for (float x : {-0.2f, 0.2f})
        {
            const Vector3 origin(x, -GRADE * z + 1.3f, z);
            const int count = world.Physics().RaycastNonAlloc(
                origin, Vector3::Down(), std::span<korveld::engine::RaycastHit>(hits), 25.0f, mask);
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(
                world.Physics().Raycast(hits[0].point + Vector3(0, 1, 1), Vector3::Down(), 2.0f, mask));
        }
        z = z > 3000.0f ? 0.0f : z + 0.5f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SkierRaycastsPerStep);

/// A recorded two-minute run with steering and pose changes, as replay text.
std::string RecordRun()
{
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    InputStream stream;
    stream.SetStartFactor(1.0f);
    SkierPhysics4* physics = world.MakeSkier(ContentTemplate(), &stream);
    physics->SetTo(Vector3::Zero(), Vector3::Forward());
    physics->SetSimulationPhase(Phase::Starting);
    for (std::uint32_t frame = 0; frame < RUN_FRAMES; ++frame)
    {
        if (frame >= 25 && frame % 5 == 0)
        {
            stream.SetInput(frame, 0.6f * std::sin(static_cast<float>(frame) * 0.013f), frame % 400 < 200 ? 1.0f : 0.0f,
                            false);
        }
        world.Tick(*physics);
    }
    stream.SetFinishFrame(RUN_FRAMES);
    return stream.GetEncodedData();
}

/// One world of ghosts: its own frame loop, physics and ground, and the skiers that re-simulate the run.
struct GhostWorld
{
    GhostWorld(int ghosts)
    {
        world.AddGround(GRADE, GROUND_LENGTH);
        for (int i = 0; i < ghosts; ++i)
        {
            skiers.push_back(world.MakeSkier(ContentTemplate(), nullptr, "ghost " + std::to_string(i)));
        }
    }

    /// Decode, place and 6000 ticks for every ghost.
    void Resimulate(const std::string& text)
    {
        std::vector<std::unique_ptr<InputStream>> streams;
        for (SkierPhysics4* skier : skiers)
        {
            streams.push_back(std::make_unique<InputStream>(text));
            streams.back()->SetMode(InputStream::EMode::Replay);
            skier->Init(&world.Race, nullptr, streams.back().get());
            skier->SetTo(Vector3::Zero(), Vector3::Forward());
            skier->SetSimulationPhase(Phase::Starting);
        }
        for (std::uint32_t frame = 0; frame < RUN_FRAMES; ++frame)
        {
            world.Race.CurrentFrame = frame;
            for (SkierPhysics4* skier : skiers)
            {
                skier->PhysicsUpdate();
            }
        }
        drift = skiers.empty() ? 0.0f : skiers.front()->GetPositionDrift();
    }

    korveld::test::SkierTestWorld world;
    std::vector<SkierPhysics4*> skiers;
    float drift = 0.0f;
};

/// Seconds of race re-simulated per second of computing: per ghost ("realtime_x_per_ghost", what one ghost costs)
/// and for all of them together ("realtime_x_all_ghosts", what a race of that many ghosts costs).
void ReportRealTimeFactors(benchmark::State& state, int ghosts)
{
    const double raceSeconds = static_cast<double>(RUN_FRAMES) * 0.02;
    state.counters["realtime_x_all_ghosts"] =
        benchmark::Counter(raceSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["realtime_x_per_ghost"] =
        benchmark::Counter(raceSeconds * ghosts, benchmark::Counter::kIsIterationInvariantRate);
}

/// Re-simulates the run for state.range(0) ghosts per iteration on this thread.
void BM_ReplayResimulation(benchmark::State& state)
{
    QuietLog quiet;
    const std::string text = RecordRun();
    const auto ghosts = static_cast<int>(state.range(0));
    GhostWorld world(ghosts);
    for (auto _ : state)
    {
        world.Resimulate(text);
    }
    ReportRealTimeFactors(state, ghosts);
    state.counters["drift_m"] = world.drift;
}
BENCHMARK(BM_ReplayResimulation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

/// Eight ghosts of the two-minute run spread over state.range(0) worker threads, each thread re-simulating its
/// share in a world of its own (built beforehand, on this thread). Wall time: the speed-up over one thread is the
/// scaling. CPU time is the whole process's, so a CPU time that grows with the threads shows contention between
/// them, and one that stays while the wall time does not shrink shows a machine without free processors.
void BM_ReplayResimulationThreads(benchmark::State& state)
{
    constexpr int GHOSTS = 8;
    QuietLog quiet;
    const std::string text = RecordRun();
    const auto threads = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<GhostWorld>> worlds;
    for (int t = 0; t < threads; ++t)
    {
        // An even share; the first threads take the remainder.
        const int share = GHOSTS / threads + (t < GHOSTS % threads ? 1 : 0);
        worlds.push_back(std::make_unique<GhostWorld>(share));
    }
    for (auto _ : state)
    {
        std::vector<std::thread> workers;
        for (auto& world : worlds)
        {
            workers.emplace_back([&world, &text]() { world->Resimulate(text); });
        }
        for (std::thread& worker : workers)
        {
            worker.join();
        }
    }
    ReportRealTimeFactors(state, GHOSTS);
    state.counters["threads"] = threads;
    state.counters["drift_m"] = worlds.front()->drift;
}
BENCHMARK(BM_ReplayResimulationThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
