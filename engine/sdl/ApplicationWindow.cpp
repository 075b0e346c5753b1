/*
 * Opens an SDL window with an OpenGL context, or a hidden off-screen surface, and connects it to
 * the engine's global input, audio, render and clipboard systems. Open builds the surface and the
 * backends, Install hands them to those systems and hooks into a FrameLoop, and Run drives that
 * loop. Events are pumped from the input hook rather than by Run itself, so without Install no
 * window event is handled. Uninstall undoes the connections, and the destructor calls it before it
 * tears down the context, the window and SDL, in that order.
 */
#include "engine/sdl/ApplicationWindow.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/input/Input.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/FrameLoop.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korveld::engine
{
namespace
{

// Allows one window at a time in the process: set once a surface exists, cleared when its window
// is destroyed.
bool gWindowOpen = false;

// Looks at the environment only, and a variable that is set but empty counts as missing. Whether
// the display really works shows later, when Open tries it.
bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (display && *display) || (wayland && *wayland) || (driver && *driver);
}

/// Keeps the GL driver's modules mapped for the rest of the process. SDL unloads the GL library
/// when the video system stops; Mesa's driver then leaves allocations behind that nothing can
/// free, and a later window would load it all again. Pinning costs nothing while it is in use.
void PinGlDriver()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libEGL_mesa") ||
                         std::strstr(name, "libGLX_mesa") || std::strstr(name, "libgallium")))
            {
                // RTLD_NOLOAD: no new module, only the no-delete mark on the loaded one.
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells dl_iterate_phdr to go on; several modules can match, so the walk must not
            // stop at the first.
            return 0;
        },
        nullptr);
}

// Bare handles without a destructor: whoever receives a Surface has to release both, the context
// before the window.
struct Surface
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

/// Creates the window and a GL 3.3 core context; a context with multisampling that cannot be
/// made is retried without.
Result<Surface> CreateSurface(const WindowSettings& settings, bool offscreen)
{
    // With 4 samples asked for, the passes try 4 and then 0. With 0 or 1 the first failure is
    // already final, as the samples <= 1 check below ends the search.
    for (int samples : {settings.msaaSamples, 0})
    {
        // Attributes only affect windows and contexts created after they are set, so each pass
        // clears them, sets them again and makes a new window.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        Uint32 flags = SDL_WINDOW_OPENGL;
        if (offscreen)
        {
            flags |= SDL_WINDOW_HIDDEN;
        }
        else
        {
            flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
            if (settings.fullScreen)
            {
                flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            }
        }
        SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              std::max(settings.width, 1), std::max(settings.height, 1), flags);
        if (!window)
        {
            return Result<Surface>::Fail(std::string("cannot create the window: ") + SDL_GetError());
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context)
        {
            return Result<Surface>::Ok(Surface{window, context});
        }
        // The text is copied before the window is destroyed, because later SDL calls may overwrite
        // the stored error.
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window);
        if (samples <= 1)
        {
            return Result<Surface>::Fail("cannot create an OpenGL 3.3 core context: " + error);
        }
    }
    return Result<Surface>::Fail("cannot create an OpenGL 3.3 core context");
}

} // namespace

