#pragma once

#include "engine/async/TaskScope.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/RpcParams.h"
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"
#include "game/backend/controllers/LoginControllerNakamaV1.h"
#include "game/backend/controllers/OnlineEnvironment.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Scheduler;
}

namespace korveld
{

class StateService;

/// The online steps of the test tools (the API harness and the load-test players), each reported through one
/// callback, exactly once. They go through the game's own online controllers, bound to the given backend and
/// state (login, player, course list, scoreboard, competitions); the steps whose screens have no online
/// controller yet (the advert reward, saving a course, a replay lookup, a rating) send the RPCs those screens send.
/// The back-office player actions are refused by the player controller ("not allowed").
class OnlineCalls
{
public:
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using TrackCallback = ITracksController::TrackDataCallback;
    /// The replay (null when there is none) and a text.
    using ReplayCallback = std::function<void(std::shared_ptr<ReplayData>, const std::string&)>;
    /// The ranking entries' player ids (none when the list could not be read) and a text.
    using RankingCallback = std::function<void(const std::vector<std::string>*, const std::string&)>;

    /// "No competition" in the RPCs that name one.
    static constexpr const char* NO_COMPETITION = "00000000-0000-0000-0000-000000000000";
    /// Item id of the start points in the player's inventory.
    static constexpr int STARTPOINT_ITEM = 22;

    /// Calls go through `backend` (not owned) for the player of `state`; the controllers' pages, clocks and loop
    /// come from `environment` (its scheduler is required).
    OnlineCalls(IBackendService& backend, StateService& state, const OnlineEnvironment& environment);
    /// Cancels the calls still running; their callbacks are not called.
    ~OnlineCalls();
    OnlineCalls(const OnlineCalls&) = delete;
    OnlineCalls& operator=(const OnlineCalls&) = delete;

    void Register(const std::string& email, const std::string& password, const std::string& nick,
                  ResultCallback callback);
    void Login(const std::string& email, const std::string& password, ResultCallback callback);
    void Logout(ResultCallback callback);
    /// The login controller's change (a fresh login with the old password, then bcrypt hashes of both).
    void ChangePassword(const std::string& oldPassword, const std::string& newPassword, ResultCallback callback);
    /// "watched_ad", then the inventory again.
    void WatchedAdvertisement(ResultCallback callback);
    /// The player controller's inventory and outfit reload.
    void UpdatePlayerInventory(ResultCallback callback);
    void UseCreationpoint(ResultCallback callback);
    /// Builds a downhill course record of the player named `name` from `data` and makes it the race's course.
    void NewTrack(const std::string& name, const std::string& data);
    /// Saves the race's course as a new course named `name` ("track_update").
    void SaveTrack(const std::string& name, ResultCallback callback);
    /// The course list of area 0's downhills by `filter` (`searchText`: the search text or competition id).
    void UpdateTrackList(TrackFilter filter, const std::string& searchText, ResultCallback callback);
    void GetTracks(int start, int count, ResultCallback callback);
    void GetTrackData(int index, TrackCallback callback);
    void PublishTrack(const std::string& trackId, ResultCallback callback);
    void DeleteTrack(const std::string& trackId, ResultCallback callback);
    /// A player's replay on a course, or the replay at `rank` when `playerId` is empty (open rankings, sun, season 0).
    void LoadReplay(const std::string& trackId, const std::string& playerId, int rank, ReplayCallback callback);
    void GetRankings(const std::string& trackId, int offset, int count, RankingCallback callback);
    /// "track_rate" without waiting for the answer; nothing for an unconfirmed player or the player's own course.
    void RateTrack(const std::string& trackId, int score);
    void CheckIfChallengeCreationIsAllowed(ResultCallback callback);
    /// A back-office action on a player: the player controller refuses it.
    void ExecutePlayerAction(const std::string& playerId, const std::string& action, const std::string& reason,
                             ResultCallback callback);

    /// The logged-in player's id ("" before a login).
    std::string PlayerId() const;
    TrackList& Tracks();
    /// The start points of the player's inventory.
    int Startpoints() const;

private:
    void Start(engine::Task<BackendReply> call, std::function<void(bool, const std::string&)> reply);
    void Rpc(std::string name, RpcParams params, std::function<void(bool, const std::string&)> reply);

    IBackendService& mBackend;
    StateService& mState;
    engine::Scheduler& mScheduler;
    TracksControllerNakamaV1 mTracks;
    LoginControllerNakamaV1 mLogin;
    PlayerControllerNakamaV1 mPlayer;
    ScoreboardControllerNakamaV1 mScores;
    ChallengesControllerNakamaV1 mChallenges;
    engine::TaskScope mScope;
};

/// A course of version 3 with 13 control points, 15 m wide, checkpoints on points 7 and 11 (Base64 of the binary
/// course encoding): the course the test tools save.
extern const char* const TEST_TRACK_DATA;

} // namespace korveld
