/*
 * Answers competition and course requests from data the test put in Lists and Tracks, with no
 * server involved. Competitions load in two stages through the game state's shared list:
 * UpdateChallengeList fills it with ids, then GetChallenges attaches the records that Find looks
 * up. Callbacks are called from within the request itself, so a screen must cope with an answer
 * that arrives before its call returns.
 */
#include "tests/support/menu/CompetitionFakes.h"

#include "game/core/StateService.h"

#include <algorithm>

namespace korveld::menutest
{

namespace
{
// Reads through the game state on each call, so GameStateData must be set before a list or page
// request.
ChallengeList& SharedList()
{
    return StateService::Get().GameStateData->ChallengeList;
}
} // namespace

engine::Task<BackendReply> FakeChallengesController::UpdateChallengeList(ChallengeSearchType searchType, bool)
{
    Calls.push_back("UpdateChallengeList(" + std::to_string(static_cast<int>(searchType)) + ")");
    SharedList().Clear();
    // Indexing the map adds an empty entry for a filter the test never set, so such a request
    // succeeds and leaves the shared list empty.
    for (const auto& data : Lists[searchType])
    {
        SharedList().Add(data->Id);
    }
    co_return BackendReply{true, "ok"};
}

engine::Task<BackendReply> FakeChallengesController::GetChallenges(std::int32_t offset, std::int32_t count)
{
    Calls.push_back("GetChallenges(" + std::to_string(offset) + "," + std::to_string(count) + ")");
    // Stops at the end of the page or of the list, whichever comes first: offset 4 and count 6
    // over 7 entries fills 4, 5 and 6. A page past the end fills nothing and still succeeds.
    for (int i = offset; i < offset + count && i < SharedList().Count(); ++i)
    {
        ChallengeList::Entry* entry = SharedList().Get(i);
        entry->ChallengeData = Find(entry->Id);
    }
    co_return BackendReply{true, "ok"};
}

engine::Task<BackendReply> FakeChallengesController::GetChallenges(std::vector<std::string> challengeIds)
{
    for (const std::string& id : challengeIds)
    {
        // An id found under no filter is passed on with a null record. This overload adds nothing
        // to Calls, unlike the paged one.
        SharedList().SetData(id, Find(id));
    }
    co_return BackendReply{true, "ok"};
}

engine::Task<std::shared_ptr<ChallengeData>> FakeChallengesController::GetChallengeDetails(std::string challengeId)
{
    Calls.push_back("GetChallengeDetails(" + challengeId + ")");
    // Hands out the very object held in Lists, so a change made by the screen shows up in the
    // test's data as well.
    co_return DetailsFail ? nullptr : Find(challengeId);
}

void FakeChallengesController::RequestParticipation(std::string challengeId, std::string code, JoinCallback callback)
{
    Calls.push_back("RequestParticipation(" + challengeId + "," + code + ")");
    // The id is not looked up: only whether a code was given decides between RequestSent and
    // CodeAnswer.
    callback(code.empty() ? EJoinRequestResult::RequestSent : CodeAnswer, "ok");
}

std::shared_ptr<ChallengeData> FakeChallengesController::CreateNewChallenge()
{
    auto record = std::make_shared<ChallengeData>();
    record->Flags = ChallengeFlags::None;
    record->Admission = ChallengeAdmissionType::Public;
    // With no player id in the state, the creator is an empty string.
    record->CreatorUserId = StateService::Get().PlayerState.PlayerId.value_or("");
    record->ShowWeather = true;
    return record;
}

engine::Task<BackendReply> FakeChallengesController::PublishChallenge(std::shared_ptr<ChallengeData> challengeData)
{
    Calls.push_back("PublishChallenge(" + (challengeData != nullptr ? challengeData->Name : std::string()) + ")");
    // PublishAnswer starts out as a refusal, so Published stays empty until a test sets a
    // successful answer. A published record is not added to Lists.
    if (PublishAnswer.Success())
    {
        Published.push_back(challengeData);
    }
    co_return PublishAnswer;
}

BackendReply FakeChallengesController::ValidateChallenge(const ChallengeData& challengeData)
{
    Calls.push_back("ValidateChallenge(" + challengeData.Name + ")");
    // The record's content plays no part; the test chooses the verdict through Validation.
    return Validation;
}

void FakeChallengesController::SetChallengeDevOptions(std::shared_ptr<ChallengeData> data, ResultCallback callback)
{
    Calls.push_back("SetChallengeDevOptions(" + (data != nullptr ? data->Id : std::string()) + ")");
    callback(false, "not allowed");
}

void FakeChallengesController::DeleteChallenge(std::string challengeId, ResultCallback callback)
{
    Calls.push_back("DeleteChallenge(" + challengeId + ")");
    // Deletion is refused whatever the id, and Lists keeps its records.
    callback(false, "not allowed");
}

engine::Task<BackendReply> FakeChallengesController::InitiateRewardsDistribution(std::string)
{
    co_return BackendReply{false, "not supported"};
}

void FakeChallengesController::CheckIfChallengeCreationIsAllowed(ResultCallback callback)
{
    Calls.push_back("CheckIfChallengeCreationIsAllowed");
    callback(CreationAllowed, CreationAllowed ? "ok" : "already has an open competition");
}

std::shared_ptr<ChallengeData> FakeChallengesController::Find(const std::string& id) const
{
    // Goes through the filters in enum order, so an id listed under two of them yields the record
    // of the lower one. Records in Lists must not be null, as each one compared is dereferenced.
    for (const auto& [filter, list] : Lists)
    {
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& data) { return data->Id == id; });
        if (found != list.end())
        {
            return *found;
        }
    }
    return nullptr;
}

void FakeTracksController::UpdateTrackList(int, TrackFilter, TrackRaceType, std::string searchString,
                                           ResultCallback callback)
{
    // Only the search text is recorded; the page, filter and race type leave no trace.
    Calls.push_back("UpdateTrackList(" + searchString + ")");
    callback(true, "ok");
}

void FakeTracksController::GetTracks(int startIdx, int count, ResultCallback callback)
{
    Calls.push_back("GetTracks(" + std::to_string(startIdx) + "," + std::to_string(count) + ")");
    callback(true, "ok");
}

void FakeTracksController::GetTrackData(std::string trackId, TrackDataCallback callback)
{
    Calls.push_back("GetTrackData(" + trackId + ")");
    auto found = Tracks.find(trackId);
    // An unknown id gives a null record and a message, where the coroutine overload below can only
    // answer null.
    callback(found != Tracks.end() ? found->second : nullptr, found != Tracks.end() ? "ok" : "track not found");
}

engine::Task<std::shared_ptr<TrackData>> FakeTracksController::GetTrackData(std::string trackId)
{
    // Same text as the callback overload, so Calls does not show which of the two was used.
    Calls.push_back("GetTrackData(" + trackId + ")");
    auto found = Tracks.find(trackId);
    co_return found != Tracks.end() ? found->second : nullptr;
}

engine::Task<void> FakeTracksController::CreateTrackPreview(std::shared_ptr<const TrackData>, ResultCallback callback)
{
    callback(false, "not supported");
    // Makes this function a coroutine, which is what produces the returned Task.
    co_return;
}

} // namespace korveld::menutest
