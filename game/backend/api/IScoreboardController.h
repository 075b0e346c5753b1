#pragma once

#include "engine/async/Task.h"
#include "game/model/IController.h"
#include "game/model/ModelEnums.h"
#include "game/model/RankingData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{

/// Pages of the rankings of a course (in or outside a competition, per weather and season) and of a competition
/// event. Each callback belongs to its own request and is called exactly once.
class IScoreboardController : public IController
{
public:
    /// The rows (none on failure) and "ok" or the reason.
    using RankingCallback = std::function<void(std::optional<std::vector<RankingData>>, const std::string&)>;

    /// One page of a course ranking; rows are ranked from `startIdx`.
    virtual engine::Task<void> GetRankings(std::string trackId, std::string challengeId, WeatherType weather,
                                           std::int32_t season, std::int32_t startIdx, std::int32_t count,
                                           RankingCallback callback) = 0;
    /// Not offered by this server: answers (none, "not supported") one frame later.
    virtual engine::Task<void> GetPlayerCenteredRanking(std::string trackId, std::string challengeId,
                                                        std::string playerId, WeatherType weather, std::int32_t count,
                                                        RankingCallback callback) = 0;
    /// Not offered by this server: completes one frame later and changes nothing.
    virtual engine::Task<void> SetReplayStatus(std::string trackId, std::string challengeId, std::string playerId,
                                               WeatherType weather, std::int32_t season, RankingStatus status) = 0;
    /// One page of a competition event's ranking.
    virtual engine::Task<void> GetEventRankings(std::string challengeId, std::int32_t eventId, std::int32_t startIdx,
                                                std::int32_t count, RankingCallback callback) = 0;
};

} // namespace korveld
