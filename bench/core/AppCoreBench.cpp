#include "tests/support/core/HeadlessApp.h"

#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace
{
using korveld::ESceneState;
using korveld::testing::HeadlessApp;

std::filesystem::path BenchRoot(const char* name)
{
    return std::filesystem::temp_directory_path() / ("korveld-bench-core-" + std::to_string(::getpid()) + "-" + name);
}

/// Wall time from creating the first scene to the first Menu2d frame (menu manager initialised), in ms. The
/// frames are stepped with 20 ms of injected time each; what is measured is the work they do.
void BM_StartupToMenu2d(benchmark::State& state)
{
    const bool previous = korveld::engine::Log::SetStderrEnabled(false);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto app = std::make_unique<HeadlessApp>(BenchRoot("startup"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = app->StartToMenu();
        const auto end = std::chrono::steady_clock::now();
        if (!ok)
        {
            state.SkipWithError("menu did not come up");
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["frames"] = app->Frames();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    korveld::engine::Log::SetStderrEnabled(previous);
}
BENCHMARK(BM_StartupToMenu2d)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// One full area switch: Tracks on area 0 to Tracks on area 1 and back (two switches per iteration), in ms.
void BM_AreaSwitch(benchmark::State& state)
{
    const bool previous = korveld::engine::Log::SetStderrEnabled(false);
    HeadlessApp app(BenchRoot("switch"));
    if (!app.StartToMenu() || !app.Switch(ESceneState::Tracks, 0).Success())
    {
        state.SkipWithError("set-up failed");
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = app.Switch(ESceneState::Tracks, 1).Success() && app.Switch(ESceneState::Tracks, 0).Success();
        const auto end = std::chrono::steady_clock::now();
        if (!ok)
        {
            state.SkipWithError("switch failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / 2.0);
    }
    korveld::engine::Log::SetStderrEnabled(previous);
}
BENCHMARK(BM_AreaSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
