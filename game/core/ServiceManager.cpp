/*
 * Maps each run-time class to one service pointer and keeps a separate list of the services it
 * owns. The header's templates do the typing and most of the logging, while Add and Find work on
 * plain IService pointers.
 */
#include "game/core/ServiceManager.h"

namespace korveld
{

namespace
{
std::unique_ptr<ServiceManager>& Storage()
{
    static std::unique_ptr<ServiceManager> instance;
    return instance;
}
} // namespace

ServiceManager& ServiceManager::Instance()
{
    auto& instance = Storage();
    if (!instance)
    {
        instance = std::make_unique<ServiceManager>();
    }
    return *instance;
}

void ServiceManager::Reset()
{
    // Owned services die here, so pointers to them must not be kept. The next Instance call builds
    // an empty registry.
    Storage().reset();
}

IService* ServiceManager::Add(const std::type_info& type, IService* service, std::unique_ptr<IService> owned)
{
    auto it = mServices.find(std::type_index(type));
    if (it != mServices.end())
    {
        // A refused service is not stored: if it came with ownership, `owned` still holds it and
        // destroys it when the call ends.
        engine::Log::Error("Error, service " + FullTypeName(type) + " already registered");
        return it->second;
    }
    mServices.emplace(std::type_index(type), service);
    if (owned)
    {
        mOwned.push_back(std::move(owned));
    }
    return service;
}

IService* ServiceManager::Find(const std::type_info& type) const
{
    auto it = mServices.find(std::type_index(type));
    return it == mServices.end() ? nullptr : it->second;
}

} // namespace korveld
