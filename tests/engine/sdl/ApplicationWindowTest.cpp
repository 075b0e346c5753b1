/*
 * Opens a real SDL window, runs a FrameLoop through it and checks what the render system, the
 * input service and the quit hooks see. The first test takes one window through its whole life:
 * open, install, single frames, a run until quit, uninstall. That order matters, since Install
 * puts the gl backend and the input hook in place and Uninstall takes them away again. The second
 * test asks for a visible window where no display is configured and reads the log. Both skip when
 * the window cannot be opened.
 */
#include "engine/sdl/ApplicationWindow.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "tests/engine/gl/GlTestScene.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

namespace
{

// The 96 x 64 size is what the screen has to report later, even after a request for 1024 x 768.
WindowSettings Offscreen()
{
    WindowSettings settings;
    settings.width = 96;
    settings.height = 64;
    settings.offscreen = true;
    settings.audio = false;
    settings.vsync = 0;
    return settings;
}

} // namespace

TEST(ApplicationWindow, RunsTheFrameLoopOffScreenAndDrawsTheScene)
{
    ManualClock clock;
    FrameLoop loop(clock);
    auto opened = ApplicationWindow::Open(Offscreen());
    if (!opened)
    {
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << opened.Error();
    }
    auto& window = *opened.Value();
    EXPECT_TRUE(window.IsOffscreen());
    EXPECT_EQ(window.PixelWidth(), 96);
    // Only one window can be open at a time, so a second Open fails while the first is still held
    // by `opened`.
    EXPECT_EQ(ApplicationWindow::Open(Offscreen()).Error(), "a window is already open");

    window.Install(loop);
    EXPECT_EQ(RenderSystem::Get().GetBackend().GetName(), "gl");
    EXPECT_EQ(RenderSystem::Get().GetScreen().GetWidth(), 96);

    // The camera draws into its own 64 x 48 texture, so the pixels read back below do not depend
    // on the window's surface.
    auto target = std::make_shared<RenderTexture>(64, 48, 24);
    GameObject* cameraObject = loop.GetScenes().CreateGameObject("Camera");
    cameraObject->GetTransform()->SetPosition({0, 0, -5});
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->SetTargetTexture(target);
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color::Black());
    GameObject* quad = loop.GetScenes().CreateGameObject("Quad");
    quad->AddComponent<MeshFilter>()->SetSharedMesh(gltest::MakeQuad(2, 2, Color::White()));
    auto material = std::make_shared<Material>("Unlit/Color");
    material->SetMainColor(Color(0, 1, 0, 1));
    quad->AddComponent<MeshRenderer>()->SetSharedMaterial(material);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_r;
    // SDL copies the event into its queue. It has to be there before Run, because the input hook
    // pumps the queue during the frame.
    SDL_PushEvent(&key);
    // The loop takes its time from this clock, so the test moves it on by 16 ms before each Run.
    clock.Advance(0.016);
    EXPECT_EQ(window.Run(loop, 1), 0);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R)); // the input hook pumped the event

    // Pixel (32, 24) is the middle of the 64 x 48 target, where the quad at the origin appears to
    // a camera at z = -5.
    const auto centre = RenderSystem::Get().GetBackend().ReadPixels(target.get(), 32, 24, 1, 1);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_NEAR(centre[0].g, 1.0f, 0.02f);
    EXPECT_NEAR(centre[0].r, 0.0f, 0.02f);
    // The corner lies outside the quad and shows the black clear colour, which proves that the
    // green comes from the quad and not from the clear.
    const auto corner = RenderSystem::Get().GetBackend().ReadPixels(target.get(), 0, 0, 1, 1);
    EXPECT_NEAR(corner[0].g, 0.0f, 0.02f);

    // The surface off screen keeps its size: a resolution asked for (the settings' desktop resolution) is not
    // what the screen reports after the next frame, or cameras would draw into part of the surface.
    RenderSystem::Get().GetScreen().SetResolution(1024, 768, false);
    clock.Advance(0.016);
    EXPECT_EQ(window.Run(loop, 1), 0);
    EXPECT_EQ(RenderSystem::Get().GetScreen().GetWidth(), 96);
    EXPECT_EQ(RenderSystem::Get().GetScreen().GetHeight(), 64);

    // A quit is reported twice, to the window's own hook and to the loop's hooks. Both lambdas
    // refer to locals, so they must not be called after this test ends.
    bool quitHook = false;
    window.Hooks().onQuit = [&] { quitHook = true; };
    bool loopQuitHook = false;
    loop.QuitHooks().Add([&] { loopQuitHook = true; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    clock.Advance(0.016);
    EXPECT_EQ(window.Run(loop), 0); // returns once the quit arrives
    EXPECT_TRUE(window.QuitRequested());
    EXPECT_TRUE(quitHook);
    EXPECT_TRUE(loopQuitHook);
    EXPECT_TRUE(loop.IsQuitRequested());

    // Backend and input are reached through static calls, so what is left installed would be seen
    // beyond this window's life.
    window.Uninstall();
    EXPECT_EQ(RenderSystem::Get().GetBackend().GetName(), "null");
    EXPECT_EQ(Input::GetBackend(), nullptr);
}

TEST(ApplicationWindow, WithoutADisplayItSaysItRendersOffScreen)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not configured, so DISPLAY="" still runs the
    // test.
    if ((display && *display) || (wayland && *wayland) || (driver && *driver))
    {
        GTEST_SKIP() << "a display is configured";
    }
    // The capture has to exist before Open, which writes the line looked for below.
    LogCapture log;
    WindowSettings settings = Offscreen();
    settings.offscreen = false;
    settings.audio = true; // no sound device in a container: a warning at most, never a failure
    auto opened = ApplicationWindow::Open(settings);
    if (!opened)
    {
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << opened.Error();
    }
    EXPECT_TRUE(opened.Value()->IsOffscreen());
    EXPECT_TRUE(log.HasLine(LogLevel::Info, ApplicationWindow::OFFSCREEN_LOG));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
