#pragma once

// The off-screen window the render fixtures draw into: no audio, no vertical sync, installed into a frame loop.

#include "engine/core/Result.h"
#include "engine/scene/FrameLoop.h"
#include "engine/sdl/ApplicationWindow.h"

#include <memory>
#include <string>

namespace korveld::test_support
{

/// Opens the window (fails without a GL context) and installs it into loop.
inline engine::Result<std::unique_ptr<engine::ApplicationWindow>>
OpenOffscreenWindow(const std::string& title, int width, int height, engine::FrameLoop& loop)
{
    engine::WindowSettings settings;
    settings.title = title;
    settings.width = width;
    settings.height = height;
    settings.offscreen = true;
    settings.audio = false;
    settings.vsync = 0;
    auto window = engine::ApplicationWindow::Open(settings);
    if (window)
    {
        window.Value()->Install(loop);
    }
    return window;
}

} // namespace korveld::test_support
