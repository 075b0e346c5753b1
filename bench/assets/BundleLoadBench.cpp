#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/backend/BackendComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/world/area/WorldComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

/// One object as the scene writer lays it out, with `children` as its child list.
std::string ObjectText(int id, bool active, const std::string& children)
{
    return R"({"id":)" + std::to_string(id) + R"(,"name":"object","active":)" + (active ? "true" : "false") +
           R"(,"layer":0,"position":[1,2,3],"rotation":[0,0,0,1],"scale":[1,1,1],"components":[],"children":[)" +
           children + "]}";
}

/// A scene file of `count` objects in trees of `depth` levels (chains), active or not.
std::string SceneText(int count, int depth, bool active)
{
    std::string objects;
    for (int id = 1; id <= count;)
    {
        const int levels = std::min(depth, count - id + 1);
        std::string chain;
        for (int level = levels - 1; level >= 0; --level)
            chain = ObjectText(id + level, active, chain);
        id += levels;
        objects += (objects.empty() ? "" : ",") + chain;
    }
    return R"({"format":1,"name":"Bench","objects":[)" + objects + "]}";
}

/// Reading a scene file of N objects in chains of D levels, active (1) or not (0); the time per object should grow
/// with neither N nor D.
void BM_ReadSceneFile(benchmark::State& state)
{
    const std::string text =
        SceneText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
    {
        Scene scene("Bench");
        auto read = SceneFile::ReadText(text, scene, nullptr);
        if (!read)
        {
            state.SkipWithError(read.Error().c_str());
            return;
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSceneFile)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 200}, {0, 1}})
    ->ArgNames({"objects", "depth", "active"})
    ->Unit(benchmark::kMillisecond);

/// Refusing a scene file of one object over the cap, each object as small as can be (3 MB of text).
void BM_RefuseSceneOverTheObjectCap(benchmark::State& state)
{
    std::string text = R"({"format":1,"objects":[{})";
    for (int i = 0; i < SceneFile::MAX_OBJECTS; ++i)
        text += ",{}";
    text += "]}";
    for (auto _ : state)
    {
        Scene scene("Bench");
        auto read = SceneFile::ReadText(text, scene, nullptr);
        if (read)
        {
            state.SkipWithError("a scene over the cap was read");
            return;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_RefuseSceneOverTheObjectCap)->Unit(benchmark::kMillisecond);
} // namespace
