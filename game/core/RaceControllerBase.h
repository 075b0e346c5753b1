#pragma once

#include "engine/async/Task.h"
#include "game/core/IRaceController.h"

namespace korveld
{

class StateService;

/// The part of the race controller the application core relies on: the quality refresh after a switch to
/// low-memory mode. The race controller proper derives from it and refreshes its camera, trees and slope groups
/// in the two hooks.
class RaceControllerBase : public IRaceController
{
public:
    /// Seconds of focused time the refresh waits for a running area load before giving up silently.
    static constexpr float LOADING_WAIT_TIMEOUT = 10.0f;

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}
    /// Starts RefreshQualitySettingsAsync on the loop's scheduler; nobody awaits it.
    void RefreshQualitySettings() override;
    /// Waits frame by frame while GameStateData.IsLoading (up to LOADING_WAIT_TIMEOUT of focused time), then
    /// calls the hooks for the scene setups that are loaded.
    engine::Task<void> RefreshQualitySettingsAsync();

protected:
    /// The core scene setup is loaded: refresh the game camera's quality-dependent settings.
    virtual void RefreshCoreQuality() {}
    /// The race scene setup is loaded: refresh its tree manager and slope segment groups.
    virtual void RefreshRaceQuality() {}

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
};

} // namespace korveld
