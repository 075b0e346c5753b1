// Frame time of area 0 dressed for a race (its forests of more than 20,000 trees, the crowds and advert boards at
// the finish, the sample downhill), off screen at 1280 x 720 (Mesa's software rasteriser on machines without a
// GPU): one whole frame of the loop (scripts, level of detail, culling, drawing) per iteration, from the race
// camera in the middle of the downhill and on the last metres before the finish, at the default quality (High)
// and at the lowest. Targets: 16.7 ms a frame at the default quality, 8 ms at the lowest.

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "tests/support/render/DressedAreaScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using korveld::ConfigData;
using korveld::test_support::DressedAreaScene;

void BM_DressedRaceView(benchmark::State& state)
{
    const auto quality = static_cast<ConfigData::EQualityLevel>(state.range(0));
    const auto view = static_cast<DressedAreaScene::EView>(state.range(1));
    // One scene and window per benchmark: one window may exist at a time.
    DressedAreaScene scene;
    korveld::engine::Log::SetStderrEnabled(false);
    auto window = scene.OpenWindow();
    auto loaded = window ? scene.Load(DressedAreaScene::ContentFolder(), quality) : window;
    korveld::engine::Log::SetStderrEnabled(true);
    if (!loaded)
    {
        state.SkipWithError(("cannot build the dressed area: " + loaded.Error()).c_str());
        return;
    }
    scene.PlaceCamera(view);
    // Warm-up: terrain tiles, meshes and textures are uploaded on the first frames.
    for (int i = 0; i < 4; ++i)
    {
        scene.RenderFrame();
    }
    for (auto _ : state)
    {
        scene.RenderFrame();
        // Reading a pixel waits for the frame to be finished, so the figure is the whole frame's cost.
        benchmark::DoNotOptimize(scene.ReadPixel(0, 0));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

constexpr int HIGH = static_cast<int>(ConfigData::EQualityLevel::High);
constexpr int LOWEST = static_cast<int>(ConfigData::EQualityLevel::Lowest);
constexpr int DOWNHILL = static_cast<int>(DressedAreaScene::EView::Downhill);
constexpr int FINISH = static_cast<int>(DressedAreaScene::EView::FinishApproach);

// Arguments: quality level, view. A fixed count: the function is entered once, so the area loads once.
BENCHMARK(BM_DressedRaceView)
    ->ArgNames({"quality", "view"})
    ->Args({HIGH, DOWNHILL})
    ->Args({HIGH, FINISH})
    ->Args({LOWEST, DOWNHILL})
    ->Args({LOWEST, FINISH})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
