// Frame time of the sample area with its downhill course, off screen at 1280 x 720 (Mesa's software rasteriser on
// machines without a GPU): one whole frame of the loop (scripts, physics, culling, drawing) per iteration. Target:
// under 33 ms a frame.

#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "tests/support/render/AreaCourseScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using korveld::test_support::AreaCourseScene;

void BM_AreaCourseFrame(benchmark::State& state)
{
    // The scene lives only while this benchmark runs: one window may exist at a time, and the other GL
    // benchmarks open their own.
    AreaCourseScene scene;
    korveld::engine::Log::SetStderrEnabled(false);
    auto window = scene.OpenWindow();
    auto loaded = window ? scene.Load(AreaCourseScene::ContentFolder()) : window;
    korveld::engine::Log::SetStderrEnabled(true);
    if (!loaded)
    {
        state.SkipWithError(("cannot build the area scene: " + loaded.Error()).c_str());
        return;
    }
    // Warm-up: terrain tiles and meshes are uploaded on the first frames.
    for (int i = 0; i < 3; ++i)
    {
        scene.RenderFrame();
    }
    for (auto _ : state)
    {
        scene.RenderFrame();
        // Reading one pixel waits for the frame to be finished, so the figure is the whole frame's cost.
        benchmark::DoNotOptimize(scene.ReadPixel(0, 0));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// A fixed count: the function is entered once, so the area loads once.
BENCHMARK(BM_AreaCourseFrame)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
