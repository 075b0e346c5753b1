#pragma once

#include "engine/core/Result.h"
#include "engine/scene/HookList.h"
#include "engine/sdl/SdlAudioBackend.h"
#include "engine/sdl/SdlClipboard.h"
#include "engine/sdl/SdlInputBackend.h"
#include "engine/terrain/TerrainRenderer.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korveld::engine
{

class FrameLoop;
class GlRenderBackend;

/// How the application window is opened.
struct WindowSettings
{
    std::string title = "Korveld";
    /// Drawable size in pixels.
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    /// Multisample count of the screen (0 or 1 = off; 2, 4, 8).
    int msaaSamples = 0;
    /// Swap interval: 0 off, 1 every display refresh.
    int vsync = 1;
    /// Render off screen even when a display exists (tests, benchmarks, servers).
    bool offscreen = false;
    /// Open the audio device (off for tests and benchmarks: they use the silent mixer).
    bool audio = true;
};

/// Platform notifications handed on to the game.
struct WindowHooks
{
    std::function<void(bool hasFocus)> onFocusChanged;
    /// The system sent the application to the background (true) or brought it back (false).
    std::function<void(bool paused)> onPause;
    std::function<void()> onLowMemory;
    std::function<void()> onQuit;
};

/// The SDL window with its OpenGL 3.3 core context, the SDL input and audio backends, and the
/// glue into the frame loop. With no display (no DISPLAY or WAYLAND_DISPLAY and no video driver
/// chosen) or when asked, it renders off screen through SDL's offscreen driver and Mesa, and logs
/// so. Only one window exists at a time.
///
///     auto window = ApplicationWindow::Open(settings);
///     if (!window) { Log::Error(window.Error()); return 1; }
///     window.Value()->Install(loop);
///     return window.Value()->Run(loop);
class ApplicationWindow
{
public:
    /// Log line written when the window falls back to off-screen rendering.
    static constexpr const char* OFFSCREEN_LOG = "no display found: rendering off screen";

    static Result<std::unique_ptr<ApplicationWindow>> Open(const WindowSettings& settings);
    /// Uninstalls from the loop, hands the services their null backends, closes the window.
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    /// Wires the window into `loop` (which must outlive the window or be uninstalled first):
    /// the renderer becomes the render system's backend, input and audio backends are installed,
    /// events are pumped and input polled at the start of every frame (the quality settings are
    /// applied to the renderer then), terrain tiles are drawn for the cameras, audio is updated
    /// after rendering, and the screen size and focus are reported.
    void Install(FrameLoop& loop);
    /// Removes everything `Install` added.
    void Uninstall();

    /// Runs frames until the application is asked to quit (window closed, SIGINT, `RequestQuit`
    /// here or on the loop) or `maxFrames` frames ran (0 = no limit); a quit runs the loop's quit
    /// hooks. Answers the process exit code (0).
    int Run(FrameLoop& loop, int64_t maxFrames = 0);
    /// Asks `Run` to stop after the current frame.
    void RequestQuit() { mQuit = true; }
    bool QuitRequested() const { return mQuit; }

    /// Handles every pending SDL event (also done by the installed input hook).
    void PumpEvents();

    WindowHooks& Hooks() { return mHooks; }
    bool IsOffscreen() const { return mOffscreen; }
    int PixelWidth() const { return mPixelWidth; }
    int PixelHeight() const { return mPixelHeight; }
    /// The renderer (owned by the render system once installed; null before a successful open).
    GlRenderBackend* Renderer() const { return mRenderer; }
    SdlInputBackend& InputBackend() { return *mInput; }
    SdlAudioBackend& AudioBackend() { return *mAudio; }
    /// The terrain's draw source (installed with the window).
    TerrainRenderer& Terrain() { return mTerrain; }

    /// Takes the renderer out of the window for use without a frame loop (tests, tools); the
    /// caller must destroy it before the window.
    std::unique_ptr<GlRenderBackend> TakeRenderer();

private:
    ApplicationWindow() = default;
    void UpdateSurfaceSize();
    void ApplyScreenRequests();
    void ApplyQuality();

    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    std::unique_ptr<GlRenderBackend> mOwnedRenderer;
    GlRenderBackend* mRenderer = nullptr;
    std::unique_ptr<SdlInputBackend> mInput;
    std::unique_ptr<SdlAudioBackend> mAudio;
    SdlClipboard mClipboard;
    WindowHooks mHooks;
    FrameLoop* mLoop = nullptr;
    HookId mInputHook = 0;
    HookId mRenderHook = 0;
    HookId mAudioHook = 0;
    TerrainRenderer mTerrain;
    bool mOffscreen = false;
    bool mQuit = false;
    int mPixelWidth = 1;
    int mPixelHeight = 1;
    int mSwapInterval = -1;
};

} // namespace korveld::engine
