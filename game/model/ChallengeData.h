#pragma once

#include "game/model/ChallengeEvent.h"
#include "game/model/ChallengeReward.h"
#include "game/model/ChallengeState.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// What the server reports about one competition.
class ChallengeData
{
public:
    /// Defaults; `NextTournament` is the current UTC time.
    ChallengeData();

    /// The first event (in event order) that has a race entry for that course, or null.
    const ChallengeEvent* GetEventByTrackId(std::string_view trackId) const;

    std::string Id;
    std::string CreatorUserId;
    std::string CreatorUserName;
    ChallengeAdmissionType Admission = ChallengeAdmissionType::Public;
    ChallengeFlags Flags = ChallengeFlags::None;
    std::string Name;
    std::string Description;
    bool ShowWeather = true;
    std::vector<ChallengeEvent> Events;
    bool IsParticipating = false;
    /// When the next event starts (the current time while an event runs).
    DateTime NextTournament;
    bool IsPublished = true;
    bool IsClosed = false;
    /// The player is admitted.
    bool Allowed = false;
    /// Registration code of a competition entered by code.
    std::string Code;
    ChallengeState State = ChallengeState::Active;
    bool Highlighted = false;
    std::vector<ChallengeReward> Rewards;
    std::int32_t Rank = 0;
    std::int32_t Participants = 0;
    std::int32_t TotalScore = 0;
    /// The competition opens its ski areas to the player while it runs.
    bool AreaAccess = false;
};

} // namespace korveld
