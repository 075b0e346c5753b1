/*
 * Keeps competitions in insertion order and finds them by linear search. Add does not check for
 * duplicates, so with a repeated id SetData and Get reach only the first.
 */
#include "game/model/ChallengeList.h"

#include <utility>

namespace korveld
{

ChallengeList::Entry& ChallengeList::Add(std::string id)
{
    Data.push_back(Entry{std::move(id), nullptr});
    return Data.back();
}

void ChallengeList::SetData(std::string_view id, std::shared_ptr<korveld::ChallengeData> challengeData)
{
    Entry* entry = Get(id);
    if (entry == nullptr)
    {
        entry = &Add(std::string(id));
    }
    entry->ChallengeData = std::move(challengeData);
}

ChallengeList::Entry* ChallengeList::Get(std::string_view id)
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

ChallengeList::Entry* ChallengeList::Get(int index)
{
    // The check comes before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= Count())
    {
        return nullptr;
    }
    return &Data[static_cast<std::size_t>(index)];
}
} // namespace korveld
