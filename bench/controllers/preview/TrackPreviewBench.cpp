// One map preview at 512 x 512 off screen (Mesa's software rasteriser on machines without a GPU), in the shipped
// application with area 0 behind the course browser: the course-list controller builds the course's preview
// renderer, frames it and renders the preview camera once into its texture; reading one pixel back waits for the
// picture to be finished. Per sample course (downhill, slalom, free ride), and the render alone. Target: 30 ms.
#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/world/CameraManager.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"
#include "tests/support/render/OffscreenWindow.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using korveld::CameraManager;
using korveld::StateService;
using korveld::TrackData;
using korveld::TrackRaceType;
using korveld::TracksControllerNakamaV1;

constexpr int SIZE = CameraManager::DEFAULT_PREVIEW_TEXTURE_SIZE;

/// The application at the course browser with area 0 loaded, for all benchmarks of this file.
class Browser
{
public:
    Browser() : mApp("bench-track-preview")
    {
        korveld::engine::Log::SetStderrEnabled(false);
        auto window = korveld::test_support::OpenOffscreenWindow("korveld-preview-bench", SIZE, SIZE,
                                                                 mApp.Host().GetLoop());
        if (!window)
        {
            mError = "no OpenGL 3.3 context: " + window.Error();
            return;
        }
        mWindow = std::move(window).Value();
        if (!mApp.StartToMenu())
        {
            mError = "the application did not start";
            return;
        }
        mController = std::make_unique<TracksControllerNakamaV1>();
        mController->Init(&mBackend, &StateService::Get());
        std::optional<bool> switched;
        mController->SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
        if (!mApp.PumpUntil([&] { return switched.has_value(); }) || !*switched)
        {
            mError = "area 0 did not load";
        }
    }
    ~Browser()
    {
        mController.reset();
        // The scenes' GPU resources go while the window's context still exists.
        mApp.Host().GetScenes().UnloadAllButPersistent();
        mWindow.reset();
    }

    const std::string& Error() const { return mError; }

    std::shared_ptr<TrackData> Course(TrackRaceType type) const
    {
        for (const auto& course : korveld::test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
        {
            if (course->RaceType == type)
            {
                return course;
            }
        }
        return nullptr;
    }

    /// Builds and renders the preview of `course` afresh; false when it was not built.
    bool Preview(const std::shared_ptr<TrackData>& course)
    {
        mController->ClearTrackPreview();
        std::optional<bool> built;
        mApp.RunVoid(mController->CreateTrackPreview(course, [&](bool ok, const std::string&) { built = ok; }));
        Finish();
        return built.value_or(false);
    }
    /// Renders the preview camera once more.
    void Render()
    {
        Camera().RenderFrame();
        Finish();
    }

private:
    CameraManager& Camera() const { return *StateService::Get().GameStateData->CoreSceneSetup.Get()->CameraManager; }
    void Finish()
    {
        benchmark::DoNotOptimize(mWindow->Renderer()->ReadPixels(Camera().PreviewTargetTexture.get(), 0, 0, 1, 1));
    }

    korveld::testing::ShippedApp mApp;
    korveld::testing::NullBackendService mBackend;
    std::unique_ptr<korveld::engine::ApplicationWindow> mWindow;
    std::unique_ptr<TracksControllerNakamaV1> mController;
    std::string mError;
};

Browser& TheBrowser()
{
    // Never destroyed: the process ends with its window.
    static Browser* browser = new Browser;
    return *browser;
}

void BM_MapPreview(benchmark::State& state, TrackRaceType type)
{
    Browser& browser = TheBrowser();
    if (!browser.Error().empty())
    {
        state.SkipWithError(browser.Error().c_str());
        return;
    }
    const auto course = browser.Course(type);
    if (!course || !browser.Preview(course))
    {
        state.SkipWithError("the preview was not built");
        return;
    }
    for (auto _ : state)
    {
        browser.Preview(course);
    }
}
BENCHMARK_CAPTURE(BM_MapPreview, Downhill, TrackRaceType::Downhill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MapPreview, Slalom, TrackRaceType::Slalom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MapPreview, FreeRide, TrackRaceType::Free)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapPreviewRenderOnly(benchmark::State& state)
{
    Browser& browser = TheBrowser();
    const auto course = browser.Error().empty() ? browser.Course(TrackRaceType::Downhill) : nullptr;
    if (!course || !browser.Preview(course))
    {
        state.SkipWithError("the preview was not built");
        return;
    }
    for (auto _ : state)
    {
        browser.Render();
    }
}
BENCHMARK(BM_MapPreviewRenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
