#pragma once

#include <vector>

#include "engine/math/Rect.h"

namespace korveld::engine
{

/// A display mode: size in pixels and refresh rate in Hz (0 when unknown).
struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;

    bool operator==(const Resolution& o) const = default;
};

/// How a window covers the display.
enum class FullScreenMode
{
    ExclusiveFullScreen,
    FullScreenWindow,
    Windowed,
};

/// The output surface: its size, density and display modes. One instance lives in the render
/// system (Screen::Get()). The window backend reports the real values (SetSize, SetDpi,
/// SetResolutions, ...); game code reads them and asks for a resolution with SetResolution, which
/// the window backend carries out (the null host applies it at once).
class Screen
{
public:
    static Screen& Get();

    /// Size of the drawable surface, pixels (at least 1 each).
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    /// Dots per inch; 0 when the device does not say.
    float GetDpi() const { return mDpi; }
    bool IsFullScreen() const { return mFullScreenMode != FullScreenMode::Windowed; }
    FullScreenMode GetFullScreenMode() const { return mFullScreenMode; }
    /// The display's current mode (for a window: the desktop's).
    const Resolution& GetCurrentResolution() const { return mCurrent; }
    /// Modes the display offers, smallest first.
    const std::vector<Resolution>& GetResolutions() const { return mResolutions; }
    /// Area not covered by notches or rounded corners, pixels; the whole surface on desktops.
    Rect GetSafeArea() const;

    /// Asks for a surface size and mode; sizes below 1 are refused (logged). The request stays
    /// pending for the window backend (TakeResolutionRequest) and the size is taken at once.
    void SetResolution(int width, int height, FullScreenMode mode, int refreshRate = 0);
    /// Shorthand: exclusive full screen when fullScreen, else a window.
    void SetResolution(int width, int height, bool fullScreen);

    // ---- Reported by the window backend (and by tests) ----
    void SetSize(int width, int height);
    void SetDpi(float dpi) { mDpi = dpi < 0.0f ? 0.0f : dpi; }
    void SetCurrentResolution(const Resolution& resolution) { mCurrent = resolution; }
    void SetResolutions(std::vector<Resolution> resolutions);
    void SetSafeArea(const Rect& area)
    {
        mSafeArea = area;
        mHasSafeArea = true;
    }
    void SetFullScreenMode(FullScreenMode mode) { mFullScreenMode = mode; }

    /// Pending resolution request, if any; clears it.
    struct ResolutionRequest
    {
        int width = 0;
        int height = 0;
        FullScreenMode mode = FullScreenMode::Windowed;
        int refreshRate = 0;
    };
    bool TakeResolutionRequest(ResolutionRequest& request);

    /// Defaults of the headless host: 1280 x 720 window at 96 dpi, 60 Hz desktop.
    void Reset();

private:
    int mWidth = 1280;
    int mHeight = 720;
    float mDpi = 96.0f;
    FullScreenMode mFullScreenMode = FullScreenMode::Windowed;
    Resolution mCurrent{1920, 1080, 60};
    std::vector<Resolution> mResolutions{{1280, 720, 60}, {1920, 1080, 60}};
    Rect mSafeArea;
    bool mHasSafeArea = false;
    bool mHasRequest = false;
    ResolutionRequest mRequest;
};

} // namespace korveld::engine
