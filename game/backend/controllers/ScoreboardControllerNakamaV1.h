#pragma once

#include "game/backend/api/IScoreboardController.h"
#include "game/backend/api/RpcParams.h"

#include <string>
#include <vector>

namespace korveld
{

class IBackendService;
class StateService;

/// The online scoreboard controller: one page of a course ranking ("ranking_getlist") or of an event ranking
/// ("ranking_geteventlist") turned into rows ranked from the page's offset. It keeps nothing; each callback
/// belongs to its own request and is called exactly once, also for the two requests this server does not offer.
class ScoreboardControllerNakamaV1 final : public IScoreboardController
{
public:
    /// The nil UUID, sent for an empty course or competition id.
    static constexpr const char* NIL_ID = "00000000-0000-0000-0000-000000000000";
    static constexpr const char* NOT_SUPPORTED = "not supported";

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    engine::Task<void> GetRankings(std::string trackId, std::string challengeId, WeatherType weather,
                                   std::int32_t season, std::int32_t startIdx, std::int32_t count,
                                   RankingCallback callback) override;
    engine::Task<void> GetPlayerCenteredRanking(std::string trackId, std::string challengeId, std::string playerId,
                                                WeatherType weather, std::int32_t count,
                                                RankingCallback callback) override;
    engine::Task<void> SetReplayStatus(std::string trackId, std::string challengeId, std::string playerId,
                                       WeatherType weather, std::int32_t season, RankingStatus status) override;
    engine::Task<void> GetEventRankings(std::string challengeId, std::int32_t eventId, std::int32_t startIdx,
                                        std::int32_t count, RankingCallback callback) override;

    /// The rows of a ranking reply (an array of objects), ranked from `startIdx`; none when the reply is not an
    /// array.
    static std::optional<std::vector<RankingData>> ParseRankings(const std::string& reply, std::int32_t startIdx);

private:
    engine::Task<void> FetchPage(std::string rpc, RpcParams params, std::int32_t startIdx, std::string errorPrefix,
                                 RankingCallback callback);

    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
};

} // namespace korveld
