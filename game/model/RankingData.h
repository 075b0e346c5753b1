#pragma once

#include <cstdint>
#include <string>

namespace korveld
{

/// Review state of a ranking row.
enum class RankingStatus : std::int32_t
{
    Valid = 0,
    Confirmed = 1,
    Flagged = 2,
    Invalid = 3,
};

/// One row of a ranking.
class RankingData
{
public:
    std::int32_t Rank = 0;
    std::string PlayerId;
    std::string PlayerName;
    std::int32_t TimeMsec = 0;
    std::int32_t ReplayId = 0;
    RankingStatus Status = RankingStatus::Valid;
    float Drift = 0.0f;
    std::int32_t ScoreFixed = 0;
    std::int32_t ScoreVariable = 0;
    std::string CountryCode;
};

} // namespace korveld
