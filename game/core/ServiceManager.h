#pragma once

#include "engine/core/Log.h"
#include "game/core/TypeNames.h"
#include "game/model/IService.h"

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace korveld
{

/// Registry of the services, keyed by their exact run-time class. Filled once at start-up; everything else only
/// looks services up. Main thread only.
class ServiceManager
{
public:
    /// The single registry, created empty on first use.
    static ServiceManager& Instance();
    /// Empties the registry (test fixtures); owned services are destroyed.
    static void Reset();

    /// Adds `service` (not owned: scene components) under its run-time class and answers it. A class already
    /// registered logs "Error, service <full name> already registered" and answers the first one.
    template <class T> static T* Register(T* service)
    {
        if (service == nullptr)
        {
            engine::Log::Error("Error, service is null");
            return nullptr;
        }
        IService* stored = Instance().Add(typeid(*service), service, nullptr);
        return dynamic_cast<T*>(stored);
    }
    /// Same, owning the service; a refused duplicate is destroyed.
    template <class T> static T* Register(std::unique_ptr<T> service)
    {
        if (!service)
        {
            engine::Log::Error("Error, service is null");
            return nullptr;
        }
        T* raw = service.get();
        const std::type_info& type = typeid(*raw);
        IService* stored = Instance().Add(type, raw, std::unique_ptr<IService>(std::move(service)));
        return dynamic_cast<T*>(stored);
    }
    /// The service registered under exactly T (a base class or interface finds nothing); logs
    /// "Error, could not find service type <short name>" and answers null when none.
    template <class T> static T* Get()
    {
        IService* found = Instance().Find(typeid(T));
        if (found == nullptr)
        {
            engine::Log::Error("Error, could not find service type " + ShortTypeName(typeid(T)));
            return nullptr;
        }
        return dynamic_cast<T*>(found);
    }
    /// Like Get without the error line (optional services).
    template <class T> static T* TryGet() { return dynamic_cast<T*>(Instance().Find(typeid(T))); }

private:
    IService* Add(const std::type_info& type, IService* service, std::unique_ptr<IService> owned);
    IService* Find(const std::type_info& type) const;

    std::map<std::type_index, IService*> mServices;
    std::vector<std::unique_ptr<IService>> mOwned;
};

} // namespace korveld
