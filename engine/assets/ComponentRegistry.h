#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace korveld::engine
{

class Component;
class GameObject;
class SceneArchive;

/// The component types scene files can hold: a stable type name, a factory and one field function that both
/// writes and reads the type's fields. Filled once at start-up by explicit registration functions (static
/// registrars would be dropped from static libraries by the linker).
class ComponentRegistry
{
public:
    struct Entry
    {
        std::string name;
        std::type_index type = typeid(void);
        std::function<Component*(GameObject&)> create;
        std::function<void(Component&, SceneArchive&)> fields;
    };

    /// The process-wide registry.
    static ComponentRegistry& Get();

    /// Registers T under `name`. A second registration of the name replaces the first.
    template <class T> void Register(std::string name, std::function<void(T&, SceneArchive&)> fields = {})
    {
        Entry entry;
        entry.name = std::move(name);
        entry.type = typeid(T);
        entry.create = [](GameObject& owner) -> Component* { return AddTo<T>(owner); };
        if (fields)
        {
            entry.fields = [fields](Component& component, SceneArchive& archive) {
                fields(static_cast<T&>(component), archive);
            };
        }
        Add(std::move(entry));
    }

    const Entry* FindByName(std::string_view name) const;
    /// The entry of the component's exact type, or nullptr when the type is not registered.
    const Entry* FindFor(const Component& component) const;
    std::size_t Count() const { return mEntries.size(); }
    /// Forgets every registration (test fixtures).
    void Reset() { mEntries.clear(); }

private:
    template <class T> static Component* AddTo(GameObject& owner);
    void Add(Entry entry);
    std::vector<Entry> mEntries;
};

} // namespace korveld::engine

#include "engine/scene/GameObject.h"

template <class T> korveld::engine::Component* korveld::engine::ComponentRegistry::AddTo(GameObject& owner)
{
    return owner.AddComponent<T>();
}
