#pragma once

#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "game/core/IMenuHost.h"

#include <deque>
#include <string>

namespace korveld
{

class MenuSceneManager;

/// The menu manager as the application core needs it: the bootstrap of the menu scene. Its start-up registers the
/// services in order (StateService, ConfigService, SceneService, AudioService), loads and applies the settings,
/// picks the server entry, initialises the scene's backend service with it and registers it, binds the controller
/// registry and registers the controllers of the catalogue in their fixed order, installs the low-memory and
/// critical-error callbacks, registers AnalyticsService and switches to Menu2d without a loading bar. The pages
/// and popups come with the menu screens; until then the page requests of the controllers are logged and the
/// message queue only collects its texts.
class MenuManager : public engine::Component, public IMenuHost
{
public:
    KV_COMPONENT_CLONE(MenuManager)
    std::string TypeName() const override { return "MenuManager"; }

    /// The menu manager of the loaded scenes; logs "could not find MenuManager" and answers null when absent.
    static MenuManager* Get();
    /// Like Get without the error line (used while polling for it).
    static MenuManager* Find();
    static void ResetInstance();

    /// True once the start-up sequence has finished.
    bool IsInitialized() const { return mInitialized; }

    /// The 3D menu scene's manager once it has registered itself, else null.
    korveld::MenuSceneManager* MenuSceneManager = nullptr;

    /// Shows a critical error: sets StateService.ErrorState and logs the message.
    void OnCriticalError(const std::string& message);
    /// Asked by the backend while the device has no network: true to check again, false to give up.
    engine::Task<bool> OnNoNetworkConnection();

    // ---- IMenuHost ----

    void TransitionTo(const RaceMenuStartParameters& parameters) override;
    void OpenPopup(const ScoreboardParameters& parameters) override;
    /// Appends the text to the message queue (a critical text replaces the queue) and logs it.
    void QueuePopupMessage(const std::string& message, bool critical) override;
    void OnRemoteConfigChanged() override;
    IMenuSkier* GetMenuSkier() override;

    /// Texts waiting for the message popup, oldest first.
    const std::deque<std::string>& MessageQueue() const { return mMessageQueue; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Task<void> Initialize();
    void OnLowMemory();

    bool mInitialized = false;
    std::deque<std::string> mMessageQueue;
};

} // namespace korveld
