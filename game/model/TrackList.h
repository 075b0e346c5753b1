#pragma once

#include "game/model/TrackData.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// An ordered list of course ids with their listing records (fetched later, so possibly null).
class TrackList
{
public:
    struct Entry
    {
        std::string Id;
        /// The listing record, or null until it has been fetched.
        std::shared_ptr<korveld::TrackData> TrackData;
    };

    void Clear() { Data.clear(); }
    /// Appends an entry with that id and no listing record.
    void Add(std::string id);
    /// Attaches the record to the first entry whose id equals `id` exactly; nothing when there is none.
    void SetTrackData(std::string_view id, std::shared_ptr<korveld::TrackData> trackData);
    /// The first entry with that id, or null.
    Entry* Get(std::string_view id);
    /// The entry at `index`, or null outside 0..Count()-1.
    Entry* Get(int index);
    int Count() const { return static_cast<int>(Data.size()); }

    std::vector<Entry> Data;
};

} // namespace korveld
