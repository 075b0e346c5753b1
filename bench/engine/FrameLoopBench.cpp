// Cost of the frame loop itself: one frame over components that do almost nothing in Update and FixedUpdate.

#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

namespace korveld::engine
{
namespace
{

class Ticker : public Component
{
public:
    KV_COMPONENT_CLONE(Ticker)
    int mFixed = 0;
    int mUpdates = 0;

protected:
    void FixedUpdate() override { ++mFixed; }
    void Update() override { ++mUpdates; }
};

// Arguments: component count, fixed steps per frame.
void BM_FrameLoopFrame(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const auto steps = static_cast<double>(state.range(1));
    HeadlessHost host;
    Scene& scene = host.GetScenes().CreateScene("bench");
    for (int i = 0; i < count; ++i)
    {
        scene.CreateGameObject("ticker")->AddComponent<Ticker>();
    }
    // Fixed step 1/64 s (exact in binary), so every frame runs exactly `steps` fixed steps.
    host.GetTime().SetFixedDeltaTime(1.0f / 64.0f);
    const double frameSeconds = steps / 64.0;
    host.Step(frameSeconds); // Start of every component happens here, outside the measurement
    for (auto _ : state)
    {
        host.Step(frameSeconds);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["fixedSteps"] = static_cast<double>(host.GetLoop().FixedStepsLastFrame());
}

BENCHMARK(BM_FrameLoopFrame)->Args({1000, 1})->Args({1000, 3})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korveld::engine
