#pragma once

#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Keeps its rectangle inside the screen's safe area (clear of notches and rounded corners): anchors follow the
/// safe area as a share of the canvas's target, every frame. Put it on the full-screen root of a page.
class SafeArea : public UiBehaviour
{
public:
    SafeArea() = default;
    KV_COMPONENT_CLONE(SafeArea)
    std::string TypeName() const override { return "SafeArea"; }

    /// Sets the anchors from the safe area now.
    void Apply();

protected:
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }
};

} // namespace korveld::engine
