#pragma once

#include "engine/scene/Handle.h"

#include <functional>
#include <utility>

namespace korveld::menu
{

/// A callback that calls `method` on `owner` while the owner lives and does nothing once it has been destroyed
/// (controllers may answer after the screen's scene has gone).
template <class T, class... Args> std::function<void(Args...)> WhileAlive(T* owner, void (T::*method)(Args...))
{
    engine::Handle<T> self(owner);
    return [self, method](Args... args)
    {
        if (T* alive = self.Get())
        {
            (alive->*method)(std::forward<Args>(args)...);
        }
    };
}

} // namespace korveld::menu
