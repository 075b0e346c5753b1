// The game executable: opens the window (off screen when there is no display) and starts the application from its
// first scene. The menu comes up with the 3D menu scene behind the login page; logging in leads to the main screen.
// F12 on the login page opens the menu's development page. With --area-browser the player's first step (the course
// browser's view of the last chosen ski area) is taken at once instead, so the area's own camera shows the area.
//
// With --demo-race it starts straight into the race view of area 0's sample downhill instead, raced by the
// closed-loop driver against the ghost of the golden downhill run (for measurements and for people to watch); the
// race starts again whenever it ends. The area is dressed as a race shows it (forests, crowds, boards); --bare-area
// leaves the slope bare, for measuring what the dressing costs.
//
//     korveld [--frames N] [--offscreen] [--content DIR] [--screenshot FILE.png] [--area-browser]
//             [--demo-race [--weather sun|snow|ice] [--bare-area]] [--quality 0..4] [--ui-gallery]
//
// --ui-gallery opens the interface gallery (every control in its states) instead of the game, for trying the
// toolkit by hand.
//
// --script FILE plays the game from a script in place of the player (apps/game/script/GameScript.h), pictures going
// to the --artifacts folder; each of its frames lasts a fixed step of game time, however long it takes to draw.

#include "apps/game/AreaBrowserStandIn.h"
#include "apps/game/ScriptSkiing.h"
#include "apps/game/script/GameScript.h"
#include "apps/contentbuilder/SkierContent.h"
#include "apps/game/demo/DemoRaceScene.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/sdl/ApplicationWindow.h"
#include "game/app/GameComponents.h"
#include "game/backend/controllers/BackendControllers.h"
#include "game/controllers/RaceControllerCommon.h"
#include "game/controllers/RaceControllers.h"
#include "game/controllers/TrackEditorControllerNakamaV1.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"
#include "game/core/CoreComponents.h"
#include "game/core/InstallationSettings.h"
#include "game/core/ProcessReset.h"
#include "game/menu/MenuSkier.h"
#include "game/menu/editor/CreateTrack.h"
#include "game/race/GameplayBase.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
/// Game time a frame of a scripted run lasts (seconds): two of the race's fixed steps, which the closed-loop driver
/// steers at. Exactly two, the float step's own value and not 0.04: every frame's time is then used up by its fixed
/// steps to the last bit, so the racer's state interpolated for the frame is its last step's, whatever time the
/// race started at, and a script skis the same run in every build.
constexpr double SCRIPT_FRAME_SECONDS = 2.0 * static_cast<double>(korveld::GameplayBase::FIXED_STEP);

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

/// Points the built-in resources and the shipped bundles at the content folder.
void UseContent(const fs::path& content)
{
    Resources::SetRoot(content / "builtin");
    ContentPaths::SetStreamingAssets(content / "bundles");
}

/// "sun", "snow" or "ice".
bool ParseWeather(std::string_view text, korveld::WeatherType& out)
{
    const std::pair<std::string_view, korveld::WeatherType> names[] = {
        {"sun", korveld::WeatherType::Sun}, {"snow", korveld::WeatherType::Snow}, {"ice", korveld::WeatherType::Ice}};
    for (const auto& [name, weather] : names)
    {
        if (text == name)
        {
            out = weather;
            return true;
        }
    }
    return false;
}

