#pragma once

#include "engine/async/Task.h"
#include "game/backend/api/BackendReply.h"
#include "game/model/ChallengeData.h"
#include "game/model/IController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

/// Which competitions a list asks for (sent as "filter").
enum class ChallengeSearchType : std::int32_t
{
    Official = 0,
    Featured = 1,
    Public = 2,
    Private = 3,
    OfficialAndFeatured = 4,
    Tutorials = 5,
    Challenges = 6,
};

/// Outcome of a join request.
enum class EJoinRequestResult : std::int32_t
{
    CodeAccepted = 0,
    CodeInvalid = 1,
    RequestSent = 2,
    Error = 3,
};

/// Competitions (collections and tutorials included): the list of ids a screen browses, the summaries fetched
/// page by page into the game state's competition list, the details of one competition, and creating, validating,
/// publishing and joining. Every callback is called exactly once per call.
class IChallengesController : public IController
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using JoinCallback = std::function<void(EJoinRequestResult, const std::string&)>;

    /// Replaces the ids of the competition list with the server's list for the filter: (true, "ok") or the failed
    /// reply; a failure leaves the list as it was.
    virtual engine::Task<BackendReply> UpdateChallengeList(ChallengeSearchType searchType, bool closed) = 0;
    /// Fetches the summaries of the entries `offset` .. `offset + count - 1` that exist.
    virtual engine::Task<BackendReply> GetChallenges(std::int32_t offset, std::int32_t count) = 0;
    /// Fetches the summaries of these competitions (listed or not).
    virtual engine::Task<BackendReply> GetChallenges(std::vector<std::string> challengeIds) = 0;
    /// Fills the listed record with its details and yields it; null when it is not listed with data, or when the
    /// request failed (the record then stays as it was).
    virtual engine::Task<std::shared_ptr<ChallengeData>> GetChallengeDetails(std::string challengeId) = 0;
    /// Sends a join request, with a code or without.
    virtual void RequestParticipation(std::string challengeId, std::string code, JoinCallback callback) = 0;
    /// A blank competition of the logged-in player.
    virtual std::shared_ptr<ChallengeData> CreateNewChallenge() = 0;
    /// Sends the competition to the server; yields the server's reply.
    virtual engine::Task<BackendReply> PublishChallenge(std::shared_ptr<ChallengeData> challengeData) = 0;
    /// Checks name, events and dates without a request: (true, "ok") or the first rule broken.
    virtual BackendReply ValidateChallenge(const ChallengeData& challengeData) = 0;
    /// Refused at the end of the frame.
    virtual void SetChallengeDevOptions(std::shared_ptr<ChallengeData> challengeData, ResultCallback callback) = 0;
    /// Refused at once.
    virtual void DeleteChallenge(std::string challengeId, ResultCallback callback) = 0;
    /// Refused: (false, "not supported").
    virtual engine::Task<BackendReply> InitiateRewardsDistribution(std::string challengeId) = 0;
    /// Whether the player may create a competition now (not a guest, confirmed, no open competition).
    virtual void CheckIfChallengeCreationIsAllowed(ResultCallback callback) = 0;
};

} // namespace korveld
