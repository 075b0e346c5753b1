/*
 * Picks an advert picture address for a board slot by scoring entries on how many of their five
 * properties are set. Get locates the scene component and runs Init when the lookup reports it as
 * just found; Init rebuilds mData from Defaults, and AddEntry then merges server entries into it.
 * GetMatch scans mData in order and relies on DataCount being current, so each path that adds
 * entries computes it.
 */
#include "game/model/AdDefinitionDB.h"

#include "game/model/SceneCatalogue.h"
#include "game/model/util/UUID.h"

namespace korveld
{

namespace
{
engine::Handle<AdDefinitionDB> gInstance;
}

void AdDefinitionDB::AdDefinitionItem::ComputeDataCount()
{
    DataCount = 0;
    // Slot 0 and area 0 count as set, since only negative numbers mean any.
    if (SlotId >= 0)
    {
        ++DataCount;
    }
    if (!UUID::IsNullString(TrackId))
    {
        ++DataCount;
    }
    if (!UUID::IsNullString(ChallengeId))
    {
        ++DataCount;
    }
    if (!CountryCode.empty())
    {
        ++DataCount;
    }
    if (AreaId >= 0)
    {
        ++DataCount;
    }
}

AdDefinitionDB* AdDefinitionDB::Get()
{
    bool justFound = false;
    AdDefinitionDB* found = FindSceneCatalogue(gInstance, "AdDefinitionDB", &justFound);
    // Running Init on a later call would copy Defaults over mData again and drop the entries added
    // by AddEntry.
    if (justFound)
    {
        found->Init();
    }
    return found;
}

void AdDefinitionDB::ResetInstance()
{
    gInstance.Reset();
}

void AdDefinitionDB::Init()
{
    for (AdDefinitionItem& item : Defaults)
    {
        item.TrackId = UUID::Assert(item.TrackId);
        item.ChallengeId = UUID::Assert(item.ChallengeId);
    }
    mData = Defaults;
    for (AdDefinitionItem& item : mData)
    {
        item.ComputeDataCount();
    }
}

void AdDefinitionDB::AddEntry(std::int32_t slotId, std::string_view trackId, std::string_view challengeId,
                              std::int32_t areaId, std::string_view countryCode, std::string_view url)
{
    if (slotId < 0 || url.empty())
    {
        return;
    }
    AdDefinitionItem entry;
    entry.SlotId = slotId;
    // Ids are normalised before the comparison below, as Init does for the defaults, so an invalid
    // id and the nil UUID count as the same property.
    entry.TrackId = UUID::Assert(trackId);
    entry.ChallengeId = UUID::Assert(challengeId);
    entry.AreaId = areaId;
    entry.CountryCode = std::string(countryCode);
    entry.FileUrl = std::string(url);

    bool matched = false;
    for (AdDefinitionItem& existing : mData)
    {
        if (existing.SlotId == entry.SlotId && existing.TrackId == entry.TrackId &&
            existing.ChallengeId == entry.ChallengeId && existing.AreaId == entry.AreaId &&
            existing.CountryCode == entry.CountryCode)
        {
            // DataCount stays right because the five counted properties are equal. The loop goes
            // on, so duplicates among the defaults all take the new url.
            existing.FileUrl = entry.FileUrl;
            matched = true;
        }
    }
    if (!matched)
    {
        entry.ComputeDataCount();
        mData.push_back(std::move(entry));
    }
}

std::string AdDefinitionDB::GetMatch(std::int32_t slotId, std::string_view trackId, std::string_view challengeId,
                                     std::int32_t areaId, std::string_view countryCode) const
{
    const AdDefinitionItem* best = nullptr;
    for (const AdDefinitionItem& item : mData)
    {
        // The five narrowing passes keep the order of mData, so one pass with all five conditions is the same.
        const bool slot = item.SlotId == slotId || item.SlotId == -1;
        // An empty country or area -1 in the query accepts entries of any country or area, whereas
        // slot, competition and course are wildcards only on the entry's side.
        const bool country = item.CountryCode.empty() || countryCode.empty() || item.CountryCode == countryCode;
        const bool area = areaId == -1 || item.AreaId == -1 || item.AreaId == areaId;
        const bool challenge = UUID::IsNullString(item.ChallengeId) || UUID::Equals(item.ChallengeId, challengeId);
        const bool track = UUID::IsNullString(item.TrackId) || UUID::Equals(item.TrackId, trackId);
        // The strict comparison keeps the earliest of equals. For slot 2 in "AT", an entry with
        // only slot 2 scores 1 and loses to one with slot 2 and "AT", which scores 2.
        if (slot && country && area && challenge && track && (best == nullptr || item.DataCount > best->DataCount))
        {
            best = &item;
        }
    }
    if (best != nullptr)
    {
        return best->FileUrl;
    }
    engine::Log::Error("no ad definition matching search criteria: slot=" + std::to_string(slotId) +
                       ", trackId=" + std::string(trackId) + ", challengeId=" + std::string(challengeId) +
                       ", areaId=" + std::to_string(areaId) + ", countryCode=" + std::string(countryCode));
    return {};
}

} // namespace korveld
