/*
 * Brings the application up in steps that each depend on the one before: window, the caller's
 * registrations, menu, then the area switch. The constructor returns at the first failure and
 * leaves the reason in mSkip or mError, so a fixture checks both before it relies on the window or
 * the area.
 */
#include "tests/support/render/ShippedAppOnArea.h"

#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "tests/support/render/OffscreenWindow.h"

#include <optional>

namespace korveld::test_support
{

ShippedAppOnArea::ShippedAppOnArea(const std::string& name, int width, int height,
                                   const std::function<void()>& beforeStart)
    : mApp(std::make_unique<testing::ShippedApp>(name))
{
    auto window = OpenOffscreenWindow("korveld-" + name, width, height, mApp->Host().GetLoop());
    if (!window)
    {
        mSkip = "no OpenGL 3.3 context on this machine: " + window.Error();
        return;
    }
    mWindow = std::move(window).Value();
    if (beforeStart)
    {
        beforeStart();
    }
    if (!mApp->StartToMenu())
    {
        mError = "the application did not start";
        return;
    }
    mAreas = std::make_unique<TracksControllerNakamaV1>();
    mAreas->Init(&mBackend, &StateService::Get());
    std::optional<bool> switched;
    mAreas->SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
    // The optional stays empty until the callback answers, so a switch that never answers and one
    // that answers false both end in this error.
    if (!mApp->PumpUntil([&] { return switched.has_value(); }) || !*switched)
    {
        mError = "area 0 did not load";
    }
}

ShippedAppOnArea::~ShippedAppOnArea()
{
    mAreas.reset();
    // The scenes' GPU resources go while the window's context still exists.
    mApp->Host().GetScenes().UnloadAllButPersistent();
    mWindow.reset();
    mApp.reset();
}

} // namespace korveld::test_support
