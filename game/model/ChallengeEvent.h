#pragma once

#include "game/model/ChallengeState.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// One race of a competition event.
class EventRaceEntry
{
public:
    std::string RaceId;
    /// Course id.
    std::string TrackId;
    std::string TrackName;
    TrackRaceType RaceType = TrackRaceType::Downhill;
    /// The player's time in milliseconds, 0 for none.
    std::int32_t PlayerTime = 0;
    std::int32_t PlayerRank = 0;
};

/// One event of a competition: one or two races on chosen courses, weather and dates, with the player's result and,
/// in collections and tutorials, the times of levels 2 and 3.
class ChallengeEvent
{
public:
    /// Appends a race entry and answers it (the reference stays valid until the race list changes).
    EventRaceEntry& AddRaceEntry(std::string raceId, std::string trackId, std::string trackName, TrackRaceType raceType,
                                 std::int32_t playerTime, std::int32_t playerRank);
    /// The first race entry of that course id, or null.
    const EventRaceEntry* GetRaceEntryByTrackId(std::string_view trackId) const;
    int RaceCount() const { return static_cast<int>(RaceEntries.size()); }

    /// Of the single race entry when the event has exactly one; else "", "", Downhill and 0.
    std::string TrackId() const;
    std::string TrackName() const;
    TrackRaceType RaceType() const;
    std::int32_t PlayerTime() const;
    /// The single race entry's rank when the event has exactly one race; otherwise EventRank.
    std::int32_t PlayerRank() const;
    /// 3 when Level3MinTime > 0, else 2 when Level2MinTime > 0, else 1.
    int MaxLevel() const;
    /// 0 without a time; else the highest level whose time (when set) the player's time is strictly below; any
    /// finished time reaches level 1.
    int PlayerLevel() const;

    std::string Id;
    std::string ChallengeId;
    WeatherType Weather = WeatherType::Sun;
    std::int32_t AreaId = 0;
    DateTime Start;
    DateTime End;
    bool ShowWeather = false;
    ChallengeState State = ChallengeState::Upcoming;
    /// Milliseconds to beat for level 2; 0 or less: no level 2.
    std::int32_t Level2MinTime = 0;
    /// Milliseconds to beat for level 3; 0 or less: no level 3.
    std::int32_t Level3MinTime = 0;
    std::int32_t EventId = 0;
    std::int32_t EventRank = 0;
    /// -1 for none.
    std::int32_t EventScore = -1;
    std::vector<EventRaceEntry> RaceEntries;
};

} // namespace korveld
