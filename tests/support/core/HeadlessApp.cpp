/*
 * Builds a small content set on disk and drives the application core over it frame by frame. The
 * constructor resets the process-wide singletons, points the resource folders at a scratch root
 * and writes the bundles, and only then makes the host. Switch looks up the scene service when its
 * task runs, so it belongs after StartToMenu. Both step the same host and add to one frame count.
 * The destructor takes down host, singletons, platform and folder in that order.
 */
#include "tests/support/core/HeadlessApp.h"

#include "apps/contentbuilder/BundleBuilder.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/scene/Scene.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreComponents.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/core/ProcessReset.h"
#include "game/core/RaceSceneSetup.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/Startup.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/ServerDB.h"

#include <functional>
#include <map>

namespace korveld::testing
{

namespace fs = std::filesystem;

namespace
{
// Runs as a coroutine on the host's scheduler, so the answer leaves through out and done instead
// of a return value. done is written last, so a caller that sees it true finds out already filled.
engine::Task<void> SwitchTask(ESceneState state, int area, ResourceService::LoadingResult* out, bool* done)
{
    SceneService* scenes = ServiceManager::TryGet<SceneService>();
    if (scenes != nullptr)
    {
        *out = co_await scenes->SwitchScenes(state, false, area);
    }
    else
    {
        *out = ResourceService::LoadingResult("no scene service");
    }
    *done = true;
}
} // namespace

HeadlessApp::HeadlessApp(fs::path root) : mRoot(std::move(root))
{
    ResetProcessSingletons();
    // Deletes whatever root already holds, so callers must pass a folder whose contents can go.
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "builtin");
    fs::create_directories(mRoot / "streaming");
    engine::Platform::Install(engine::Platform::CreateForTests(mRoot / "platform"));
    (void)engine::Platform::Get().Folders().CreateAll();
    engine::Resources::SetRoot(mRoot / "builtin");
    engine::ContentPaths::SetStreamingAssets(mRoot / "streaming");
    // No scene is built in, because StartToMenu makes the first one in code.
    engine::SceneLoader::SetBuiltInScenes({});
    engine::RegisterEngineComponents();
    RegisterCoreComponents();
    // Writes into the builtin and streaming folders made above, and comes before the host so that
    // the content is on disk before a frame can ask for it.
    BuildContent();
    mHost = std::make_unique<engine::HeadlessHost>();
}

HeadlessApp::~HeadlessApp()
{
    // The host goes first, so what it owns is destroyed while the singletons and the platform
    // still exist.
    mHost.reset();
    ResetProcessSingletons();
    engine::Platform::Reset();
    // The error_code overload keeps a failed delete from throwing, which would end the process
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(mRoot, ec);
}

void HeadlessApp::BuildContent()
{
    // Gathers one line per bundle written; both list files at the end of this method get the same
    // text.
    std::string list;
    auto bundle =
        [&](const std::string& name, const std::string& sceneName, const std::function<void(engine::Scene&)>& fill)
    {
        content::BundleBuilder builder(name);
        engine::Scene scene(sceneName);
        fill(scene);
        builder.AddScene(scene);
        auto written = builder.Write(mRoot / "streaming");
        // A bundle that could not be written is left out of the list, and nothing is reported
        // here.
        if (written)
        {
            list += written.Value() + "\n";
        }
    };
    bundle("menu", "Menu",
           [](engine::Scene& s)
           {
               s.CreateGameObject("MenuManager")->AddComponent<MenuManager>();
               auto* areas = s.CreateGameObject("Areas")->AddComponent<AreaDB>();
               // The index is the area id, so Test is 0 and Small is 1. The loop over areas
               // further down spells the same names again, and the two must change together.
               const char* names[] = {"Test", "Small"};
               for (int id = 0; id < 2; ++id)
               {
                   AreaData area;
                   area.Id = id;
                   area.Name = names[id];
                   area.BundleListPreview = "area_" + area.Name + "_core";
                   area.BundleListRace = "area_" + area.Name + "_race";
                   area.BundleListEditor = "area_" + area.Name + "_editor";
                   areas->Areas.push_back(area);
               }
               s.CreateGameObject("Servers")->AddComponent<ServerDB>();
               s.CreateGameObject("Audio")->AddComponent<AudioService>();
           });
    bundle("menu3d", "Menu3d",
           [](engine::Scene& s)
           {
               auto* manager = s.CreateGameObject("MenuScene")->AddComponent<MenuSceneManager>();
               manager->SceneRoot = s.CreateGameObject("World");
           });
    // For Test this writes bundle Testcore with scene Test_core, and bundle Testrace with scene
    // Test_race. With the area name in place of the dollar sign, these are the patterns $core,
    // $_core, $race and $_race that StartToMenu sets as area templates. No editor bundle is
    // written, in line with the empty editor template there.
    for (std::string area : {"Test", "Small"})
    {
        bundle(area + "core", area + "_core",
               [](engine::Scene& s) { s.CreateGameObject("Setup")->AddComponent<CoreSceneSetup>(); });
        bundle(area + "race", area + "_race",
               [](engine::Scene& s) { s.CreateGameObject("Setup")->AddComponent<RaceSceneSetup>(); });
    }
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "bundlelist.txt", list, 0644);
    (void)engine::AtomicFile::Write(mRoot / "builtin" / "includedbundles.txt", list, 0644);
}

bool HeadlessApp::StartToMenu(int maxFrames)
{
    engine::Scene& first = mHost->GetScenes().CreateScene("First");
    engine::GameObject* object = first.CreateGameObject("Application");
    auto* resources = object->AddComponent<ResourceService>();
    using Info = ResourceService::BundleInfo;
    // Both menu lists name the same bundle and scene, so the content is the same whichever of its
    // two lists Startup uses.
    resources->Bundles = {Info{"menu_desktop", {"menu"}, {"Menu"}}, Info{"menu_mobile", {"menu"}, {"Menu"}},
                          Info{"menu3d_scene", {"menu3d"}, {"Menu3d"}}};
    resources->AreaTemplates = {Info{"core", {"$core"}, {"$_core"}}, Info{"race", {"$race"}, {"$_race"}},
                                Info{"editor", {}, {}}};
    object->AddComponent<TranslationDB>();
    auto* startup = object->AddComponent<Startup>();
    startup->MobileBundleList = "menu_mobile";
    startup->DesktopBundleList = "menu_desktop";
    for (int i = 0; i < maxFrames; ++i)
    {
        mHost->Step(0.02);
        ++mFrames;
        // Looked up again after each step, since the manager comes from the menu bundle and is
        // absent until that scene has loaded. The 3D scene is a separate bundle, hence the extra
        // check for its manager.
        MenuManager* menu = MenuManager::Find();
        if (menu != nullptr && menu->IsInitialized() && menu->MenuSceneManager != nullptr)
        {
            return true;
        }
    }
    return false;
}

ResourceService::LoadingResult HeadlessApp::Switch(ESceneState state, int areaId, int maxFrames)
{
    ResourceService::LoadingResult result;
    bool done = false;
    mHost->GetScheduler().Start(SwitchTask(state, areaId, &result, &done));
    // done is tested before each step, so no frame is spent once the task has ended.
    for (int i = 0; i < maxFrames && !done; ++i)
    {
        mHost->Step(0.02);
        ++mFrames;
    }
    // Running out of frames gives a result with its own message, distinct from the one for a
    // missing scene service.
    return done ? result : ResourceService::LoadingResult("switch did not finish");
}

} // namespace korveld::testing
