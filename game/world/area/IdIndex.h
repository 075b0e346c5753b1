#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace korveld
{

/// Index from ids read from data (segment ids) to positions in a list: sorted (id, position) pairs, so an id of any
/// size costs one entry and never sizes a table. Built once per list change; each lookup is a binary search.
class IdIndex
{
public:
    /// Forgets the index; IsBuilt() is false until the next Begin.
    void Clear()
    {
        mEntries.clear();
        mBuilt = false;
    }
    /// Starts a new, empty index.
    void Begin()
    {
        mEntries.clear();
        mBuilt = true;
    }
    bool IsBuilt() const { return mBuilt; }

    /// Maps `id` to `position`; answers false when the id was mapped already (it now maps to the new position).
    bool Set(std::int32_t id, std::int32_t position)
    {
        const auto it = LowerBound(id);
        if (it != mEntries.end() && it->first == id)
        {
            mEntries[static_cast<std::size_t>(it - mEntries.begin())].second = position;
            return false;
        }
        mEntries.insert(it, {id, position});
        return true;
    }
    /// The position mapped to `id`, or -1.
    std::int32_t Find(std::int32_t id) const
    {
        const auto it = LowerBound(id);
        return it != mEntries.end() && it->first == id ? it->second : -1;
    }

private:
    std::vector<std::pair<std::int32_t, std::int32_t>>::const_iterator LowerBound(std::int32_t id) const
    {
        return std::lower_bound(mEntries.begin(), mEntries.end(), id,
                                [](const std::pair<std::int32_t, std::int32_t>& entry, std::int32_t key)
                                { return entry.first < key; });
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> mEntries;
    bool mBuilt = false;
};

} // namespace korveld
