#pragma once

#include "game/backend/api/IChallengesController.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/ControllerTasks.h"
#include "game/backend/controllers/OnlineEnvironment.h"
#include "game/model/util/JsonHelper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class IBackendService;
class StateService;

/// The online competitions controller: the ids of the game state's competition list ("challenge_getlist"), the
/// summaries attached page by page ("challenge_getlistdata"), the details of one listed competition filled into
/// its record ("challenge_getalldetails"), creation with local validation ("challenge_create",
/// "challenge_createcheck") and join requests ("challenge_participate").
///
/// A failed request, or a reply that is not what the RPC answers, changes neither the list nor a record. Event
/// ids from the server are capped: a race naming an event at or above MAX_EVENTS is logged and left out, so a
/// reply cannot make the client build an unbounded number of events. A joining code is derived only from an id
/// long enough to hold one.
class ChallengesControllerNakamaV1 final : public IChallengesController
{
public:
    /// Events a competition may have; larger event ids are refused.
    static constexpr std::int32_t MAX_EVENTS = 1000;
    /// Ids asked for per list request.
    static constexpr std::int32_t LIST_COUNT = 100;
    /// Shortest id a joining code is derived from (the code is its characters 2 to 7).
    static constexpr std::size_t MIN_ID_FOR_CODE = 7;

    explicit ChallengesControllerNakamaV1(OnlineEnvironment environment = {});

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    engine::Task<BackendReply> UpdateChallengeList(ChallengeSearchType searchType, bool closed) override;
    engine::Task<BackendReply> GetChallenges(std::int32_t offset, std::int32_t count) override;
    engine::Task<BackendReply> GetChallenges(std::vector<std::string> challengeIds) override;
    engine::Task<std::shared_ptr<ChallengeData>> GetChallengeDetails(std::string challengeId) override;
    void RequestParticipation(std::string challengeId, std::string code, JoinCallback callback) override;
    std::shared_ptr<ChallengeData> CreateNewChallenge() override;
    engine::Task<BackendReply> PublishChallenge(std::shared_ptr<ChallengeData> challengeData) override;
    BackendReply ValidateChallenge(const ChallengeData& challengeData) override;
    void SetChallengeDevOptions(std::shared_ptr<ChallengeData> challengeData, ResultCallback callback) override;
    void DeleteChallenge(std::string challengeId, ResultCallback callback) override;
    engine::Task<BackendReply> InitiateRewardsDistribution(std::string challengeId) override;
    void CheckIfChallengeCreationIsAllowed(ResultCallback callback) override;

    /// One summary of "challenge_getlistdata" as a record, for the player `playerId` at `now` (UTC).
    static std::shared_ptr<ChallengeData> ParseChallengeData(const JsonHelper::ParsedObject& summary,
                                                             const std::string& playerId, const DateTime& now);
    /// Fills `record` from a "challenge_getalldetails" reply object (events, rewards and placings).
    static void ApplyDetails(ChallengeData& record, const JsonHelper::ParsedObject& details, const DateTime& now);
    /// The payload of "challenge_create" for a competition with at least one event.
    static RpcParams PublishParams(const ChallengeData& challengeData);

private:
    engine::Task<BackendReply> FetchSummaries(std::vector<std::string> ids);
    engine::Task<void> RunCreationCheck(ResultCallback callback);
    engine::Task<void> RunParticipation(std::string challengeId, std::string code, JoinCallback callback);
    engine::Task<void> AnswerAtEndOfFrame(ResultCallback callback, std::string message);
    static void ParseChallengeRaceEntry(ChallengeData& record, const JsonHelper::ParsedObject& race,
                                        const DateTime& now);

    OnlineEnvironment mEnv;
    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