// On failure the caller gets an error and no window; whatever was started by then is shut down
// again, here or by the destructor.
Result<std::unique_ptr<ApplicationWindow>> ApplicationWindow::Open(const WindowSettings& settings)
{
    using R = Result<std::unique_ptr<ApplicationWindow>>;
    if (gWindowOpen)
    {
        return R::Fail("a window is already open");
    }
    std::unique_ptr<ApplicationWindow> self(new ApplicationWindow());
    self->mOffscreen = settings.offscreen || !HasDisplay();
    if (!settings.offscreen && self->mOffscreen)
    {
        Log::Info(OFFSCREEN_LOG);
    }

    Result<Surface> surface = Result<Surface>::Fail("not tried");
    // The second attempt happens only if the first one used a display and failed. A window that
    // starts off screen gets a single try.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (self->mOffscreen)
        {
            // Has to be set before SDL_Init, which picks the video driver. Override priority makes
            // the hint win over an SDL_VIDEODRIVER value in the environment.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        {
            surface = Result<Surface>::Fail(std::string("cannot start the video system: ") + SDL_GetError());
        }
        else
        {
            surface = CreateSurface(settings, self->mOffscreen);
        }
        if (surface || self->mOffscreen)
        {
            break;
        }
        // A display that does not work (no server, no GL) still leaves the off-screen path.
        SDL_Quit();
        Log::Warning(surface.Error() + "; " + OFFSCREEN_LOG);
        self->mOffscreen = true;
    }
    if (!surface)
    {
        // Needed here because the destructor calls SDL_Quit only when it has a window, and on this
        // path mWindow was never set.
        SDL_Quit();
        return R::Fail(surface.Error());
    }
    gWindowOpen = true;
    // Comes after the context is made, since only then are the driver's modules loaded and there
    // to be found.
    PinGlDriver();
    self->mWindow = surface.Value().window;
    self->mContext = surface.Value().context;
    // The swap interval, the render backend and glGetString below all work on the current context.
    SDL_GL_MakeCurrent(self->mWindow, self->mContext);
    self->mSwapInterval = settings.vsync > 0 ? 1 : 0;
    SDL_GL_SetSwapInterval(self->mSwapInterval);

    // Controllers and sensors are optional; their absence is not an error.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    SDL_InitSubSystem(SDL_INIT_SENSOR);

    // The swap callback holds the bare handle, so the renderer must not present once the window is
    // destroyed.
    SDL_Window* window = self->mWindow;
    auto renderer = GlRenderBackend::Create([window] { SDL_GL_SwapWindow(window); });
    if (!renderer)
    {
        return R::Fail(renderer.Error()); // the destructor closes the window
    }
    self->mOwnedRenderer = std::move(renderer).Value();
    // A second, non-owning pointer: it still reaches the backend for size and quality changes
    // after ownership has moved away through Install or TakeRenderer.
    self->mRenderer = self->mOwnedRenderer.get();
    self->mInput = std::make_unique<SdlInputBackend>();
    self->mAudio = std::make_unique<SdlAudioBackend>();
    if (settings.audio)
    {
        self->mAudio->Open();
    }
    // Needs mInput, which it uses without a null check, and fills in the pixel size that the log
    // line prints.
    self->UpdateSurfaceSize();
    Log::Info(std::string("window: ") + std::to_string(self->mPixelWidth) + "x" + std::to_string(self->mPixelHeight) +
              (self->mOffscreen ? " off screen, " : ", ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return R::Ok(std::move(self));
}

// Also runs for a window that Open gave up halfway, so each handle is tested before it is
// released.
ApplicationWindow::~ApplicationWindow()
{
    Uninstall();
    if (mContext)
    {
        SDL_GL_MakeCurrent(mWindow, mContext);
    }
    mOwnedRenderer.reset(); // GL objects go while the context lives
    mRenderer = nullptr;
    mAudio.reset();
    mInput.reset();
    if (mContext)
    {
        SDL_GL_DeleteContext(mContext);
    }
    if (mWindow)
    {
        SDL_DestroyWindow(mWindow);
        gWindowOpen = false;
        SDL_Quit();
    }
}

// After this call Install leaves the RenderSystem's backend as it is, and the caller decides where
// the renderer goes. mRenderer still points at it, so it has to stay alive as long as this window
// passes on size or quality changes.
std::unique_ptr<GlRenderBackend> ApplicationWindow::TakeRenderer()
{
    return std::move(mOwnedRenderer);
}

void ApplicationWindow::Install(FrameLoop& loop)
{
    // Removes the hooks of an earlier loop first; their ids would otherwise be overwritten and
    // could no longer be removed.
    Uninstall();
    mLoop = &loop;
    Input::SetBackend(mInput.get());
    AudioSystem::SetBackend(mAudio.get());
    if (mOwnedRenderer)
    {
        RenderSystem::Get().SetBackend(std::move(mOwnedRenderer));
    }
    // Events go in before Input::Update, so the update works with what arrived this frame. The
    // hook captures this, which is why it has to be removed before the window goes away.
    mInputHook = loop.InputHooks().Add(
        [this]
        {
            PumpEvents();
            Input::Update();
        });
    mTerrain.Install(RenderSystem::Get());
    ApplyQuality();
    mRenderHook = RenderSystem::Get().InstallInto(loop);
    mAudioHook = AudioSystem::InstallInto(loop);
    Clipboard::SetBackend(&mClipboard);
    // The current state is read from the window, because the focus event may have come before the
    // loop was attached. An off-screen window always counts as focused.
    loop.SetFocus((SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS) != 0 || mOffscreen);
}

// Each global backend is cleared only if it is still this window's own, so one installed by
// somebody else in the meantime stays in place.
void ApplicationWindow::Uninstall()
{
    if (mLoop)
    {
        mLoop->InputHooks().Remove(mInputHook);
        mLoop->RenderHooks().Remove(mRenderHook);
        mLoop->RenderHooks().Remove(mAudioHook);
        mLoop = nullptr;
        mTerrain.Uninstall();
    }
    if (Clipboard::GetBackend() == &mClipboard)
    {
        Clipboard::SetBackend(nullptr);
    }
    if (mInput && Input::GetBackend() == mInput.get())
    {
        Input::SetBackend(nullptr);
    }
    if (mAudio && AudioSystem::GetBackend() == mAudio.get())
    {
        AudioSystem::SetBackend(nullptr);
    }
    if (mRenderer && &RenderSystem::Get().GetBackend() == static_cast<IRenderBackend*>(mRenderer))
    {
        RenderSystem::Get().SetBackend(nullptr);
        // Cleared along with the backend, so that later size and quality updates skip it instead
        // of using a dangling pointer.
        mRenderer = nullptr;
    }
}

void ApplicationWindow::UpdateSurfaceSize()
{
    int windowWidth = 1;
    int windowHeight = 1;
    // Window units and pixels differ on high-density displays: an 800x600 window may have
    // 1600x1200 pixels. Input gets both sizes, while the renderer and the screen work in pixels.
    SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(mWindow, &mPixelWidth, &mPixelHeight);
    // At least one pixel is kept, so code that divides by the size never meets a zero.
    mPixelWidth = std::max(mPixelWidth, 1);
    mPixelHeight = std::max(mPixelHeight, 1);
    mInput->SetSurfaceSize(windowWidth, windowHeight, mPixelWidth, mPixelHeight);
    if (mRenderer)
    {
        mRenderer->SetScreenSize(mPixelWidth, mPixelHeight);
    }
    Screen& screen = RenderSystem::Get().GetScreen();
    screen.SetSize(mPixelWidth, mPixelHeight);
    // SDL returns a negative index on failure; display 0 is used then. If a query below fails, the
    // screen keeps its earlier value.
    const int display = std::max(SDL_GetWindowDisplayIndex(mWindow), 0);
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0)
    {
        screen.SetDpi(dpi);
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0)
    {
        screen.SetCurrentResolution({mode.w, mode.h, mode.refresh_rate});
    }
}

