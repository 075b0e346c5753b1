#pragma once

#include "engine/scene/Component.h"

#include <functional>

namespace korveld::menu
{

/// Runs a screen's per-frame step while its object is active (the name check's wait, the capture popup's polling).
class ScreenTicker : public engine::Component
{
public:
    /// Receives the unscaled frame time in seconds.
    std::function<void(float)> Step;

protected:
    void Update() override;
};

} // namespace korveld::menu
