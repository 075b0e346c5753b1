// The race page's interface per frame during a live run with every display shown: clock, speed, both progress
// bars, ten checkpoint markers, eight split rows, the split-time and jump pop-ups and the off-piste warning, on the
// menu interface the content builder writes, on the null backend; and the same frame with each set of on-screen
// controls shown and fingers (or the tilt) on them. Each iteration changes the race time, speed and
// progress, so the texts really change. Allocations made during the iterations are counted by a replaced global
// operator new and reported per iteration.

#include "engine/core/Log.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/SteeringPanelElement.h"
#include "tests/support/racescreens/RaceScreensRig.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace
{
std::atomic<long long> gAllocations{0};
}

// The replaced operators pair malloc with free on purpose; g++ cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{

using namespace korveld;
using namespace korveld::racescreens;

/// The rig with a live race running and every display shown; null when the pages did not open.
RaceMenuRace* StartRace(RaceScreensRig& rig)
{
    FakeRaceScreenController& race = rig.Race();
    for (int i = 1; i <= 10; ++i)
    {
        race.CheckpointDistances.push_back(static_cast<float>(i) / 11.0f);
        race.Leaders.push_back(i % 2 == 0 ? ECheckpointLeader::Focused : ECheckpointLeader::Other);
    }
    race.SplitDiffs = {0.5f, -1.25f, 2.0f, -0.004f, 3.5f, -4.25f, 12.0f, -0.5f};
    race.OffPiste = true;
    rig.Manager().TransitionTo(rig.StartParameters());
    if (!rig.OpenWithin<RaceMenuStart>())
    {
        return nullptr;
    }
    rig.Page<RaceMenuStart>()->OnStartRaceClick();
    if (!rig.OpenWithin<RaceMenuPreRace>())
    {
        return nullptr;
    }
    rig.Page<RaceMenuPreRace>()->OnStartButtonClick();
    if (!rig.OpenWithin<RaceMenuRace>())
    {
        return nullptr;
    }
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    race.Callbacks.SplitTime(true, 12.5f);
    race.Callbacks.Jump(18.0f);
    race.RaceTime = 20.0f;
    rig.Frames(3);
    return page;
}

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

engine::Vector2 Across(const engine::Rect& rect, float u)
{
    return engine::Vector2(rect.x + rect.width * u, rect.y + rect.height * 0.5f);
}

/// Puts fingers on the shown set (or tilts the device); they rest there for the whole run.
void Touch(RaceScreensRig& rig, RaceMenuRace& page)
{
    engine::ScriptedFrame& frame = rig.Menu().Host().Script().AddFrame();
    const ConfigData& config = StateService::Get().ConfigState;
    if (config.InputType == ConfigData::EInputType::Accelerometer)
    {
        engine::GyroState gyro;
        gyro.gravity = engine::Vector3(0.03f, -1.0f, 0.0f);
        frame.Gyro(gyro);
        frame.FingerDown(
            1, Across(raceinput::ScreenRect(engine::RectTransform::Of(*page.InputMotion->ButtonObjects[0])), 0.5f));
    }
    else if (config.TouchMode == ConfigData::ETouchMode::Continuous)
    {
        frame.FingerDown(1, Across(raceinput::ScreenRect(page.InputTouch->TouchBarRight), 0.6f));
        frame.FingerDown(
            2, Across(raceinput::ScreenRect(engine::RectTransform::Of(*page.InputTouch->ButtonObjects[0])), 0.5f));
    }
    else
    {
        SteeringPanelElement* panel = page.InputTouchClassic->ActiveSteeringPanel();
        frame.FingerDown(1, Across(panel->SteeringTouchRect(), 0.7f));
        frame.FingerDown(2, Across(raceinput::ScreenRect(panel->ButtonPressJump->GetRectTransform()), 0.5f));
    }
    rig.Menu().Host().Flush(2);
}

/// The settings that show one set of on-screen controls, on a touch screen with sensors.
struct ShowControls
{
    ConfigData::EInputType type;
    ConfigData::ETouchMode mode;
    void operator()(RaceScreensRig& rig) const
    {
        rig.Menu().Host().Script().SetCapabilities(engine::InputCapabilities{true, true, true, true, true});
        ConfigData& config = StateService::Get().ConfigState;
        config.InputType = type;
        config.TouchMode = mode;
        config.LowerRestartButton = true;
    }
};

/// The page's own per-frame work: the displays and the pop-up timers, as its update runs them.
/// Runs `step` once per iteration on a running race whose read-outs change every frame.
template <class Step, class Prepare> void RunRace(benchmark::State& state, Step step, Prepare prepare)
{
    engine::Log::SetStderrEnabled(false);
    RaceScreensRig rig;
    prepare(rig);
    RaceMenuRace* page = StartRace(rig);
    if (page == nullptr)
    {
        state.SkipWithError("the race page did not open");
        return;
    }
    if constexpr (!std::is_same_v<Prepare, NoPreparation>)
    {
        Touch(rig, *page);
    }
    FakeRaceScreenController& race = rig.Race();
    int frame = 0;
    const long long before = gAllocations.load();
    for (auto _ : state)
    {
        ++frame;
        race.RaceTime = 20.0f + static_cast<float>(frame) * 0.0166f;
        race.Speed = static_cast<float>(60 + frame % 90);
        race.FocusedProgress = static_cast<float>(frame % 1000) / 1000.0f;
        race.OtherProgress = static_cast<float>((frame + 500) % 1000) / 1000.0f;
        race.OffPiste = (frame / 60) % 2 == 0;
        step(rig, *page);
    }
    Report(state, gAllocations.load() - before);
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
    static const ShowControls SETS[] = {
        {ConfigData::EInputType::Accelerometer, ConfigData::ETouchMode::Classic},
        {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Continuous},
        {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Classic},
    };
    RunRace(
        state, [](RaceScreensRig& rig, RaceMenuRace&) { rig.Menu().Host().Frame(); }, SETS[state.range(0)]);
}
BENCHMARK(BM_RacePageFrameWithControls)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

/// The shown set's own poll alone, with the fingers resting on it: 0 tilt, 1 continuous touch, 2 classic touch.
void BM_RaceControlsInputUpdate(benchmark::State& state)
{
    static const ShowControls SETS[] = {
        {ConfigData::EInputType::Accelerometer, ConfigData::ETouchMode::Classic},
        {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Continuous},
        {ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Classic},
    };
    RunRace(
        state,
        [](RaceScreensRig&, RaceMenuRace& page)
        { benchmark::DoNotOptimize(page.InputElementFor(StateService::Get().ConfigState)->InputUpdate()); },
        SETS[state.range(0)]);
}
BENCHMARK(BM_RaceControlsInputUpdate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
