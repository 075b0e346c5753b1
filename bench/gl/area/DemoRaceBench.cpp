// The game's demo race view (area 0's sample downhill, the closed-loop driver against the golden ghost, the chase
// camera), off screen at 1280 x 720 on Mesa's software rasteriser when there is no GPU, at each quality level
// (0 = lowest .. 4 = highest; 3 is the default), on the bare slope (dressed:0) and with the area's forests, crowds
// and boards (dressed:1). One iteration is one whole frame: scripts, physics, culling and
// drawing, then waiting until the picture is finished. Counters per frame: triangles and draw calls of the camera
// and shadow passes, the main thread's CPU time and the CPU time of all threads. Targets at the default level: at most
// 100,000 triangles, 4 ms of main-thread CPU and 10 ms a frame. The same view with eight ghosts racing the golden run
// (ghosts:8, all on one line, each a whole skier with its sounds, snow and tracks; the racer on skis with more glide,
// so that it leaves them and they are drawn) at the default level: at most
// 16.7 ms a frame; the counter ghosts_shown says how many of them were drawn (a ghost near the watched racer fades
// out).

#include "apps/game/demo/DemoRace.h"
#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "tests/support/render/DemoRaceView.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace
{

using korveld::test_support::DemoRaceView;

double CpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Ghosts drawn at all this frame (not faded out).
double GhostsShown(DemoRaceView& view)
{
    double shown = 0.0;
    korveld::GameplayBase* driver = view.Race().Driver();
    if (driver == nullptr)
        return shown;
    for (const auto& racer : driver->GetPlayers())
    {
        const auto* look = dynamic_cast<const korveld::SkierAppearence*>(racer->SkierOutfit);
        if (!racer->IsLive && look != nullptr && look->ActiveSetup() != nullptr && look->ActiveSetup()->GetAlpha() > 0.0f)
            shown += 1.0;
    }
    return shown;
}

void BM_DemoRaceFrame(benchmark::State& state)
{
    // The view lives only while this benchmark runs: one window may exist at a time.
    DemoRaceView view;
    korveld::engine::Log::SetStderrEnabled(false);
    DemoRaceView::Options options;
    options.Quality = static_cast<int>(state.range(0));
    options.Dressed = state.range(1) != 0;
    options.Ghosts = static_cast<int>(state.range(2));
    auto opened = view.Open(options);
    if (opened && options.Ghosts > 1)
    {
        // Skis that take the racer away from its ghosts, so they are drawn.
        view.Race().SetLiveGlidePercent(70);
    }
    const bool racing = opened && view.RunUntilRacing();
    // Into the race: the racer is under way and every mesh and texture is on the device; with several ghosts, until
    // the racer has left them.
    const int warmUp = options.Ghosts > 1 ? 1500 : 120;
    for (int i = 0; racing && i < warmUp; ++i)
    {
        view.RenderFrame();
    }
    korveld::engine::Log::SetStderrEnabled(true);
    if (!racing)
    {
        state.SkipWithError(("the demo race does not run: " + (opened ? view.Race().Error() : opened.Error())).c_str());
        return;
    }
    double cpu = 0.0;
    double allThreads = 0.0;
    double triangles = 0.0;
    double shadowTriangles = 0.0;
    double draws = 0.0;
    double shadowDraws = 0.0;
    double ghostsShown = 0.0;
    for (auto _ : state)
    {
        const double before = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double processBefore = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        view.RenderFrame();
        cpu += CpuMs(CLOCK_THREAD_CPUTIME_ID) - before;
        // The whole frame: until the rasteriser finished the picture.
        view.Finish();
        allThreads += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        const korveld::engine::GlDrawStats& stats = view.Renderer().LastFrameStats();
        triangles += static_cast<double>(stats.triangles);
        shadowTriangles += static_cast<double>(stats.shadowTriangles);
        draws += stats.draws;
        shadowDraws += stats.shadowDraws;
        state.PauseTiming();
        ghostsShown += GhostsShown(view);
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["triangles"] = triangles / frames;
    state.counters["shadow_triangles"] = shadowTriangles / frames;
    state.counters["draws"] = draws / frames;
    state.counters["shadow_draws"] = shadowDraws / frames;
    state.counters["main_cpu_ms"] = cpu / frames;
    // The work of every thread (the rasteriser's included): what a frame costs on a machine of any load.
    state.counters["all_cpu_ms"] = allThreads / frames;
    state.counters["ghosts_shown"] = ghostsShown / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
// A fixed count: the function is entered once per level, so the race loads once per level.
BENCHMARK(BM_DemoRaceFrame)
    ->ArgNames({"quality", "dressed", "ghosts"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {1}})
    ->Args({3, 1, 8})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
