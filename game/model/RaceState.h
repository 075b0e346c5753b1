#pragma once

#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"
#include "game/model/TrackData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korveld
{

/// The race being set up or run (a value record: copies share the replay and course records).
struct RaceState
{
    /// The player's own previous run on the course, or null.
    std::shared_ptr<ReplayData> PlayerReplay;
    ERacePlayType RacePlayType = ERacePlayType::Live;
    /// The course.
    std::shared_ptr<korveld::TrackData> TrackData;
    /// The competition, or empty.
    std::string ChallengeId;
    korveld::ChallengeFlags ChallengeFlags = korveld::ChallengeFlags::None;
    /// The run within a competition race.
    std::int32_t RunNr = 0;
};

} // namespace korveld
