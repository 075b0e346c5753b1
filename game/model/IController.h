#pragma once

namespace korveld
{

class IBackendService;
class StateService;

/// Base of every controller interface. The controller registry calls Init once per registered controller.
class IController
{
public:
    virtual ~IController() = default;

    /// Binds the controller to the backend client and the application state (neither owned).
    virtual void Init(IBackendService* backendService, StateService* stateService) = 0;
    /// The configuration state changed (settings applied, quality switched).
    virtual void OnConfigStateChanged() = 0;
};

} // namespace korveld
