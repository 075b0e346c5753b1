// The race page's interface per frame during a live run with every display shown: clock, speed, both progress
// bars, ten checkpoint markers, eight split rows, the split-time and jump pop-ups and the off-piste warning, on the
// menu interface the content builder writes, on the null backend; and the same frame with each set of on-screen
// controls shown and fingers (or the tilt) on them. Each iteration changes the race time, speed and
// progress, so the texts really change. Allocations made during the iterations are counted (tests_support_alloc)
// and reported per iteration.

#include "engine/core/Log.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceInputElement.h"
#include "game/menu/race/RaceMenuRace.h"
#include "tests/support/alloc/AllocationCounter.h"
#include "tests/support/racescreens/RacePageWorkload.h"
#include "tests/support/racescreens/RaceScreensRig.h"

#include <benchmark/benchmark.h>
#include <type_traits>

namespace
{

using namespace korveld;
using namespace korveld::racescreens;

void Report(benchmark::State& state, long long allocations)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

/// Keyboard input: no on-screen controls.
struct NoPreparation
{
    void operator()(RaceScreensRig&) const {}
};

/// The settings that show one set of on-screen controls.
struct ShowControlSet
{
    ConfigData::EInputType type;
    ConfigData::ETouchMode mode;
    void operator()(RaceScreensRig& rig) const { ShowControls(rig, type, mode); }
};

/// 0 tilt, 1 continuous touch, 2 classic touch.
const ShowControlSet CONTROL_SETS[] = {
    {ConfigData::EInputType::Accelerometer, ConfigData::ETouchMode::Classic},
    {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Continuous},
    {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Classic},
};

/// The page's own per-frame work: the displays and the pop-up timers, as its update runs them.
/// Runs `step` once per iteration on a running race whose read-outs change every frame.
template <class Step, class Prepare> void RunRace(benchmark::State& state, Step step, Prepare prepare)
{
    engine::Log::SetStderrEnabled(false);
    RaceScreensRig rig;
    prepare(rig);
    RaceMenuRace* page = StartRaceWithEveryDisplay(rig);
    if (page == nullptr)
    {
        state.SkipWithError("the race page did not open");
        return;
    }
    if constexpr (!std::is_same_v<Prepare, NoPreparation>)
    {
        RestOnControls(rig, *page);
    }
    FakeRaceScreenController& race = rig.Race();
    int frame = 0;
    const korveld::testing::AllocationCounter allocations;
    for (auto _ : state)
    {
        AdvanceReadouts(race, ++frame);
        step(rig, *page);
    }
    Report(state, allocations.Count());
}

template <class Step> void RunRace(benchmark::State& state, Step step)
{
    RunRace(state, step, NoPreparation{});
}

void BM_RacePageDisplays(benchmark::State& state)
{
    RunRace(state, [](RaceScreensRig&, RaceMenuRace& page) { page.UpdateDisplays(); });
}
BENCHMARK(BM_RacePageDisplays)->Unit(benchmark::kMicrosecond);

/// One whole menu frame with the race page open (layout, draw list, every component's update).
void BM_RacePageFrame(benchmark::State& state)
{
    RunRace(state, [](RaceScreensRig& rig, RaceMenuRace&) { rig.Menu().Host().Frame(); });
}
BENCHMARK(BM_RacePageFrame)->Unit(benchmark::kMicrosecond);

/// The whole frame with an on-screen control set shown and polled: 0 tilt, 1 continuous touch, 2 classic touch.
void BM_RacePageFrameWithControls(benchmark::State& state)
{
    RunRace(
        state, [](RaceScreensRig& rig, RaceMenuRace&) { rig.Menu().Host().Frame(); }, CONTROL_SETS[state.range(0)]);
}
BENCHMARK(BM_RacePageFrameWithControls)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

/// The shown set's own poll alone, with the fingers resting on it: 0 tilt, 1 continuous touch, 2 classic touch.
void BM_RaceControlsInputUpdate(benchmark::State& state)
{
    RunRace(
        state,
        [](RaceScreensRig&, RaceMenuRace& page)
        { benchmark::DoNotOptimize(page.InputElementFor(StateService::Get().ConfigState)->InputUpdate()); },
        CONTROL_SETS[state.range(0)]);
}
BENCHMARK(BM_RaceControlsInputUpdate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
