/*
 * Offers a load-test player its online calls with plain callbacks. Some are passed to the game's
 * own controllers, the others are sent as named RPCs through the backend, and the RPC replies are
 * turned into the form the callbacks expect. Both ways share one StateService, where the player's
 * id, inventory and current course are kept between calls. Tasks started here belong to mScope,
 * which the destructor cancels.
 */
#include "game/testtools/OnlineCalls.h"

#include "engine/async/Scheduler.h"
#include "engine/async/Task.h"
#include "engine/async/TaskScope.h"
#include "game/backend/api/RpcParams.h"
#include "game/core/StateService.h"

#include <nlohmann/json.hpp>

namespace korveld
{

// Ready-made course data for NewTrack, which SaveTrack later sends unchanged. The pieces are
// joined into one string, so no separator may be put between them.
const char* const TEST_TRACK_DATA =
    "AwAAAAQAAAAAAAAADQAAALg1F8OxfelE7K4tRAAAcEEAAAAAAACQOxPD+zzpRNhwLkQAAHBBAAAAAAAAEJTnwlBQ50TsjzREAABwQQEAAAAA"
    "AEBhIMI7FeNEBB02RAAAcEEBAAAAAADAStdBoCLgRLzoL0QAAHBBAQAAAAAA0LiHQhcV30RQ4CtEAABwQQEAWy9ZP9CpAEMf89tE3EkvRAAA"
    "cEEBAAAAAABATnVDFeTVRLxZQEQAAHBBAQEAAAAAmL2hQ5zF0kTMWElEAABwQQEA+h5eP6ARykNADNFEJBtIRAAAcEEBAAAAAABo6u9D+2vP"
    "RDjvRUQAAHBBAQAAAAAApLwORL/vzUSwNFhEAABwQQABAAAAANS5D0RP581EYPhYRAAAcEEAAAAAAAAAAAAA";

namespace
{

using Json = nlohmann::json;

/// A member of a reply object as text (the server writes every scalar as a string).
std::string Text(const Json& object, const char* key)
{
    // A missing member gives an empty text. Values that are not strings are written out as JSON,
    // so the number 5 and the string "5" both give 5.
    auto it = object.find(key);
    if (it == object.end())
    {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// An absent, non-numeric or out-of-range member gives 0, because std::stoi throws for each of
// these and the exception ends here. Text after leading digits is ignored, so "12.7" gives 12.
int Number(const Json& object, const char* key)
{
    try
    {
        return std::stoi(Text(object, key));
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

// Takes its parameters by value so that they live in the coroutine's frame; references could
// outlive the caller's objects while the call is awaited. An empty reply is allowed for calls
// whose outcome nobody needs.
engine::Task<void> Reply(engine::Task<BackendReply> call, std::function<void(bool, const std::string&)> reply)
{
    BackendReply answer = co_await std::move(call);
    if (reply)
    {
        reply(answer.Success(), answer.Message());
    }
}
} // namespace

// The environment must carry a scheduler, as the pointer is dereferenced here. Each controller
// gets the backend and the state before the first call can reach it.
OnlineCalls::OnlineCalls(IBackendService& backend, StateService& state, const OnlineEnvironment& environment)
    : mBackend(backend), mState(state), mScheduler(*environment.Scheduler), mTracks(environment.Scheduler),
      mLogin(environment), mPlayer(environment.Scheduler), mChallenges(environment)
{
    for (IController* controller : std::initializer_list<IController*>{&mPlayer, &mLogin, &mScores, &mTracks, &mChallenges})
    {
        controller->Init(&backend, &state);
    }
}

// Several callbacks capture this, so the tasks in mScope must not go on once the object is gone.
OnlineCalls::~OnlineCalls()
{
    mScope.CancelAll();
}

// The common way for a backend task: its answer is reduced to success and message, and the task is
// tied to mScope.
void OnlineCalls::Start(engine::Task<BackendReply> call, std::function<void(bool, const std::string&)> reply)
{
    mScheduler.Start(Reply(std::move(call), std::move(reply)), mScope);
}

void OnlineCalls::Rpc(std::string name, RpcParams params, std::function<void(bool, const std::string&)> reply)
{
    Start(mBackend.CallRpcAsync(std::move(name), std::move(params)), std::move(reply));
}

void OnlineCalls::Register(const std::string& email, const std::string& password, const std::string& nick,
                           ResultCallback callback)
{
    mLogin.Register(email, password, nick, "xy", std::move(callback));
}

void OnlineCalls::Login(const std::string& email, const std::string& password, ResultCallback callback)
{
    mLogin.Login(email, password, std::move(callback));
}

void OnlineCalls::Logout(ResultCallback callback)
{
    mLogin.Logout(std::move(callback));
}

// The controller returns a task here instead of taking a callback, so it has to be started through
// Start.
void OnlineCalls::ChangePassword(const std::string& oldPassword, const std::string& newPassword,
                                 ResultCallback callback)
{
    Start(mLogin.ChangePassword(oldPassword, newPassword), std::move(callback));
}

// Works in two steps: after the server accepts the call, the inventory is loaded again so that
// Startpoints can see the change. The caller gets success and the first reply's text even if that
// reload fails. The callback is called unchecked and must not be empty.
void OnlineCalls::WatchedAdvertisement(ResultCallback callback)
{
    Rpc("watched_ad", RpcParams::Create(), [this, callback](bool ok, const std::string& text) {
        if (!ok)
        {
            callback(ok, text);
            return;
        }
        mScheduler.Start(mPlayer.UpdatePlayerInventory([callback, text](bool, const std::string&) { callback(true, text); }),
                         mScope);
    });
}

void OnlineCalls::UpdatePlayerInventory(ResultCallback callback)
{
    mScheduler.Start(mPlayer.UpdatePlayerInventory(std::move(callback)), mScope);
}

void OnlineCalls::UseCreationpoint(ResultCallback callback)
{
    mPlayer.UseCreationpoint(std::move(callback));
}

// Sends nothing. It replaces the course in the race state, from which SaveTrack takes it.
void OnlineCalls::NewTrack(const std::string& name, const std::string& data)
{
    auto track = std::make_shared<TrackData>();
    track->RaceType = TrackRaceType::Downhill;
    track->AreaId = 0;
    track->CreatorUserId = PlayerId();
    track->TrackName = name;
    track->Data = data;
    mState.GameStateData->RaceState.TrackData = std::move(track);
}

void OnlineCalls::SaveTrack(const std::string& name, ResultCallback callback)
{
    // The local pointer keeps the course alive while the parameters are built, even if the race
    // state is given another one.
    const std::shared_ptr<TrackData> track = mState.GameStateData->RaceState.TrackData;
    if (!track)
    {
        // Answers before returning, so callers must be ready for the callback during the call.
        callback(false, "no track to save");
        return;
    }
    Rpc("track_update",
        RpcParams::Create()
            .Add("trackid", track->Id)
            .Add("areaid", track->AreaId)
            .Add("userid", PlayerId())
            .Add("racetype", static_cast<std::int32_t>(track->RaceType))
            .Add("name", name)
            .Add("description", track->Description)
            .Add("version", track->Version)
            .Add("flags", 0)
            .Add("data", track->Data),
        std::move(callback));
}

// Fixed to Downhill, the race type that NewTrack gives its courses.
void OnlineCalls::UpdateTrackList(TrackFilter filter, const std::string& searchText, ResultCallback callback)
{
    mTracks.UpdateTrackList(0, filter, TrackRaceType::Downhill, searchText, std::move(callback));
}

void OnlineCalls::GetTracks(int start, int count, ResultCallback callback)
{
    mTracks.GetTracks(start, count, std::move(callback));
}

void OnlineCalls::GetTrackData(int index, TrackCallback callback)
{
    mTracks.GetTrackData(index, std::move(callback));
}

void OnlineCalls::PublishTrack(const std::string& trackId, ResultCallback callback)
{
    mTracks.PublishTrack(trackId, std::move(callback));
}

void OnlineCalls::DeleteTrack(const std::string& trackId, ResultCallback callback)
{
    mTracks.DeleteTrack(trackId, std::move(callback));
}

// An empty playerId asks for the run at the given rank; otherwise the player's own entry is asked
// for and rank is ignored. Weather and season match those of GetRankings, so both calls use the
// same conditions.
void OnlineCalls::LoadReplay(const std::string& trackId, const std::string& playerId, int rank,
                             ReplayCallback callback)
{
    RpcParams params = RpcParams::Create().Add("trackid", trackId).Add("challengeid", NO_COMPETITION);
    params.Add("weather", static_cast<std::int32_t>(WeatherType::Sun)).Add("season", 0);
    if (playerId.empty())
    {
        params.Add("rank", rank);
    }
    else
    {
        params.Add("playerid", playerId);
    }
    Rpc(playerId.empty() ? "ranking_getbyrank" : "ranking_getentry", std::move(params),
        [callback](bool ok, const std::string& text) {
            if (!ok)
            {
                callback(nullptr, text);
                return;
            }
            // Parsing without exceptions turns bad text into a value that is no array, reported as
            // malformed. An empty text is read as an empty list and reported as "no replay", as is
            // a list whose first element is no object.
            const Json reply = Json::parse(text.empty() ? std::string("[]") : text, nullptr, false);
            if (!reply.is_array() || reply.empty() || !reply[0].is_object())
            {
                callback(nullptr, reply.is_array() ? "no replay" : "malformed replay");
                return;
            }
            auto replay = std::make_shared<ReplayData>();
            replay->InputStreamData = Text(reply[0], "replay");
            replay->FinishTimeMsec = Number(reply[0], "time");
            replay->PlayerId = Text(reply[0], "playerid");
            replay->PlayerName = Text(reply[0], "username");
            callback(std::move(replay), "ok");
        });
}

// Reduces the rows to player ids. The callback gets null on failure and a non-null, possibly empty
// list on success.
void OnlineCalls::GetRankings(const std::string& trackId, int offset, int count, RankingCallback callback)
{
    mScheduler.Start(mScores.GetRankings(trackId, "", WeatherType::Sun, 0, offset, count,
                                         [callback](std::optional<std::vector<RankingData>> rows, const std::string& text) {
                                             if (!rows)
                                             {
                                                 callback(nullptr, text);
                                                 return;
                                             }
                                             std::vector<std::string> players;
                                             for (const RankingData& row : *rows)
                                             {
                                                 players.push_back(row.PlayerId);
                                             }
                                             // The list is a local variable, so the pointer is
                                             // valid only during the callback; a caller that needs
                                             // it longer must copy it.
                                             callback(&players, text);
                                         }),
                     mScope);
}

void OnlineCalls::RateTrack(const std::string& trackId, int score)
{
    // As the game's race screen: only confirmed players rate, and never their own course.
    const TrackList::Entry* entry = mTracks.GetTrackList().Get(trackId);
    // A course that is not in the current list cannot be checked for its creator, so only the
    // confirmation counts for it. The caller is not told when the rating is skipped.
    if (!mState.PlayerState.IsConfirmed || (entry && entry->TrackData && entry->TrackData->CreatorUserId == PlayerId()))
    {
        return;
    }
    Rpc("track_rate", RpcParams::Create().Add("trackid", trackId).Add("score", score), {});
}

void OnlineCalls::CheckIfChallengeCreationIsAllowed(ResultCallback callback)
{
    mChallenges.CheckIfChallengeCreationIsAllowed(std::move(callback));
}

void OnlineCalls::ExecutePlayerAction(const std::string& playerId, const std::string& action,
                                      const std::string& reason, ResultCallback callback)
{
    mPlayer.ExecutePlayerAction(playerId, action, reason, std::move(callback));
}

// Adds up all entries of the item, so two entries with 2 and 3 give 5; an inventory without it
// gives 0.
int OnlineCalls::Startpoints() const
{
    int count = 0;
    for (const PlayerInventory::Entry& entry : mState.PlayerState.Inventory.Entries)
    {
        count += entry.ItemId == STARTPOINT_ITEM ? entry.Count : 0;
    }
    return count;
}

// Empty as long as the state holds no player id.
std::string OnlineCalls::PlayerId() const
{
    return mState.PlayerState.PlayerId.value_or("");
}

// The controller's own list and not a copy: later list calls change it, so entries should not be
// held across them.
TrackList& OnlineCalls::Tracks()
{
    return mTracks.GetTrackList();
}

} // namespace korveld
