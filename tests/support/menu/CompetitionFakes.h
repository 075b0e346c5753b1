#pragma once

// Stand-ins of the competitions and course-list controllers for the competition and collection screens: lists and
// records the test sets up, answers at once, and the calls recorded by name.

#include "game/backend/api/IChallengesController.h"
#include "game/core/ITracksController.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korveld::menutest
{

/// Keeps its competitions by filter; a list request fills the game state's competition list with bare ids, a page
/// request attaches the records, a details request answers the listed record (filled in place). A new record is
/// the controller's blank one: public, weather shown, created by the game state's player.
class FakeChallengesController final : public IChallengesController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    engine::Task<BackendReply> UpdateChallengeList(ChallengeSearchType searchType, bool closed) override;
    engine::Task<BackendReply> GetChallenges(std::int32_t offset, std::int32_t count) override;
    engine::Task<BackendReply> GetChallenges(std::vector<std::string> challengeIds) override;
    engine::Task<std::shared_ptr<ChallengeData>> GetChallengeDetails(std::string challengeId) override;
    void RequestParticipation(std::string challengeId, std::string code, JoinCallback callback) override;
    std::shared_ptr<ChallengeData> CreateNewChallenge() override;
    engine::Task<BackendReply> PublishChallenge(std::shared_ptr<ChallengeData> challengeData) override;
    BackendReply ValidateChallenge(const ChallengeData& challengeData) override;
    void SetChallengeDevOptions(std::shared_ptr<ChallengeData>, ResultCallback callback) override;
    void DeleteChallenge(std::string, ResultCallback callback) override;
    engine::Task<BackendReply> InitiateRewardsDistribution(std::string) override;
    void CheckIfChallengeCreationIsAllowed(ResultCallback callback) override;

    /// The competitions of each filter, in the server's order.
    std::map<ChallengeSearchType, std::vector<std::shared_ptr<ChallengeData>>> Lists;
    /// "UpdateChallengeList(0)", "GetChallenges(0,6)", "GetChallengeDetails(id)", "RequestParticipation(id,code)",
    /// "CheckIfChallengeCreationIsAllowed", in call order.
    std::vector<std::string> Calls;
    bool CreationAllowed = true;
    /// The answer to a join request with a code (without a code: RequestSent).
    EJoinRequestResult CodeAnswer = EJoinRequestResult::CodeAccepted;
    /// Details requests fail (answer null).
    bool DetailsFail = false;
    /// The answers of validation and publication ("ValidateChallenge(name)", "PublishChallenge(name)" are
    /// recorded); a publication that succeeds keeps the record in Published.
    BackendReply Validation{true, "ok"};
    BackendReply PublishAnswer{false, "not supported"};
    std::vector<std::shared_ptr<ChallengeData>> Published;

private:
    std::shared_ptr<ChallengeData> Find(const std::string& id) const;
};

/// Courses by id; list requests succeed and change nothing.
class FakeTracksController final : public ITracksController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    void UpdateTrackList(int, TrackFilter, TrackRaceType, std::string searchString, ResultCallback callback) override;
    TrackList& GetTrackList() override { return mList; }
    void GetTracks(int startIdx, int count, ResultCallback callback) override;
    void GetTracks(std::vector<int>, ResultCallback callback) override { callback(true, "ok"); }
    void GetTrackData(int, TrackDataCallback callback) override { callback(nullptr, "not listed"); }
    void GetTrackData(std::string trackId, TrackDataCallback callback) override;
    engine::Task<std::shared_ptr<TrackData>> GetTrackData(std::string trackId) override;
    std::shared_ptr<TrackData> GetPreviewTrackData(int) override { return nullptr; }
    void PublishTrack(std::string, ResultCallback callback) override { callback(false, "not supported"); }
    engine::Task<void> Preload(int) override { co_return; }
    void SwitchArea(int, ProgressCallback, ResultCallback doneCallback) override { doneCallback(true, "ok"); }
    engine::Task<void> CreateTrackPreview(std::shared_ptr<const TrackData>, ResultCallback callback) override;
    void ClearTrackPreview() override {}
    void DeleteTrack(std::string, ResultCallback callback) override { callback(false, "not supported"); }
    bool IsLoading() const override { return false; }
    bool IsBusy() const override { return false; }
    void SetBookmark(std::string, bool) override {}
    engine::Task<void> ApplyBookmarkChanges() override { co_return; }
    engine::Task<void> WaitWhileBusy() override { co_return; }
    int GetMaxStartAnchorId() const override { return -1; }
    StartPosition* GetStartAnchor(int) const override { return nullptr; }

    std::map<std::string, std::shared_ptr<TrackData>> Tracks;
    /// "UpdateTrackList(search)", "GetTracks(0,2)", "GetTrackData(id)".
    std::vector<std::string> Calls;

private:
    TrackList mList;
};

} // namespace korveld::menutest