/// The text of a file of the source tree the demo race reads (empty with a log line when it cannot be read).
std::string ReadSourceFile(const fs::path& path)
{
    constexpr std::size_t MAX_SIZE = 4u << 20;
    auto read = AtomicFile::Read(path, MAX_SIZE);
    if (!read || !read.Value().exists)
    {
        Log::Error("cannot read " + path.string());
        return {};
    }
    std::string text = read.Value().bytes;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/// Opens the interface gallery and its dress logo (built-in scenes of the content build) and fills in what only
/// runs at run time: malformed UTF-8 in one label, the dress logo rendered into its texture.
bool OpenUiGallery(SceneManager& scenes, const fs::path& content)
{
    UseContent(content);
    SceneLoader::SetBuiltInScenes({"UiGallery", "DressLogo"});
    for (const char* name : {"UiGallery", "DressLogo"})
    {
        auto scene = SceneLoader::ReadScene(name);
        if (!scene)
        {
            Log::Error("cannot open the interface gallery: " + scene.Error());
            return false;
        }
        scenes.LoadScene(std::move(scene).Value());
    }
    Scene* gallery = scenes.GetSceneByName("UiGallery");
    if (Transform* bad = gallery != nullptr && gallery->FindRoot("Gallery") != nullptr
                             ? gallery->FindRoot("Gallery")->GetTransform()->Find("Safe Area/Columns/Text/Bad Bytes")
                             : nullptr)
    {
        if (auto* text = bad->GetGameObject()->GetComponent<Text>())
            text->SetText("Bad bytes \xFF\xC3 show as U+FFFD");
    }
    auto* logo = scenes.FindFirst<korveld::RtDressLogo>();
    auto* renderer = scenes.FindFirst<korveld::TextureRenderer>();
    auto* picture = scenes.FindFirst<RawImage>();
    if (logo != nullptr && renderer != nullptr && picture != nullptr)
    {
        auto flag = SpriteLibrary::Get("ui/flags/at");
        logo->Set(7, "Zoë Ødegård", flag.get());
        picture->SetTexture(renderer->RenderToTexture(128, 128, false, true, false));
        picture->SetColor(Color::White());
    }
    Log::Info("Korveld: showing the interface gallery");
    return true;
}

/// Writes the last frame on screen as an opaque PNG picture (tools and checks of what a player sees). The screen's
/// alpha channel is whatever the cameras cleared it to, which says nothing about what is seen. Only a regular file
/// is written, in a folder that exists: anything else at the path (a device, a FIFO, a link, a folder) is refused.
bool WriteScreenshot(ApplicationWindow& window, const std::string& path)
{
    const int width = window.PixelWidth(), height = window.PixelHeight();
    auto pixels = window.Renderer()->ReadPixels(nullptr, 0, 0, width, height);
    for (Color& pixel : pixels)
        pixel.a = 1.0f;
    Texture2D picture(width, height, TextureFormat::RGBA32, false);
    auto set = picture.SetPixels(pixels);
    auto png = set ? picture.EncodeToPNG() : Result<std::vector<uint8_t>>::Fail(set.Error());
    if (!png)
    {
        Log::Error("screenshot failed: " + png.Error());
        return false;
    }
    const auto& bytes = png.Value();
    auto written = AtomicFile::WriteRegularFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
    if (!written)
    {
        Log::Error("screenshot not written: " + written.Error());
        return false;
    }
    Log::Info("screenshot written to " + path);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    int64_t maxFrames = 0;
    WindowSettings settings;
    std::string content;
    std::string screenshot;
    bool demoRace = false;
    bool bareArea = false;
    auto weather = korveld::WeatherType::Sun;
    int quality = -1;
    bool uiGallery = false;
    std::string server;
    std::string script;
    std::string artifacts = ".";
    bool areaBrowser = false;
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
        else if (arg == "--server" && hasValue)
            server = argv[++i];
        else if (arg == "--script" && hasValue)
            script = argv[++i];
        else if (arg == "--artifacts" && hasValue)
            artifacts = argv[++i];
        else if (arg == "--area-browser")
            areaBrowser = true;
        else if (arg == "--ui-gallery")
            uiGallery = true;
        else if (arg == "--demo-race")
            demoRace = true;
        else if (arg == "--bare-area")
            bareArea = true;
        else if (arg == "--weather" && hasValue && ParseWeather(argv[i + 1], weather))
            ++i;
        else if (arg == "--quality" && hasValue && ParseNumber(argv[i + 1], quality) && quality >= 0 &&
                 quality < QualitySettings::LEVEL_COUNT)
            ++i;
        else
        {
            std::fprintf(stderr,
                         "usage: korveld [--frames N] [--offscreen] [--content DIR] [--screenshot FILE.png]\n"
                         "               [--area-browser]\n"
                         "               [--demo-race [--weather sun|snow|ice] [--bare-area]] [--quality 0..4]\n"
                         "               [--ui-gallery] [--server [http[s]://]HOST[:PORT]]\n"
                         "               [--script FILE [--artifacts DIR]]\n");
            return 2;
        }
    }

    // Declared before the loop, so it runs after the loop and everything in it are gone.
    struct ResetAtExit
    {
        ~ResetAtExit() { korveld::ResetProcessSingletons(); }
    } resetAtExit;
    // A script plays at a fixed step of game time per frame, however long a frame takes to draw on the machine: its
    // races are skied at the rate the driver is made for, and its waits count frames, not seconds.
    SteadyClock realClock;
    ManualClock scriptClock;
    const bool scripted = !script.empty();
    FrameLoop loop(scripted ? static_cast<const IClock&>(scriptClock) : realClock);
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

    korveld::RegisterGameComponents();
    auto installation = korveld::InstallationSettings::LoadInstalled();
    if (!server.empty())
    {
        if (auto used = installation.UseServerAddress(server); !used)
        {
            std::fprintf(stderr, "korveld: --server %s: %s\n", server.c_str(), used.Error().c_str());
            return 2;
        }
        Log::Info("Korveld: playing on the server at " + server);
    }
    korveld::InstallationSettings::Install(std::move(installation));
    if (uiGallery)
    {
        if (!OpenUiGallery(loop.GetScenes(), ContentFolder(content)))
            return 1;
        int code = window.Value()->Run(loop, maxFrames);
        if (!screenshot.empty())
            WriteScreenshot(*window.Value(), screenshot);
        window.Value()->Uninstall();
        physics.Detach();
        return code;
    }
    korveld::RegisterBackendControllers();
    korveld::RegisterRaceController();
    korveld::RaceControllerCommon::SetSkierPresentation(
        [](korveld::engine::GameObject& skier, korveld::engine::GameObject& thrown)
        { korveld::content::AddSkierPresentation(skier, thrown); });
    korveld::menu::MenuSkier::SetModelBuilder(
        [](korveld::engine::GameObject& parent)
        {
            korveld::engine::GameObject* templates = parent.CreateChild("Templates");
            templates->SetActive(false);
            return korveld::content::AddSkierModels(*parent.CreateChild("Visual"), *templates);
        });
    korveld::RegisterTracksController();
    korveld::RegisterTrackEditorController();
    UseContent(ContentFolder(content));
    if (quality >= 0)
        QualitySettings::Get().SetQualityLevel(quality);

    std::unique_ptr<korveld::DemoRaceScene> demo;
    if (demoRace)
    {
        korveld::DemoRaceScene::Files files;
        files.Content = ContentFolder(content);
        files.SkierTemplateText = ReadSourceFile(fs::path(KORVELD_SOURCE_DIR) / "content/skier/downhill.json");
        files.GhostReplayText =
            ReadSourceFile(fs::path(KORVELD_SOURCE_DIR) / "tests/integration/golden/downhill.replay");
        files.Dressed = !bareArea;
        demo = std::make_unique<korveld::DemoRaceScene>();
        if (auto loaded = demo->Load(loop.GetScenes(), files, weather); !loaded)
        {
            Log::Error("cannot start the demo race: " + loaded.Error());
            return 1;
        }
    }
    else
    {
        // The application starts from its first scene, a built-in one: it loads the menu bundles and switches to
        // the 2D menu state.
        SceneLoader::SetBuiltInScenes({"Startup"});
        auto startup = SceneLoader::ReadScene("Startup");
        if (!startup)
        {
            Log::Error("cannot start the application: " + startup.Error());
            return 1;
        }
        loop.GetScenes().LoadScene(std::move(startup).Value());
        if (areaBrowser)
            loop.GetScenes().CreateGameObject("Area browser")->AddComponent<korveld::AreaBrowserStandIn>();

        // Haze over the distance, until the area's weather looks are applied by its controllers.
        RenderSettings& look = RenderSettings::Get();
        look.fog = true;
        look.fogColor = Color(0.78f, 0.84f, 0.92f, 1.0f);
        look.fogDensity = 0.0004f;
    }

    // A script plays the game in place of the player: input comes from it, pictures go to the artifacts folder.
    ScriptedInputBackend scriptedInput;
    std::unique_ptr<korveld::gamescript::Runner> runner;
    // The keyboard's filter and smoothing hand the racer its steering some frames late: at the gain the headless races
    // steer with directly, the fast turns of the sample downhill swing wider and wider until a gate is missed.
    korveld::DriverStyle keyboardStyle;
    keyboardStyle.SteerGain = 1.0f;
    korveld::ClosedLoopDriver scriptDriver(keyboardStyle);
    int scriptCode = 0;
    HookId scriptHook = 0;
    if (!script.empty())
    {
        const std::string scriptText = ReadSourceFile(script);
        auto commands = korveld::gamescript::ParseScript(scriptText);
        if (scriptText.empty())
        {
            std::fprintf(stderr, "korveld: --script %s: unreadable or empty\n", script.c_str());
            return 2;
        }
        if (!commands)
        {
            std::fprintf(stderr, "korveld: --script %s: %s\n", script.c_str(), commands.Error().c_str());
            return 2;
        }
        ApplicationWindow& shown = *window.Value();
        korveld::gamescript::Runner::Hooks scriptHooks;
        scriptHooks.screenshot = [&shown](const fs::path& path) { return WriteScreenshot(shown, path.string()); };
        scriptHooks.quit = [&shown, &scriptCode](int exitCode)
        {
            scriptCode = exitCode;
            shown.RequestQuit();
        };
        scriptHooks.ski = [&scriptDriver] { return korveld::AdviseLiveRacer(scriptDriver); };
        // The key pressed now is read in the next frame.
        scriptHooks.powerOnMark = [] { return korveld::PowerStartOnMark(SCRIPT_FRAME_SECONDS); };
        runner = std::make_unique<korveld::gamescript::Runner>(std::move(commands).Value(), scriptedInput,
                                                               loop.GetScenes(), artifacts, std::move(scriptHooks));
        Input::SetBackend(&scriptedInput);
        scriptHook = loop.InputHooks().Add(
            [&runner, &scriptClock]
            {
                scriptClock.Advance(SCRIPT_FRAME_SECONDS);
                runner->Step();
            });
        Log::Info("Korveld: playing the script " + script);
    }

    Log::Info("Korveld: starting");
    int code = window.Value()->Run(loop, maxFrames);
    if (runner)
    {
        loop.InputHooks().Remove(scriptHook);
        if (Input::GetBackend() == &scriptedInput)
            Input::SetBackend(&window.Value()->InputBackend());
        if (!runner->Finished())
        {
            Log::Error("game script: the game ended before the script did");
            scriptCode = 1;
        }
        runner.reset();
        if (code == 0)
            code = scriptCode;
    }
    if (!screenshot.empty() && !WriteScreenshot(*window.Value(), screenshot) && code == 0)
        code = 1;
    loop.GetScenes().UnloadAllButPersistent();
    demo.reset();
    window.Value()->Uninstall();
    physics.Detach();
    return code;
}
