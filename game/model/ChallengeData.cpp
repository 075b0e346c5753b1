#include "game/model/ChallengeData.h"

#include <chrono>

namespace korveld
{

namespace
{

DateTime UtcNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

// Presentation data only: the wall clock here never reaches the simulation.
ChallengeData::ChallengeData() : NextTournament(UtcNow()) {}

const ChallengeEvent* ChallengeData::GetEventByTrackId(std::string_view trackId) const
{
    for (const ChallengeEvent& event : Events)
    {
        if (event.GetRaceEntryByTrackId(trackId) != nullptr)
        {
            return &event;
        }
    }
    return nullptr;
}

} // namespace korveld
