#pragma once

#include "engine/scene/Component.h"

#include <vector>

namespace korveld::engine
{

class Toggle;

/// Keeps at most one of its toggles on (radio buttons, tabs). Without allowSwitchOff exactly one stays on once
/// any is: clicking the one that is on leaves it on.
class ToggleGroup : public Component
{
public:
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& other) : Component(other), mAllowSwitchOff(other.mAllowSwitchOff) {}
    KV_COMPONENT_CLONE(ToggleGroup)
    std::string TypeName() const override { return "ToggleGroup"; }

    bool GetAllowSwitchOff() const { return mAllowSwitchOff; }
    void SetAllowSwitchOff(bool value) { mAllowSwitchOff = value; }

    /// Called by toggles as they join and leave.
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    /// A toggle of the group turned on: every other one turns off (with notification).
    void NotifyToggleOn(Toggle& toggle, bool notify = true);
    /// Whether the group lets `toggle` turn off now.
    bool AllowsOff(const Toggle& toggle) const;
    bool AnyTogglesOn() const;
    /// The toggles that are on, in join order.
    std::vector<Toggle*> ActiveToggles() const;
    const std::vector<Toggle*>& Toggles() const { return mToggles; }
    /// Turns every toggle off (even without allowSwitchOff), without notification.
    void SetAllTogglesOff();
    /// Without allowSwitchOff and none on: turns the first one on.
    void EnsureValidState();

protected:
    void Start() override { EnsureValidState(); }

private:
    bool mAllowSwitchOff = false;
    std::vector<Toggle*> mToggles;
};

} // namespace korveld::engine