void ApplicationWindow::ApplyScreenRequests()
{
    Screen& screen = RenderSystem::Get().GetScreen();
    Screen::ResolutionRequest request;
    const bool requested = screen.TakeResolutionRequest(request);
    if (requested && mOffscreen)
    {
        // An off-screen surface keeps its size: the screen reports that size again, not the one asked for, or
        // cameras would draw into part of the surface only.
        UpdateSurfaceSize();
    }
    else if (requested)
    {
        // Zero flags mean a normal window, and this is the only case in which the requested width
        // and height are passed to SDL.
        Uint32 flags = 0;
        if (request.mode == FullScreenMode::ExclusiveFullScreen)
        {
            flags = SDL_WINDOW_FULLSCREEN;
        }
        else if (request.mode == FullScreenMode::FullScreenWindow)
        {
            flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        SDL_SetWindowFullscreen(mWindow, flags);
        if (flags == 0)
        {
            SDL_SetWindowSize(mWindow, request.width, request.height);
        }
        screen.SetFullScreenMode(request.mode);
        // Reads back the size the window really has, which may differ from the requested one.
        UpdateSurfaceSize();
    }
    // Quality is pushed on every pump, so a changed setting takes effect on the next frame without
    // any notification.
    ApplyQuality();
    // Every positive count becomes 1. From the first pump on this setting replaces the vsync value
    // given to Open, and SDL is called only when the result changes.
    const int interval = RenderSystem::Get().GetQualitySettings().GetVSyncCount() > 0 ? 1 : 0;
    if (interval != mSwapInterval)
    {
        mSwapInterval = interval;
        SDL_GL_SetSwapInterval(interval);
    }
}

void ApplicationWindow::ApplyQuality()
{
    const QualitySettings& quality = RenderSystem::Get().GetQualitySettings();
    mTerrain.SetPixelError(quality.GetTerrainPixelError());
    if (mRenderer)
    {
        mRenderer->SetScreenMsaa(quality.GetAntiAliasing());
        mRenderer->SetTextureLimit(quality.GetMasterTextureLimit());
        mRenderer->SetRenderScale(quality.GetRenderScale());
        mRenderer->SetTerrainPixelError(quality.GetTerrainPixelError());
        mRenderer->SetShadowsEnabled(quality.GetShadowMapSize() > 0);
        // A size of 0 switches shadows off; the renderer then keeps its last size and distance
        // instead of being given a zero-sized map.
        if (quality.GetShadowMapSize() > 0)
        {
            mRenderer->SetShadowMapSize(quality.GetShadowMapSize());
            mRenderer->SetShadowDistance(quality.GetShadowDistance());
        }
    }
}

void ApplicationWindow::PumpEvents()
{
    mInput->BeginFrame();
    // Done before polling, so events that a mode or size change raises can be handled in the same
    // pump.
    ApplyScreenRequests();
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
            mQuit = true;
            if (mLoop)
            {
                mLoop->RequestQuit();
            }
            if (mHooks.onQuit)
            {
                mHooks.onQuit();
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            {
                const bool focus = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                if (!focus)
                {
                    // Keys let go while another window has the focus are not reported here, so
                    // without this they would seem held down.
                    mInput->ReleaseAll();
                }
                if (mLoop)
                {
                    mLoop->SetFocus(focus);
                }
                if (mHooks.onFocusChanged)
                {
                    mHooks.onFocusChanged(focus);
                }
            }
            else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                // SIZE_CHANGED is sent for changes made by the program as well as by the user, so
                // both end up here.
                UpdateSurfaceSize();
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            if (mHooks.onPause)
            {
                mHooks.onPause(event.type == SDL_APP_WILLENTERBACKGROUND);
            }
            break;
        case SDL_APP_LOWMEMORY:
            if (mHooks.onLowMemory)
            {
                mHooks.onLowMemory();
            }
            break;
        default:
            mInput->HandleEvent(event);
            break;
        }
    }
}

