/*
 * Appends course ids and finds entries by linear scan or index, so that records can be attached
 * after their ids.
 */
#include "game/model/TrackList.h"

#include <utility>

namespace korveld
{

void TrackList::Add(std::string id)
{
    Data.push_back(Entry{std::move(id), nullptr});
}

void TrackList::SetTrackData(std::string_view id, std::shared_ptr<korveld::TrackData> trackData)
{
    if (Entry* entry = Get(id))
    {
        entry->TrackData = std::move(trackData);
    }
}

// The answer points into `Data`; a later `Add` may reallocate the vector and leave it dangling.
TrackList::Entry* TrackList::Get(std::string_view id)
{
    for (Entry& entry : Data)
    {
        if (entry.Id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

TrackList::Entry* TrackList::Get(int index)
{
    if (index < 0 || index >= Count())
    {
        return nullptr;
    }
    return &Data[static_cast<std::size_t>(index)];
}

} // namespace korveld
