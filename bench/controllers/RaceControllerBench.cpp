// The race controller on area 0 of the built content, headless: the time from asking for the area and the sample
// downhill to the race start (scene switch, weather, terrain, trees, segments, course, driver, racer models), and
// the game camera's race views per frame with the live racer on the course (chase, first person, tower, fly-through,
// free), each focusing the depth of field of a weather that has it.
// Targets: 1 s to the race start, 20 us per camera update.

#include "engine/core/Log.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/scene/GameObject.h"
#include "game/controllers/RaceCamera.h"
#include "game/controllers/RaceControllerNakamaV1.h"
#include "game/core/ConfigData.h"
#include "game/core/StateService.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "tests/support/backend/ScriptedBackend.h"
#include "tests/support/core/ShippedApp.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace
{

using namespace korveld;

std::shared_ptr<TrackData> SampleDownhill()
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/courses/downhill.txt");
    std::stringstream text;
    text << in.rdbuf();
    auto track = std::make_shared<TrackData>();
    track->Id = "sample-downhill";
    track->RaceType = TrackRaceType::Downhill;
    track->IsPublished = true;
    track->Data = text.str();
    while (!track->Data.empty() && (track->Data.back() == '\n' || track->Data.back() == '\r'))
        track->Data.pop_back();
    return track;
}

/// Loads area 0 with the sample downhill, puts the live racer on it and starts the race; false when a step failed.
bool LoadToStart(testing::ShippedApp& app, RaceControllerNakamaV1& controller, const std::shared_ptr<TrackData>& track)
{
    auto loaded = app.Run(controller.LoadAreaAndTrack(0, track, WeatherType::Sun, "", ""));
    if (!loaded || !loaded->Success())
        return false;
    controller.EnableLivePlayer(true, std::make_shared<TrackPlayerSettings>());
    auto models = app.Run(controller.LoadPlayerResources());
    if (!models || !*models)
        return false;
    controller.SetToStart();
    controller.StartRace([](RaceEndReason, std::int32_t, bool) {}, [](bool, float) {}, [](std::int32_t, float) {},
                         [] {}, [](float) {}, [] {}, 0.0f);
    return true;
}

void Unload(testing::ShippedApp& app, RaceControllerNakamaV1& controller)
{
    bool done = false;
    controller.UnloadArea(false, [&done](bool, std::string) { done = true; });
    app.PumpUntil([&done] { return done; });
}

/// The application at its menu with the race controller on a scripted server; logs stay off stderr meanwhile.
struct RaceRig
{
    explicit RaceRig(const char* name) : App((engine::Log::SetStderrEnabled(false), name)) {}
    ~RaceRig() { engine::Log::SetStderrEnabled(true); }

    bool Started(benchmark::State& state)
    {
        if (!App.StartToMenu())
        {
            state.SkipWithError("the application does not start");
            return false;
        }
        Controller.Init(&Backend, &StateService::Get());
        return true;
    }

    testing::ShippedApp App;
    testing::ScriptedBackend Backend;
    RaceControllerNakamaV1 Controller;
};

void BM_AreaAndCourseToRaceStart(benchmark::State& state)
{
    RaceRig rig("bench-race-load");
    if (!rig.Started(state))
        return;
    testing::ShippedApp& app = rig.App;
    RaceControllerNakamaV1& controller = rig.Controller;
    const auto track = SampleDownhill();
    for (auto _ : state)
    {
        if (!LoadToStart(app, controller, track))
        {
            state.SkipWithError("the area or the course does not load");
            break;
        }
        state.PauseTiming();
        Unload(app, controller);
        state.ResumeTiming();
    }
}

void BM_CameraUpdate(benchmark::State& state)
{
    const auto mode = static_cast<CameraMode>(state.range(0));
    const float distance = static_cast<float>(state.range(1)) / 10.0f;
    RaceRig rig("bench-race-camera");
    if (!rig.Started(state))
        return;
    testing::ShippedApp& app = rig.App;
    RaceControllerNakamaV1& controller = rig.Controller;
    if (!LoadToStart(app, controller, SampleDownhill()))
    {
        state.SkipWithError("the area or the course does not load");
        return;
    }
    StateService::Get().ConfigState.CameraDistance = distance;
    StateService::Get().ConfigState.EnablePostprocessing = true;
    RaceCamera* camera = controller.Camera();
    engine::GameObject* cameraObject = camera->GetGameObject();
    cameraObject->AddComponent<engine::PostProcessVolume>();
    cameraObject->AddComponent<engine::PostProcessLayer>();
    auto profile = std::make_shared<engine::PostProcessProfile>();
    profile->depthOfField.enabled = true;
    cameraObject->GetComponent<CameraManager>()->SetPostProcessProfile(profile);
    controller.SetCameraMode(mode);
    // Some race time, so the follow view has left its start framing and the racer moves.
    for (int i = 0; i < 150; ++i)
        app.Frame();
    for (auto _ : state)
    {
        camera->LateUpdate();
    }
    Unload(app, controller);
}

BENCHMARK(BM_AreaAndCourseToRaceStart)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: the camera mode and the camera distance setting x 10 (0.5 chase, 0.1 first person).
BENCHMARK(BM_CameraUpdate)
    ->ArgNames({"mode", "distance"})
    ->Args({static_cast<int>(CameraMode::PlayerFocused), 5})
    ->Args({static_cast<int>(CameraMode::PlayerFocused), 1})
    ->Args({static_cast<int>(CameraMode::FinishArea), 5})
    ->Args({static_cast<int>(CameraMode::TrackSpline), 5})
    ->Args({static_cast<int>(CameraMode::Free), 5})
    ->Unit(benchmark::kMicrosecond);

} // namespace
