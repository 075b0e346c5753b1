#pragma once

#include "engine/async/Task.h"
#include "engine/scene/Component.h"

namespace korveld
{

/// Stands in for the menu pages until they exist: the player's first step from the start page is the course browser,
/// so once the menu manager has started (and the 3D menu scene, when loaded, has registered with it) this asks the
/// scene service for the browser's state, Tracks, on the last chosen ski area. That loads the area's core scene with
/// its camera and hides the 3D menu scene and the start page, so the area owns the screen. A failed switch is logged.
class AreaBrowserStandIn : public engine::Component
{
public:
    KV_COMPONENT_CLONE(AreaBrowserStandIn)
    std::string TypeName() const override { return "AreaBrowserStandIn"; }

    /// True once the switch has ended (successfully or not).
    bool IsDone() const { return mDone; }

protected:
    void Start() override;

private:
    engine::Task<void> OpenAreaBrowser();

    bool mDone = false;
};

} // namespace korveld
