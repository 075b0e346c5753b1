#pragma once

#include "engine/core/Log.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneManager.h"

#include <string>
#include <string_view>

namespace korveld
{

/// Finds a scene catalogue component on first use and remembers it while it lives. When the loaded scenes hold
/// none it logs "could not find " + `className` and answers null; the next call looks again. `justFound` is set
/// when this call found it anew (so the caller can initialise it once).
template <class T>
T* FindSceneCatalogue(engine::Handle<T>& cache, std::string_view className, bool* justFound = nullptr)
{
    if (justFound != nullptr)
    {
        *justFound = false;
    }
    if (T* cached = cache.Get())
    {
        return cached;
    }
    T* found = engine::FindFirst<T>();
    if (found == nullptr)
    {
        engine::Log::Error("could not find " + std::string(className));
        return nullptr;
    }
    cache = engine::Handle<T>(found);
    if (justFound != nullptr)
    {
        *justFound = true;
    }
    return found;
}

} // namespace korveld
