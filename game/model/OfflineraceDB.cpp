/*
 * Finds the race schedule of the loaded scenes and merges two fetched competitions into it. Items
 * are matched by course id, with the main competition driving the loop: a course raced only in the
 * qualification changes nothing. Get and ResetInstance share one remembered handle to the
 * schedule.
 */
#include "game/model/OfflineraceDB.h"

#include "game/model/ChallengeData.h"
#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<OfflineraceDB> gInstance;
}

OfflineraceDB* OfflineraceDB::Get()
{
    return FindSceneCatalogue(gInstance, "OfflineraceDB");
}

void OfflineraceDB::ResetInstance()
{
    gInstance.Reset();
}

OfflineraceDB::RaceItem* OfflineraceDB::GetByTrackId(std::string_view trackId)
{
    for (RaceItem& item : RaceItems)
    {
        if (item.TrackId == trackId)
        {
            return &item;
        }
    }
    return nullptr;
}

void OfflineraceDB::UpdateFromChallengeData(const ChallengeData& quali, const ChallengeData& comp)
{
    // A mismatch is only logged; the merge below still runs with the data passed in.
    if (quali.Id != QualiChallengeId)
    {
        engine::Log::Error("Qualification Id does not match.");
    }
    if (comp.Id != CompChallengeId)
    {
        engine::Log::Error("Competition Id does not match");
    }
    for (const ChallengeEvent& event : comp.Events)
    {
        for (const EventRaceEntry& entry : event.RaceEntries)
        {
            const ChallengeEvent* qualiEvent = quali.GetEventByTrackId(entry.TrackId);
            RaceItem* item = GetByTrackId(entry.TrackId);
            if (item == nullptr)
            {
                RaceItem added;
                added.TrackId = entry.TrackId;
                added.Name = entry.TrackName;
                added.BackgroundImgName = std::string(UNKNOWN_PREVIEW);
                RaceItems.push_back(std::move(added));
                // push_back may move the whole vector, so the pointer is taken after it; pointers
                // from earlier GetByTrackId calls may no longer hold.
                item = &RaceItems.back();
            }
            item->CompEventId = event.EventId;
            item->CompStartTime = event.Start;
            item->CompEndTime = event.End;
            if (qualiEvent != nullptr)
            {
                item->QualiEventId = qualiEvent->EventId;
                item->QualiStartTime = qualiEvent->Start;
                item->QualiEndTime = qualiEvent->End;
            }
            else
            {
                // Only the id marks the missing race; the two qualification times keep their
                // earlier values.
                item->QualiEventId = -1;
            }
        }
    }
}

} // namespace korveld
