/*
 * Owns the controllers and connects each one to the services as it is registered. Init stores the
 * service pointers first; Register checks them, rejects a second controller of the same class,
 * appends the new one and then initialises it. The static methods forward to a single lazily
 * created instance, while a separately built registry works the same way through the member
 * methods.
 */
#include "game/core/ControllerManager.h"

#include "engine/scene/Component.h"

#include <typeindex>

namespace korveld
{

namespace
{
std::unique_ptr<ControllerManager>& Storage()
{
    static std::unique_ptr<ControllerManager> instance;
    return instance;
}
} // namespace

ControllerManager& ControllerManager::Instance()
{
    auto& instance = Storage();
    if (!instance)
    {
        instance = std::make_unique<ControllerManager>();
    }
    return *instance;
}

void ControllerManager::Reset()
{
    // Destroys the controllers too, so pointers obtained from GetController dangle afterwards. The
    // next Instance() starts without services and needs InitManager again.
    Storage().reset();
}

void ControllerManager::InitManager(engine::Component* parentBehavior, IBackendService* backendService,
                                    StateService* stateService, ConfigService* configService)
{
    Instance().Init(parentBehavior, backendService, stateService, configService);
}

void ControllerManager::Init(engine::Component* parentBehavior, IBackendService* backendService,
                             StateService* stateService, ConfigService* configService)
{
    mParent = parentBehavior;
    mBackendService = backendService;
    mStateService = stateService;
    mConfigService = configService;
}

void ControllerManager::RegisterController(std::unique_ptr<IController> controller)
{
    Instance().Register(std::move(controller));
}

void ControllerManager::Register(std::unique_ptr<IController> controller)
{
    if (!controller)
    {
        return;
    }
    if (mBackendService == nullptr)
    {
        engine::Log::Error("Error, controller manager not initialized, backend service missing");
        return;
    }
    if (mStateService == nullptr)
    {
        engine::Log::Error("Error, controller manager not initialized, state service missing");
        return;
    }
    const IController& added = *controller;
    // typeid on a reference to a polymorphic object gives its run-time class, so two different
    // subclasses of IController do not collide.
    const std::type_index type(typeid(added));
    for (const auto& existing : mControllers)
    {
        const IController& other = *existing;
        if (std::type_index(typeid(other)) == type)
        {
            engine::Log::Error("Error, controller of type " + FullTypeName(typeid(added)) +
                               " already registered");
            return;
        }
    }
    // Taken before the move empties the unique_ptr. The object stays at this address even if the
    // vector reallocates.
    IController* raw = controller.get();
    mControllers.push_back(std::move(controller));
    // Runs after the append, so the controller can already be found through the registry during
    // its own Init.
    raw->Init(mBackendService, mStateService);
}

void ControllerManager::StartCoroutine(engine::Task<void> routine)
{
    if (mParent == nullptr)
    {
        engine::Log::Error("Error, controller manager has no host for routines");
        return;
    }
    mParent->StartTask(std::move(routine));
}

} // namespace korveld
