/*
 * Runs the application over the built content, with user data in a temporary folder. The
 * constructor resets process-wide state, sets up platform, content roots and components, and
 * attaches physics to the frame loop; StartToMenu then loads the Startup scene. Waiting goes
 * through PumpUntil, which steps frames until a condition holds.
 */
#include "tests/support/core/ShippedApp.h"

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/platform/Platform.h"
#include "game/app/GameComponents.h"
#include "game/core/CoreComponents.h"
#include "game/core/MenuManager.h"
#include "game/core/ProcessReset.h"
#include "game/menu/editor/CreateTrack.h"

#include <cstdlib>
#include <unistd.h>

namespace korveld::testing
{

namespace fs = std::filesystem;

fs::path ShippedApp::ContentFolder()
{
    if (const char* env = std::getenv("KORVELD_CONTENT_DIR"); env != nullptr && *env != '\0')
    {
        return env;
    }
    return KORVELD_CONTENT_DIR;
}

// The process id keeps test processes that run at the same time out of each other's folders:
// my-test in process 4711 gets korveld-my-test-4711.
ShippedApp::ShippedApp(const std::string& name)
    : mRoot(fs::temp_directory_path() / ("korveld-" + name + "-" + std::to_string(::getpid())))
{
    ResetProcessSingletons();
    fs::remove_all(mRoot);
    engine::Platform::Install(engine::Platform::CreateForTests(mRoot / "platform"));
    (void)engine::Platform::Get().Folders().CreateAll();
    const fs::path content = ContentFolder();
    engine::Resources::SetRoot(content / "builtin");
    engine::ContentPaths::SetStreamingAssets(content / "bundles");
    engine::SceneLoader::SetBuiltInScenes({"Startup"});
    // Every type the game registers: a menu-scene object whose type is missing keeps its blocker up over the screen.
    RegisterGameComponents();
    mPhysics.Attach(mHost.GetLoop());
}

ShippedApp::~ShippedApp()
{
    // mHost is a plain member and outlives this body, so its scenes are unloaded by hand while
    // physics, singletons and platform are still in place.
    mHost.GetScenes().UnloadAllButPersistent();
    mPhysics.Detach();
    ResetProcessSingletons();
    engine::Platform::Reset();
    std::error_code ec;
    fs::remove_all(mRoot, ec);
}

bool ShippedApp::StartToMenu(int maxFrames)
{
    auto first = engine::SceneLoader::ReadScene("Startup");
    if (!first)
    {
        return false;
    }
    mHost.GetScenes().LoadScene(std::move(first).Value());
    return PumpUntil(
        []
        {
            MenuManager* menu = MenuManager::Find();
            return menu != nullptr && menu->IsInitialized() && menu->MenuSceneManager != nullptr;
        },
        maxFrames);
}

bool ShippedApp::PumpUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames && !done(); ++i)
    {
        Frame();
    }
    // Tested once more so that the last frame counts; done must therefore stay true once it has
    // been met.
    return done();
}

bool ShippedApp::RunVoid(engine::Task<void> task, int maxFrames)
{
    // Shared with the coroutine, so a task that ends after the frame limit still has a live flag
    // to set. The lambda takes task and flag as parameters, not captures, because the lambda
    // object is gone after this statement while its coroutine may still run.
    auto done = std::make_shared<bool>(false);
    mHost.GetScheduler().Start(
        [](engine::Task<void> inner, std::shared_ptr<bool> flag) -> engine::Task<void>
        {
            co_await std::move(inner);
            *flag = true;
        }(std::move(task), done));
    return PumpUntil([&] { return *done; }, maxFrames);
}

} // namespace korveld::testing
