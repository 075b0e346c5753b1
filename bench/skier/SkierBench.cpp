// Cost of the live skier physics: one fixed step of one skier (and of its four ground rays alone), and the
// re-simulation of a recorded two-minute run, decoding included, for one and for eight ghosts.

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierPhysics4.h"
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

nlohmann::json ContentTemplate()
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/skier/downhill.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

/// Quiet logs: the benchmarks measure the simulation, not the log sink.
struct QuietLog
{
    korveld::engine::LogCapture capture;
};

void BM_SkierFixedStep(benchmark::State& state)
{
    QuietLog quiet;
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    SkierPhysics4* physics = world.MakeSkier(ContentTemplate());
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
BENCHMARK(BM_SkierFixedStep);

/// The ground queries of one tick alone: two legs, each a two-hit ground ray and a short ski-direction ray.
void BM_SkierRaycastsPerStep(benchmark::State& state)
{
    QuietLog quiet;
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    const std::uint32_t mask = (1u << korveld::test::SKIER_TERRAIN_LAYER) | (1u << korveld::test::SKIER_TRACK_LAYER);
    std::array<korveld::engine::RaycastHit, 2> hits;
    korveld::engine::RaycastHit forward;
    float z = 0.0f;
    for (auto _ : state)
    {
        for (float x : {-0.2f, 0.2f})
        {
            const Vector3 origin(x, -GRADE * z + 1.3f, z);
            const int count = korveld::engine::Physics::RaycastNonAlloc(
                origin, Vector3::Down(), std::span<korveld::engine::RaycastHit>(hits), 25.0f, mask);
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(korveld::engine::Physics::Raycast(hits[0].point + Vector3(0, 1, 1),
                                                                       Vector3::Down(), forward, 2.0f, mask));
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

/// Re-simulates the run for state.range(0) ghosts per iteration: decode, place, 6000 ticks each.
void BM_ReplayResimulation(benchmark::State& state)
{
    QuietLog quiet;
    const std::string text = RecordRun();
    const auto ghosts = static_cast<int>(state.range(0));
    korveld::test::SkierTestWorld world;
    world.AddGround(GRADE, GROUND_LENGTH);
    std::vector<SkierPhysics4*> skiers;
    for (int i = 0; i < ghosts; ++i)
    {
        skiers.push_back(world.MakeSkier(ContentTemplate(), nullptr, "ghost " + std::to_string(i)));
    }
    float drift = 0.0f;
    for (auto _ : state)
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
        drift = skiers.front()->GetPositionDrift();
    }
    // Seconds of race re-simulated per second of computing, per ghost: the real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(RUN_FRAMES) * 0.02 * ghosts,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    state.counters["drift_m"] = drift;
}
BENCHMARK(BM_ReplayResimulation)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
