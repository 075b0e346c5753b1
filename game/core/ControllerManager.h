#pragma once

#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "game/core/TypeNames.h"
#include "game/model/IController.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Component;
}

namespace korveld
{

class ConfigService;
class IBackendService;
class StateService;

/// Registry of the controllers behind the screens, in registration order. Binds each controller to the backend
/// service and the application state when it is registered. Owns the controllers for the whole run.
class ControllerManager
{
public:
    /// The single registry, created empty on first use.
    static ControllerManager& Instance();
    /// Replaces the single registry by an empty one (test fixtures).
    static void Reset();

    /// Stores the four references in Instance() (none owned).
    static void InitManager(engine::Component* parentBehavior, IBackendService* backendService,
                            StateService* stateService, ConfigService* configService);
    /// Same on this instance (a test harness builds its own registry).
    void Init(engine::Component* parentBehavior, IBackendService* backendService, StateService* stateService,
              ConfigService* configService);

    /// Instance().Register(controller).
    static void RegisterController(std::unique_ptr<IController> controller);
    /// Refuses (error line, controller dropped) without a backend service, without a state service, or when a
    /// controller of the same run-time class is registered; otherwise appends it and calls its Init.
    void Register(std::unique_ptr<IController> controller);

    /// The first registered controller that is a T; logs "Error, could not find controller type <short name>" and
    /// answers null when none.
    template <class T> static T* GetController() { return Instance().Find<T>(true); }
    /// Like GetController without the error line.
    template <class T> static T* TryGetController() { return Instance().Find<T>(false); }

    template <class T> T* Find(bool logMissing) const
    {
        for (const auto& controller : mControllers)
        {
            if (T* match = dynamic_cast<T*>(controller.get()))
            {
                return match;
            }
        }
        if (logMissing)
        {
            engine::Log::Error("Error, could not find controller type " + ShortTypeName(typeid(T)));
        }
        return nullptr;
    }

    /// Runs a frame-stepped routine on the host component given to InitManager (logged and dropped without one).
    void StartCoroutine(engine::Task<void> routine);

    std::size_t Count() const { return mControllers.size(); }
    IBackendService* GetBackendService() const { return mBackendService; }
    StateService* GetStateService() const { return mStateService; }
    ConfigService* GetConfigService() const { return mConfigService; }

private:
    std::vector<std::unique_ptr<IController>> mControllers;
    IBackendService* mBackendService = nullptr;
    StateService* mStateService = nullptr;
    ConfigService* mConfigService = nullptr;
    engine::Component* mParent = nullptr;
};

} // namespace korveld
