#pragma once

#include "engine/scene/HookList.h"

#include <functional>

namespace korveld::engine
{

/// A control's event (onClick, onValueChanged, ...): listeners called in the order they were added. Listeners
/// may add or remove listeners while it fires. A copied control starts without listeners: listeners capture the
/// original's context, so templates' rows get theirs from the code that fills them.
template <class... Args> class UiEvent
{
public:
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&)
    {
        return *this;
    }

    /// Adds a listener; answers its id for RemoveListener.
    HookId AddListener(std::function<void(Args...)> listener) { return mListeners.Add(std::move(listener)); }
    bool RemoveListener(HookId id) { return mListeners.Remove(id); }
    void RemoveAllListeners() { mListeners.Clear(); }
    std::size_t ListenerCount() const { return mListeners.Count(); }
    void Invoke(Args... args) { mListeners.Invoke(args...); }

private:
    HookList<Args...> mListeners;
};

} // namespace korveld::engine