// A maxFrames of 0 or less means no limit. Nothing here clears mQuit, so once it is set a later
// call runs no frames.
int ApplicationWindow::Run(FrameLoop& loop, int64_t maxFrames)
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 next = SDL_GetPerformanceCounter();
    for (int64_t frame = 0; !mQuit && (maxFrames <= 0 || frame < maxFrames); ++frame)
    {
        loop.RunFrame();
        mQuit = mQuit || loop.IsQuitRequested();
        // Without vertical sync, pace to the target frame rate (presentation only, never simulation).
        const int fps = RenderSystem::Get().GetQualitySettings().GetTargetFrameRate();
        if (mSwapInterval == 0 && fps > 0 && !mOffscreen)
        {
            // The deadline advances from the previous deadline and not from now, so rounding in
            // the delay does not add up. At 60 fps and 1,000,000,000 ticks a second it moves by
            // 16,666,666; a frame that took 10 ms then waits 6 ms, rounded down.
            next += frequency / static_cast<Uint64>(fps);
            const Uint64 now = SDL_GetPerformanceCounter();
            if (next > now)
            {
                SDL_Delay(static_cast<Uint32>((next - now) * 1000 / frequency));
            }
            else
            {
                // A late frame restarts the schedule from now; otherwise the following frames
                // would run without a pause to catch up.
                next = now;
            }
        }
    }
    // Reaching maxFrames is not a quit, so the loop is not notified in that case.
    if (mQuit)
    {
        loop.NotifyQuit();
    }
    return 0;
}

} // namespace korveld::engine
