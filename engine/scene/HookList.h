#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace korveld::engine
{

/// Id of a registered hook, for removal; 0 is never handed out.
using HookId = std::uint64_t;

/// Ordered list of callbacks: called in registration order. Hooks may be added or removed while the list is being
/// called: an added hook is first called in the next Invoke, a removed one is not called any more.
template <class... Args> class HookList
{
public:
    /// Appends `hook`; answers its id.
    HookId Add(std::function<void(Args...)> hook)
    {
        const HookId id = mNextId++;
        mHooks.push_back(Slot{id, std::move(hook)});
        return id;
    }
    /// Removes the hook `id`; answers false when there is none.
    bool Remove(HookId id)
    {
        for (auto& slot : mHooks)
        {
            if (slot.id == id && slot.hook)
            {
                slot.hook = nullptr;
                mHasHoles = true;
                Compact();
                return true;
            }
        }
        return false;
    }
    /// Calls every hook in order.
    void Invoke(Args... args)
    {
        ++mInvoking;
        const std::size_t count = mHooks.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (mHooks[i].hook)
            {
                // Copy: the hook may remove itself (and so its std::function) while it runs.
                auto hook = mHooks[i].hook;
                hook(args...);
            }
        }
        --mInvoking;
        Compact();
    }
    /// Number of registered hooks.
    std::size_t Count() const
    {
        std::size_t n = 0;
        for (const auto& slot : mHooks)
        {
            n += slot.hook ? 1 : 0;
        }
        return n;
    }
    void Clear()
    {
        for (auto& slot : mHooks)
        {
            slot.hook = nullptr;
        }
        mHasHoles = true;
        Compact();
    }

private:
    struct Slot
    {
        HookId id;
        std::function<void(Args...)> hook;
    };
    void Compact()
    {
        if (mInvoking > 0 || !mHasHoles)
        {
            return;
        }
        std::erase_if(mHooks, [](const Slot& s) { return !s.hook; });
        mHasHoles = false;
    }

    std::vector<Slot> mHooks;
    HookId mNextId = 1;
    int mInvoking = 0;
    bool mHasHoles = false;
};

} // namespace korveld::engine
