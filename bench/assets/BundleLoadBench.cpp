#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/backend/BackendComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/world/area/WorldComponents.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
std::vector<std::string> BundleNames()
{
    Resources::SetRoot(fs::path(KORVELD_CONTENT_DIR) / "builtin");
    std::vector<std::string> names;
    if (auto list = Resources::LoadText("bundlelist"))
    {
        std::istringstream in(list->GetText());
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                names.push_back(line);
    }
    return names;
}

/// Opens every bundle the content build ships (hash check, archive read) and reads each scene with every component,
/// as the game does: the engine's, the core's, the backend's, the world's and the course's components are registered,
/// so no component is skipped (a skipped one stops the benchmark).
void BM_LoadSampleAreaBundles(benchmark::State& state)
{
    RegisterEngineComponents();
    korveld::RegisterCoreComponents();
    korveld::RegisterBackendComponents();
    korveld::RegisterWorldComponents();
    korveld::RegisterCourseComponents();
    auto names = BundleNames();
    std::size_t scenes = 0;
    for (auto _ : state)
    {
        LogCapture log;
        scenes = 0;
        for (const auto& name : names)
        {
            auto bundle = AssetBundle::LoadFromFile(fs::path(KORVELD_CONTENT_DIR) / "bundles" / name);
            if (!bundle)
            {
                state.SkipWithError(bundle.Error().c_str());
                return;
            }
            for (const auto& sceneName : bundle.Value()->GetAllScenePaths())
            {
                auto scene = bundle.Value()->ReadScene(sceneName);
                benchmark::DoNotOptimize(scene);
                ++scenes;
            }
            bundle.Value()->Unload(true);
        }
        if (log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) > 0)
        {
            state.SkipWithError(("the load was not clean: " + log.Lines().front().text).c_str());
            return;
        }
    }
    state.counters["bundles"] = static_cast<double>(names.size());
    state.counters["scenes"] = static_cast<double>(scenes);
}
BENCHMARK(BM_LoadSampleAreaBundles)->Unit(benchmark::kMillisecond);
} // namespace
