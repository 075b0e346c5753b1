#pragma once

// The shipped application in an off-screen window with area 0 loaded behind its menu: the start of the render suites
// that look at what the menus' map views draw (course previews, the track editor's map).

#include "engine/sdl/ApplicationWindow.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <functional>
#include <memory>
#include <string>

namespace korveld
{
class TracksControllerNakamaV1;
}

namespace korveld::test_support
{

/// Starts the shipped application (ShippedApp `name`) with an off-screen window of width x height, runs
/// `beforeStart` (registrations the suite needs, such as a controller type), starts it to the menu and switches the
/// course-list controller to area 0. Without a GL context the window stays closed and Skip() says why; any other
/// failure on the way is in Error(). Teardown releases the scenes' GPU resources while the window's context exists,
/// then the window, then the application. One instance at a time (ShippedApp's registries are process-wide).
class ShippedAppOnArea
{
public:
    ShippedAppOnArea(const std::string& name, int width, int height, const std::function<void()>& beforeStart = {});
    ~ShippedAppOnArea();
    ShippedAppOnArea(const ShippedAppOnArea&) = delete;
    ShippedAppOnArea& operator=(const ShippedAppOnArea&) = delete;

    testing::ShippedApp& App() { return *mApp; }
    /// The window; only when Skip() is empty.
    engine::ApplicationWindow& Window() { return *mWindow; }
    /// The course-list controller that switched to the area (null when the start failed before it).
    TracksControllerNakamaV1* Areas() { return mAreas.get(); }
    /// The backend the controllers are given: it reaches no server.
    testing::NullBackendService& Backend() { return mBackend; }
    /// Why the suite cannot run on this machine; empty when it can.
    const std::string& Skip() const { return mSkip; }
    /// What failed on the way to the area; empty when nothing did.
    const std::string& Error() const { return mError; }

private:
    std::unique_ptr<testing::ShippedApp> mApp;
    std::unique_ptr<engine::ApplicationWindow> mWindow;
    testing::NullBackendService mBackend;
    std::unique_ptr<TracksControllerNakamaV1> mAreas;
    std::string mSkip;
    std::string mError;
};

} // namespace korveld::test_support
