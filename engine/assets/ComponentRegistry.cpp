/*
 * Holds the process's component entries in one vector, filled through Add and searched from front
 * to back, by name or by the runtime type of a component.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/scene/Component.h"

#include <typeinfo>

namespace korveld::engine
{

ComponentRegistry& ComponentRegistry::Get()
{
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(Entry entry)
{
    for (auto& existing : mEntries)
    {
        if (existing.name == entry.name)
        {
            existing = std::move(entry);
            return;
        }
    }
    // Growing the vector may move its entries, so a pointer from FindByName or FindFor must not be
    // kept across the registration of a new name.
    mEntries.push_back(std::move(entry));
}

const ComponentRegistry::Entry* ComponentRegistry::FindByName(std::string_view name) const
{
    for (const auto& entry : mEntries)
    {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

const ComponentRegistry::Entry* ComponentRegistry::FindFor(const Component& component) const
{
    std::type_index type = typeid(component);
    for (const auto& entry : mEntries)
    {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

} // namespace korveld::engine
