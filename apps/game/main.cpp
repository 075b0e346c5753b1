// The game executable: opens the window (off screen when there is no display), starts the application from its
// first scene and, until the menus draw themselves, shows the sample ski area behind them.
//
//     korveld [--frames N] [--offscreen] [--content DIR] [--screenshot FILE.png]

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TextAsset.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Texture2D.h"
#include "engine/sdl/ApplicationWindow.h"
#include "game/backend/BackendComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/world/area/WorldComponents.h"
#include "game/core/InstallationSettings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
template <class T> bool ParseNumber(std::string_view text, T& out)
{
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

/// The content folder: --content, else KORVELD_CONTENT_DIR from the environment, else the build's own.
fs::path ContentFolder(const std::string& given)
{
    if (!given.empty())
        return given;
    if (const char* env = std::getenv("KORVELD_CONTENT_DIR"); env != nullptr && *env != '\0')
        return env;
    return KORVELD_DEFAULT_CONTENT_DIR;
}

/// Opens the sample area bundle and loads its scene; answers the bundle so it stays open.
std::shared_ptr<AssetBundle> LoadSampleArea(SceneManager& scenes, const fs::path& content)
{
    Resources::SetRoot(content / "builtin");
    ContentPaths::SetStreamingAssets(content / "bundles");
    auto list = Resources::LoadText("bundlelist");
    if (!list)
    {
        Log::Error("no bundle list in " + (content / "builtin").string());
        return nullptr;
    }
    std::istringstream lines(list->GetText());
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("test_core_", 0) != 0)
            continue;
        auto bundle = AssetBundle::LoadFromFile(content / "bundles" / line);
        if (!bundle)
        {
            Log::Error(bundle.Error());
            return nullptr;
        }
        auto scene = bundle.Value()->ReadScene("Test_core");
        if (!scene)
        {
            Log::Error(scene.Error());
            return nullptr;
        }
        scenes.LoadScene(std::move(scene).Value());
        return bundle.Value();
    }
    Log::Error("the sample area bundle is not in the bundle list");
    return nullptr;
}
/// Writes the last frame on screen as a PNG picture (tools and checks of what a player sees).
void WriteScreenshot(ApplicationWindow& window, const std::string& path)
{
    const int width = window.PixelWidth(), height = window.PixelHeight();
    auto pixels = window.Renderer()->ReadPixels(nullptr, 0, 0, width, height);
    Texture2D picture(width, height, TextureFormat::RGBA32, false);
    auto set = picture.SetPixels(pixels);
    auto png = set ? picture.EncodeToPNG() : Result<std::vector<uint8_t>>::Fail(set.Error());
    if (!png)
    {
        Log::Error("screenshot failed: " + png.Error());
        return;
    }
    const auto& bytes = png.Value();
    auto written = AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
    if (!written)
        Log::Error("screenshot failed: " + written.Error());
    else
        Log::Info("screenshot written to " + path);
}
} // namespace

int main(int argc, char** argv)
{
    int64_t maxFrames = 0;
    WindowSettings settings;
    std::string content;
    std::string screenshot;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue && ParseNumber(argv[i + 1], maxFrames) && maxFrames >= 0)
            ++i;
        else if (arg == "--offscreen")
            settings.offscreen = true;
        else if (arg == "--content" && hasValue)
            content = argv[++i];
        else if (arg == "--screenshot" && hasValue)
            screenshot = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: korveld [--frames N] [--offscreen] [--content DIR] [--screenshot FILE.png]\n");
            return 2;
        }
    }

    SteadyClock clock;
    FrameLoop loop(clock);
    loop.MakeCurrent();
    auto window = ApplicationWindow::Open(settings);
    if (!window)
    {
        Log::Error(window.Error());
        return 1;
    }
    window.Value()->Install(loop);
    // The window's life signals reach the game's services through the platform's events.
    WindowHooks& hooks = window.Value()->Hooks();
    hooks.onPause = [](bool paused) { Platform::Get().Events().SetPaused(paused); };
    hooks.onFocusChanged = [](bool focused) { Platform::Get().Events().SetFocused(focused); };
    hooks.onLowMemory = [] { Platform::Get().Events().RaiseLowMemory(); };
    hooks.onQuit = [] { Platform::Get().Events().RequestQuit(); };
    BulletPhysicsWorld physics;
    physics.Attach(loop);

    RegisterEngineComponents();
    korveld::RegisterCoreComponents();
    korveld::RegisterBackendComponents();
    korveld::RegisterWorldComponents();
    korveld::RegisterCourseComponents();
    korveld::InstallationSettings::Install(korveld::InstallationSettings::LoadInstalled());
    auto area = LoadSampleArea(loop.GetScenes(), ContentFolder(content));
    if (area == nullptr)
        return 1;

    // The application starts from its first scene, a built-in one: it loads the menu bundles and switches to the
    // 2D menu state.
    SceneLoader::SetBuiltInScenes({"Startup"});
    auto startup = SceneLoader::ReadScene("Startup");
    if (!startup)
    {
        Log::Error("cannot start the application: " + startup.Error());
        return 1;
    }
    loop.GetScenes().LoadScene(std::move(startup).Value());

    RenderSettings& look = RenderSettings::Get();
    look.fog = true;
    look.fogColor = Color(0.78f, 0.84f, 0.92f, 1.0f);
    look.fogDensity = 0.0004f;

    GameObject* cameraObject = loop.GetScenes().CreateGameObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetFarClipPlane(6000.0f);
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color(0.55f, 0.72f, 0.92f, 1.0f));
    cameraObject->GetTransform()->SetPosition(Vector3(1000.0f, 260.0f, -450.0f));
    cameraObject->GetTransform()->LookAt(Vector3(1000.0f, 300.0f, 1400.0f));

    Log::Info("Korveld: showing the sample area");
    int code = window.Value()->Run(loop, maxFrames);
    if (!screenshot.empty())
        WriteScreenshot(*window.Value(), screenshot);
    window.Value()->Uninstall();
    physics.Detach();
    area->Unload(true);
    return code;
}
