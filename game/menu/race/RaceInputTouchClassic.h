#pragma once

#include "game/menu/race/RaceInputElement.h"

#include <memory>

namespace korveld
{

class Filter;
class SteeringPanelElement;

/// The classic touch controls: one steering panel on the side the settings choose, its pose smoothed over a
/// tenth of a second.
class RaceInputTouchClassic : public RaceInputElement
{
public:
    KV_COMPONENT_CLONE(RaceInputTouchClassic)
    std::string TypeName() const override { return "RaceInputTouchClassic"; }

    SteeringPanelElement* SteeringLeftElement = nullptr;
    SteeringPanelElement* SteeringRightElement = nullptr;

    /// The panel on `TouchSteeringSide` is shown and set up, the other hidden; the pose filter is dropped.
    void Setup(const ConfigData& configData, std::function<void()> restartCallback) override;
    /// Showing makes a new, empty pose filter; hiding hides both panels and drops it.
    void SetActive(bool active) override;
    /// The active panel's touches (or the pointer on screens without touch), the pose through the filter.
    RaceControlInput InputUpdate() override;
    /// Restarts and clears the pose filter.
    void OnRestartClick() override;

    SteeringPanelElement* ActiveSteeringPanel() const { return mActiveSteeringPanel; }
    bool HasPoseFilter() const { return mPoseFilter != nullptr; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    SteeringPanelElement* mActiveSteeringPanel = nullptr;
    // Shared so the component stays copyable; made on activation only.
    std::shared_ptr<Filter> mPoseFilter;
};

} // namespace korveld
