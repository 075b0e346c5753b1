/*
 * Stores an event's races and derives the player's result and level from them. The single-race
 * accessors answer from the race list only when it holds exactly one entry, and PlayerLevel builds
 * on PlayerTime, so an event with two races reports level 0 whatever times its entries hold.
 */
#include "game/model/ChallengeEvent.h"

#include <utility>

namespace korveld
{

EventRaceEntry& ChallengeEvent::AddRaceEntry(std::string raceId, std::string trackId, std::string trackName,
                                             TrackRaceType raceType, std::int32_t playerTime, std::int32_t playerRank)
{
    EventRaceEntry entry;
    entry.RaceId = std::move(raceId);
    entry.TrackId = std::move(trackId);
    entry.TrackName = std::move(trackName);
    entry.RaceType = raceType;
    entry.PlayerTime = playerTime;
    entry.PlayerRank = playerRank;
    RaceEntries.push_back(std::move(entry));
    return RaceEntries.back();
}

const EventRaceEntry* ChallengeEvent::GetRaceEntryByTrackId(std::string_view trackId) const
{
    for (const EventRaceEntry& entry : RaceEntries)
    {
        if (entry.TrackId == trackId)
        {
            return &entry;
        }
    }
    return nullptr;
}

std::string ChallengeEvent::TrackId() const
{
    return RaceEntries.size() == 1 ? RaceEntries.front().TrackId : std::string();
}

std::string ChallengeEvent::TrackName() const
{
    return RaceEntries.size() == 1 ? RaceEntries.front().TrackName : std::string();
}

TrackRaceType ChallengeEvent::RaceType() const
{
    return RaceEntries.size() == 1 ? RaceEntries.front().RaceType : TrackRaceType::Downhill;
}

std::int32_t ChallengeEvent::PlayerTime() const
{
    return RaceEntries.size() == 1 ? RaceEntries.front().PlayerTime : 0;
}

std::int32_t ChallengeEvent::PlayerRank() const
{
    // Unlike the other accessors, this falls back to a stored value, the rank for the event as a
    // whole.
    return RaceEntries.size() == 1 ? RaceEntries.front().PlayerRank : EventRank;
}

int ChallengeEvent::MaxLevel() const
{
    // Level 3 is tested first, so it counts even when Level2MinTime is unset.
    if (Level3MinTime > 0)
    {
        return 3;
    }
    return Level2MinTime > 0 ? 2 : 1;
}

int ChallengeEvent::PlayerLevel() const
{
    const std::int32_t time = PlayerTime();
    if (time == 0)
    {
        return 0;
    }
    // Matching the limit is not enough: with limits of 60000 and 55000, a time of 54999 gives
    // level 3, 55000 gives level 2 and 60000 gives level 1.
    if (Level3MinTime > 0 && time < Level3MinTime)
    {
        return 3;
    }
    if (Level2MinTime > 0 && time < Level2MinTime)
    {
        return 2;
    }
    return 1;
}

} // namespace korveld
