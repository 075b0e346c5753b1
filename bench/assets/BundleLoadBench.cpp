#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/scene/Scene.h"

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

/// Opening every sample area bundle (hash check, archive read) and reading its scene with the terrain.
void BM_LoadSampleAreaBundles(benchmark::State& state)
{
    RegisterEngineComponents();
    auto names = BundleNames();
    for (auto _ : state)
    {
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
            }
            bundle.Value()->Unload(true);
        }
    }
}
BENCHMARK(BM_LoadSampleAreaBundles)->Unit(benchmark::kMillisecond);
} // namespace
