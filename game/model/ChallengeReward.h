#pragma once

#include <cstdint>
#include <string>

namespace korveld
{

/// Kind of reward condition, with the meaning of ChallengeReward::Limit.
enum class ERewardType : std::int32_t
{
    /// The top Limit percent of the ranking.
    Percentage = 0,
    /// The top Limit ranks.
    Absolute = 1,
    /// Limit races raced (the number of events means all of them).
    ParticipateRaces = 2,
    Timelimit = 3,
    /// Level Limit reached on one course.
    OneMinimumLevel = 4,
    /// Level Limit reached on all courses.
    AllMinimumLevel = 5,
    /// Joining a private competition; Limit plays no part.
    JoinCompetition = 6,
};

/// An item granted under a condition.
class ChallengeReward
{
public:
    ERewardType RewardType = ERewardType::Percentage;
    std::int32_t Limit = 0;
    /// The race the reward belongs to, when it belongs to one.
    std::string RaceId;
    /// The item granted.
    std::int32_t ItemId = 0;
    std::int32_t ItemCount = 0;
};

} // namespace korveld
