#pragma once

#include "game/model/ChallengeData.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// The competitions of the current listing, in order, with their records once fetched.
class ChallengeList
{
public:
    struct Entry
    {
        std::string Id;
        /// The record, or null until fetched.
        std::shared_ptr<korveld::ChallengeData> ChallengeData;
    };

    void Clear() { Data.clear(); }
    /// Appends an entry with that id and no record and answers it (valid until the list changes).
    Entry& Add(std::string id);
    /// Sets the record of the first entry with that id, appending a new entry when there is none.
    void SetData(std::string_view id, std::shared_ptr<korveld::ChallengeData> challengeData);
    /// The first entry with that id (exact comparison), or null.
    Entry* Get(std::string_view id);
    /// The entry at `index`, or null outside 0..Count()-1.
    Entry* Get(int index);
    int Count() const { return static_cast<int>(Data.size()); }

    std::vector<Entry> Data;
};

} // namespace korveld
