/*
 * Keeps the output surface's size and modes, and passes resolution wishes from game code to the
 * window backend through a slot that holds one request. SetResolution fills the slot and changes
 * the reported size and mode at once. TakeResolutionRequest empties it, so a second request made
 * before then replaces the first.
 */
#include "engine/render/Screen.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

Screen& Screen::Get()
{
    return RenderSystem::Get().GetScreen();
}

Rect Screen::GetSafeArea() const
{
    if (mHasSafeArea)
    {
        return mSafeArea;
    }
    return {0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight)};
}

void Screen::SetResolution(int width, int height, FullScreenMode mode, int refreshRate)
{
    // Tested before anything is stored, so a refused call leaves the size, mode and pending
    // request as they were.
    if (width < 1 || height < 1)
    {
        Log::Error("Screen.SetResolution: invalid size " + std::to_string(width) + " x " + std::to_string(height));
        return;
    }
    mRequest = {width, height, mode, refreshRate};
    mHasRequest = true;
    SetSize(width, height);
    mFullScreenMode = mode;
}

void Screen::SetResolution(int width, int height, bool fullScreen)
{
    SetResolution(width, height, fullScreen ? FullScreenMode::ExclusiveFullScreen : FullScreenMode::Windowed);
}

void Screen::SetSize(int width, int height)
{
    // A reported size is clamped, not refused: 0 x 0 becomes 1 x 1.
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
}

void Screen::SetResolutions(std::vector<Resolution> resolutions)
{
    // Width decides first, then height, then refresh rate: 1280 x 720 at 144 Hz comes before 1920
    // x 1080 at 60 Hz.
    std::stable_sort(resolutions.begin(), resolutions.end(),
                     [](const Resolution& a, const Resolution& b)
                     {
                         if (a.width != b.width)
                         {
                             return a.width < b.width;
                         }
                         if (a.height != b.height)
                         {
                             return a.height < b.height;
                         }
                         return a.refreshRate < b.refreshRate;
                     });
    mResolutions = std::move(resolutions);
}

bool Screen::TakeResolutionRequest(ResolutionRequest& request)
{
    if (!mHasRequest)
    {
        return false;
    }
    request = mRequest;
    mHasRequest = false;
    return true;
}

void Screen::Reset()
{
    *this = Screen();
}

} // namespace korveld::engine
