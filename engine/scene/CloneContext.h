#pragma once

#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"

#include <type_traits>
#include <unordered_map>

namespace korveld::engine
{

/// Map from the objects of a source tree to their copies, handed to Component::RemapReferences during Instantiate.
/// Game objects, transforms and components of the tree are all in it.
class CloneContext
{
public:
    /// The copy of `source` when it lies in the copied tree, else nullptr.
    Object* FindCopy(const Object* source) const
    {
        auto it = mCopies.find(source);
        return it == mCopies.end() ? nullptr : it->second;
    }

    /// The copy of `source` when it lies in the copied tree, else `source` itself (references outside the tree keep
    /// pointing at the same object).
    template <class T> T* Map(T* source) const
    {
        if (source == nullptr)
        {
            return nullptr;
        }
        const Object* key = nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
        {
            key = source;
        }
        else
        {
            key = dynamic_cast<const Object*>(source);
        }
        Object* copy = FindCopy(key);
        if (copy == nullptr)
        {
            return source;
        }
        if constexpr (std::is_base_of_v<Object, T>)
        {
            return dynamic_cast<T*>(copy);
        }
        else
        {
            return dynamic_cast<T*>(copy);
        }
    }

    /// Rewrites a pointer field in place (see Map).
    template <class T> void Remap(T*& field) const { field = Map(field); }
    /// Rewrites a handle field in place; a dead handle stays dead.
    template <class T> void Remap(Handle<T>& field) const
    {
        if (field.IsAlive())
        {
            field = Handle<T>(Map(field.Get()));
        }
    }

    /// Records `copy` as the copy of `source` (used by Instantiate).
    void Add(const Object* source, Object* copy) { mCopies[source] = copy; }

private:
    // Looked up only, never iterated.
    std::unordered_map<const Object*, Object*> mCopies;
};

} // namespace korveld::engine
