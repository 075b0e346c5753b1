/*
 * Keeps the list of joined toggles and enforces that one of them at most is on. A toggle that
 * turns on calls NotifyToggleOn, which switches the others off through their own setters; each of
 * those asks AllowsOff in turn before it gives way.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/ui/Toggle.h"

#include <algorithm>

namespace korveld::engine
{

void ToggleGroup::RegisterToggle(Toggle& toggle)
{
    if (std::find(mToggles.begin(), mToggles.end(), &toggle) == mToggles.end())
    {
        mToggles.push_back(&toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle& toggle)
{
    std::erase(mToggles, &toggle);
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify)
{
    // Copy: turning toggles off runs listeners that may change the group.
    const std::vector<Toggle*> toggles = mToggles;
    for (Toggle* other : toggles)
    {
        if (other != &toggle && other->IsOn())
        {
            if (notify)
            {
                other->SetIsOn(false);
            }
            else
            {
                other->SetIsOnWithoutNotify(false);
            }
        }
    }
}

bool ToggleGroup::AllowsOff(const Toggle& toggle) const
{
    if (mAllowSwitchOff)
    {
        return true;
    }
    // Turning off is allowed when another toggle is on. With A on and B just turned on, A may go
    // off; with A alone on, it is refused.
    for (const Toggle* other : mToggles)
    {
        if (other != &toggle && other->IsOn())
        {
            return true;
        }
    }
    return false;
}

bool ToggleGroup::AnyTogglesOn() const
{
    return std::any_of(mToggles.begin(), mToggles.end(), [](const Toggle* t) { return t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle*> out;
    for (Toggle* toggle : mToggles)
    {
        if (toggle->IsOn())
        {
            out.push_back(toggle);
        }
    }
    return out;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool allow = mAllowSwitchOff;
    // Lifted for the loop, because AllowsOff would otherwise refuse the last toggle that is still
    // on.
    mAllowSwitchOff = true;
    for (Toggle* toggle : std::vector<Toggle*>(mToggles))
    {
        toggle->SetIsOnWithoutNotify(false);
    }
    mAllowSwitchOff = allow;
}

void ToggleGroup::EnsureValidState()
{
    if (!mAllowSwitchOff && !AnyTogglesOn() && !mToggles.empty())
    {
        // The first to join is chosen, and its listeners are notified.
        mToggles.front()->SetIsOn(true);
    }
}

} // namespace korveld::engine
