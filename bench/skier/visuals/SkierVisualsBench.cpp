// What one skier's presentation costs on the CPU per frame, during the demo race on the headless frame loop (the null
// renderer): the visuals placing the model on the interpolated body, the animator and the procedural rig posing it,
// the sounds, the snow (emission and the two dust systems' particles), the track ribbons, and every renderer of the
// skier handing in its draws (the skinned suit's bone matrices included). The race is held still while it is
// measured, so each iteration does one frame's work on the same state. Target: at most 50 microseconds.

#include "apps/game/demo/DemoRace.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierParticles.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierSounds.h"
#include "game/race/visuals/SkierVisuals.h"
#include "game/race/visuals/TrackMarks.h"
#include "tests/support/render/DemoRaceView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using korveld::test_support::DemoRaceView;
namespace engine = korveld::engine;

constexpr float FRAME = static_cast<float>(DemoRaceView::FRAME);

void BM_SkierVisualsFrame(benchmark::State& state)
{
    DemoRaceView view;
    engine::Log::SetStderrEnabled(false);
    DemoRaceView::Options options;
    options.Window = false;
    options.Dressed = false;
    auto opened = view.Open(options);
    const bool racing = opened && view.RunUntilRacing();
    // Well into the run: the racer is at speed and the ribbons hold segments.
    for (int i = 0; racing && i < 600; ++i)
        view.RenderFrame();
    engine::Log::SetStderrEnabled(true);
    korveld::PlayerLogicBase* live = nullptr;
    if (racing)
        for (const auto& racer : view.Race().Driver()->GetPlayers())
            if (racer->IsLive)
                live = racer.get();
    korveld::SkierPhysicsBase* body = live != nullptr ? live->Physics() : nullptr;
    engine::GameObject* skier = body != nullptr ? body->GetGameObject() : nullptr;
    auto* visuals = skier != nullptr ? skier->GetComponent<korveld::SkierVisuals>() : nullptr;
    auto* sounds = skier != nullptr ? skier->GetComponent<korveld::SkierSounds>() : nullptr;
    auto* snow = skier != nullptr ? skier->GetComponent<korveld::SkierParticles>() : nullptr;
    auto* marks = skier != nullptr ? skier->GetComponent<korveld::TrackMarks>() : nullptr;
    korveld::SkierSetup* model =
        visuals != nullptr && visuals->Appearence != nullptr ? visuals->Appearence->ActiveSetup() : nullptr;
    if (model == nullptr || model->Animator == nullptr || sounds == nullptr || snow == nullptr || marks == nullptr)
    {
        state.SkipWithError(("the demo race's racer has no presentation: " +
                             (opened ? view.Race().Error() : opened.Error()))
                                .c_str());
        return;
    }
    std::vector<engine::Renderer*> renderers;
    for (engine::Renderer* renderer : skier->GetComponentsInChildren<engine::Renderer>())
        if (renderer->IsVisible())
            renderers.push_back(renderer);
    std::vector<engine::ParticleSystem*> dust;
    for (engine::ParticleSystem* system : {snow->LeftDustParticles, snow->RightDustParticles})
        if (system != nullptr)
            dust.push_back(system);

    std::vector<engine::DrawCall> draws;
    for (auto _ : state)
    {
        visuals->FrameUpdate();
        model->Animator->Step(FRAME);
        sounds->Step(FRAME);
        snow->Step(FRAME);
        for (engine::ParticleSystem* system : dust)
            system->Simulate(FRAME);
        marks->UpdateMarks();
        draws.clear();
        for (const engine::Renderer* renderer : renderers)
            renderer->AppendDraws(draws);
        benchmark::DoNotOptimize(draws.data());
    }
    state.counters["renderers"] = static_cast<double>(renderers.size());
    state.counters["draws"] = static_cast<double>(draws.size());
}
BENCHMARK(BM_SkierVisualsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
