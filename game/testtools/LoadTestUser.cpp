/*
 * Plays one simulated player. On each frame Update either counts down the running action, starts
 * the next queued one or lets Sim plan more, and then gives the backend client its own update.
 * RunCommand turns an action into a call on OnlineCalls, and the answer comes back with the
 * action's number so that EndAction can tell it from a late one. Answers also move SimState, and
 * Sim chooses what to queue from that state, so behaviour advances only through answers. The Q
 * methods only append to the queue; nothing is sent until Update reaches the action.
 */
#include "game/testtools/LoadTestUser.h"

#include "engine/core/Log.h"
#include "game/backend/StatsAggregator.h"
#include "game/core/StateService.h"

#include <algorithm>

namespace korveld
{

using engine::Log;

namespace
{
/// Ranking places count as the lists show them: the leader's run is place 1.
constexpr int LEADER_RANK = 1;
// The filters a GetTrackList action draws from. The draw uses the array's size, so an entry added
// here takes part without further changes.
constexpr TrackFilter FILTERS[] = {TrackFilter::Popularity, TrackFilter::Rating, TrackFilter::Date,
                                   TrackFilter::Own,        TrackFilter::Favourites, TrackFilter::Search,
                                   TrackFilter::Challenge};
} // namespace

// Builds the player's objects in order of dependence: the credential store and the state come
// first, because the client receives pointers to both, and the calls come last because they run on
// the client and the state. The error callback captures this, so the player must stay at one
// address while the client lives.
LoadTestUser::LoadTestUser(std::string name, std::string password, const Setup& setup, std::uint64_t seed,
                           StatsAggregator* stats)
    : Username(std::move(name)), Password(std::move(password)), mRandom(seed), mActionTimeout(setup.ActionTimeout)
{
    // Uses Username, since the name parameter has already been moved from.
    Email = Username + "@" + setup.MailSuffix;
    TrackName = "Track-" + Username;
    mCredentials = std::make_unique<engine::CredentialStore>(setup.WorkFolder / CredentialFileName(Username));
    (void)mCredentials->Load();
    mState = std::make_unique<StateService>();
    // A copy, so that putting in the player's own credential store and seed leaves the shared
    // setup as it was for the next player.
    NakamaV2Core::Environment environment = setup.Client;
    environment.Credentials = mCredentials.get();
    // One above the seed of mRandom, so the client does not start from the same number as the
    // behaviour.
    environment.NodeSeed = seed + 1;
    mBackend = std::make_unique<NakamaV2Core>(std::move(environment));
    mBackend->SetStatsAggregator(stats);
    mBackend->Init(mState.get(), &setup.Server, [this](const std::string& error) { OnError(error); }, {}, {});
    OnlineEnvironment online;
    online.Http = setup.Client.Http;
    online.Realtime = setup.Client.Realtime;
    online.ImageFolder = setup.WorkFolder / "images";
    online.Scheduler = setup.Scheduler;
    mCalls = std::make_unique<OnlineCalls>(*mBackend, *mState, online);
}

LoadTestUser::~LoadTestUser()
{
    // The calls go before the client they run on.
    mCalls.reset();
    // The client goes while the state and the credential store it points to still exist; those two
    // are released with the members afterwards.
    mBackend.reset();
}

std::string LoadTestUser::CredentialFileName(const std::string& name)
{
    // The name is the console's text: only letters, digits, '-' and '_' reach the file name, so the file stays
    // inside the work folder whatever the text holds.
    std::string file;
    for (char c : name)
    {
        // An underscore fails this test but is replaced by itself. Bytes outside ASCII fail too
        // and give one underscore each, so "a b.1" becomes "a_b_1.credentials".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        file += plain ? c : '_';
    }
    return file + ".credentials";
}

// The table is indexed by the enumerator's value and must keep the order of EAction: Register is 0
// and Finished is 29. A new enumerator needs its name at the same position, or the log shows wrong
// names.
const char* LoadTestUser::ActionName(EAction action)
{
    static const char* const names[] = {
        "Register",        "Login",          "Logout",           "GetPlayerData",        "CreditItem",
        "UseStartpoint",   "UseCreationpoint", "WatchedAdvertisement", "GetTrackList",   "GetTrackInfos",
        "GetTrackData",    "PublishTrack",   "GetTrackListSearchOwn", "NewTrack",         "SaveTrack",
        "DeleteTrack",     "LoadReplay",     "SaveReplay",       "RateTrack",            "GetRankings",
        "UpdateChallengeList", "GetChallengeInfos", "GetChallengeData", "GetChallengeDetails",
        "GetChallengeRewards", "RequestParticipation", "PublishChallenge", "CheckIfCreationAllowed", "Wait",
        "Finished",
    };
    // A negative value becomes a very large index here and so ends as "unknown", like one past the
    // end.
    const auto index = static_cast<std::size_t>(action);
    return index < std::size(names) ? names[index] : "unknown";
}

void LoadTestUser::QueueActions(const std::vector<ActionItem>& actions)
{
    ActionQueue.insert(ActionQueue.end(), actions.begin(), actions.end());
}

bool LoadTestUser::IsIdle() const
{
    if (WaitingForActionResult)
    {
        return CurrentAction == EAction::Wait;
    }
    return ActionQueue.empty();
}

// Takes one of three branches per frame. An action queued by Sim therefore starts on the next
// frame at the earliest, and so does the one that follows a time-out.
void LoadTestUser::Update(float deltaSeconds)
{
    if (WaitingForActionResult)
    {
        Timer -= deltaSeconds;
        if (Timer <= 0.0f)
        {
            WaitingForActionResult = false;
            if (CurrentAction != EAction::Wait)
            {
                Log::Info("player " + Username + ", timeout of action " + ActionName(CurrentAction));
                // Must read mCallPending before it is cleared below: actions that made no call
                // also end here, but do not count as time-outs.
                mTimeouts += mCallPending ? 1 : 0;
            }
            mCallPending = false;
        }
    }
    else if (!ActionQueue.empty())
    {
        // The item is copied and removed before it runs, because a failed login clears the queue
        // from within its answer.
        ActionItem item = ActionQueue.front();
        ActionQueue.pop_front();
        RunCommand(item.Action, item.ParamString, item.ParamInt);
    }
    else if (SimActive)
    {
        Sim();
    }
    mBackend->Update(nullptr);
}

int LoadTestUser::Draw(int low, int high)
{
    return mRandom.Range(low, high + 1);
}

// Plans one batch from the behaviour state. The guard repeats Update's conditions because the
// method is public and must not plan on top of unfinished work.
void LoadTestUser::Sim()
{
    if (!SimActive || WaitingForActionResult || !ActionQueue.empty())
    {
        return;
    }
    switch (SimState)
    {
    case ESimState::LoggedOut:
        QWait(Draw(1, 9));
        QLogin();
        return;
    // A failed registration leaves the state unchanged, so another attempt follows after a new
    // pause; a successful one moves on to CheckOwnTracks.
    case ESimState::LoginFailed:
        QWait(Draw(1, 9));
        QRegister();
        return;
    // The GetTrackData action at the end of this batch leads to LoggedIn. If it gets no answer,
    // the state stays and the check is planned again.
    case ESimState::CheckOwnTracks:
        QWait(Draw(1, 4));
        QCheckForOwnTrack();
        return;
    case ESimState::LoggedIn:
        break;
    default:
        return;
    }
    // One draw picks the activity: below 0.05 a pause, below 0.333 browsing, up to 0.666 racing,
    // up to 0.8 slower browsing, up to 0.95 creating a course and above that logging out. With 0.5
    // the player races if the list holds courses and browses if it is empty.
    const float v = mRandom.Value();
    TrackList& tracks = mCalls->Tracks();
    if (v < 0.05f)
    {
        QWait(Draw(5, 44));
    }
    else if (v < 0.333f || (v <= 0.666f && tracks.Count() == 0))
    {
        QTrackList(Draw(1, 9), Draw(1, 4));
    }
    else if (v <= 0.666f)
    {
        // The branch above has caught the empty list, so there is an entry to draw. The id is
        // copied because the queued race outlives this view of the list.
        const std::string id = tracks.Data[static_cast<std::size_t>(mRandom.Range(0, tracks.Count()))].Id;
        QRace(id, 5000, 180000, 0, Draw(1, 19), Draw(1, 9));
    }
    else if (v <= 0.8f)
    {
        QTrackList(Draw(1, 4), Draw(2, 9));
    }
    else if (v <= 0.95f)
    {
        // An id is kept once the player's own course has been found, so a player that has its
        // course browses instead of creating another.
        if (CreatedTrackId.empty())
        {
            QCreateTrack();
        }
        else
        {
            QTrackList(Draw(1, 4), Draw(2, 9));
        }
    }
    else
    {
        QLogout();
    }
}

void LoadTestUser::QWait(int seconds)
{
    QueueActions({{EAction::Wait, "", seconds}});
}

// The player data is fetched behind the login because it needs the session; a failed login drops
// it from the queue.
void LoadTestUser::QLogin()
{
    QueueActions({{EAction::Login, "", 0}, {EAction::GetPlayerData, "", 0}});
}

void LoadTestUser::QRegister()
{
    QueueActions({{EAction::Register, "", 0}});
}

void LoadTestUser::QLogout()
{
    QueueActions({{EAction::Logout, "", 0}});
}

// The order matters: the search fills the list with the player's own courses, and GetTrackData
// with 0 then loads the first of them.
void LoadTestUser::QCheckForOwnTrack()
{
    QueueActions({{EAction::GetTrackListSearchOwn, "", 0}, {EAction::GetTrackData, "", 0}});
}

// Each step feeds the next: NewTrack puts the course into the race state, SaveTrack sends it, and
// the search with GetTrackData brings back the id that PublishTrack uses.
void LoadTestUser::QCreateTrack()
{
    QueueActions({{EAction::NewTrack, "", 0},
                  {EAction::SaveTrack, "", 0},
                  {EAction::GetTrackListSearchOwn, "", 0},
                  {EAction::GetTrackData, "", 0},
                  {EAction::PublishTrack, "", 0}});
}

void LoadTestUser::QTrackList(int count, int wait)
{
    for (int i = 0; i < count; ++i)
    {
        QueueActions({{EAction::GetTrackList, "", 0},
                      {EAction::GetTrackInfos, "", 10},
                      {EAction::GetTrackData, "", Draw(0, 9)},
                      {EAction::Wait, "", wait}});
    }
}

// Queues all repeats at once. The race time is in milliseconds and the pause in whole seconds, so
// a race of 93500 waits 93 seconds; raceTimeMax itself is not drawn.
void LoadTestUser::QRace(const std::string& trackId, int raceTimeMin, int raceTimeMax, int, int repeats, int wait)
{
    for (int i = 0; i < repeats; ++i)
    {
        const int raceTime = mRandom.Range(raceTimeMin, raceTimeMax);
        QRaceStart(trackId);
        QWait(raceTime / 1000);
        QRaceFinish(trackId, raceTime, Draw(0, 5));
        QWait(wait);
    }
}

void LoadTestUser::QRaceStart(const std::string& trackId)
{
    // The balance is read while planning, not when the race runs, so all repeats of one QRace see
    // the same number.
    if (mCalls->Startpoints() == 0)
    {
        QueueActions({{EAction::WatchedAdvertisement, "", 0}});
    }
    QueueActions({{EAction::LoadReplay, trackId, 0}});
}

void LoadTestUser::QRaceFinish(const std::string& trackId, int raceTime, int rating)
{
    QueueActions({{EAction::SaveReplay, trackId, raceTime},
                  {EAction::GetRankings, trackId, 0},
                  {EAction::RateTrack, trackId, rating}});
}

void LoadTestUser::QCleanup()
{
    QueueActions({{EAction::Finished, "", 0}});
}

// With action 7 timed out and action 8 running, a late answer for 7 does not match and 8 goes on
// waiting.
void LoadTestUser::EndAction(std::uint64_t action)
{
    if (action == mAction)
    {
        WaitingForActionResult = false;
        mCallPending = false;
    }
}

// Takes the number from mAction when it is created, so it must be made after RunCommand has
// counted up. A failure arriving after the time-out still counts as an error.
OnlineCalls::ResultCallback LoadTestUser::DefaultResultCallback()
{
    return [this, action = mAction](bool ok, const std::string& message) {
        EndAction(action);
        if (!ok)
        {
            Log::Info("error: " + message);
            ++mErrors;
        }
    };
}

// Does not end the running action, which still waits for its own answer or its time-out.
void LoadTestUser::OnError(const std::string& error)
{
    Log::Error(error);
    ++mErrors;
}

// All bookkeeping is done before the call, because an answer can come before the call returns:
// SaveTrack without a course reports failure at once. Setting the flags afterwards would leave
// such an action waiting for its time-out.
void LoadTestUser::RunCommand(EAction action, const std::string& paramString, int paramInt)
{
    CurrentAction = action;
    Timer = mActionTimeout;
    WaitingForActionResult = true;
    mCallPending = true;
    ++mAction;
    ++mActionsStarted;
    const std::uint64_t id = mAction;
    const auto endNow = [this, id] { EndAction(id); };
    switch (action)
    {
    case EAction::Register:
        mCalls->Register(Email, Password, Username, [this, id](bool ok, const std::string& message) {
            EndAction(id);
            if (ok)
            {
                SimState = ESimState::CheckOwnTracks;
            }
            else
            {
                Log::Info("register error: " + message);
                ++mErrors;
            }
        });
        return;
    case EAction::Login:
        mCalls->Login(Email, Password, [this, id](bool ok, const std::string&) {
            EndAction(id);
            if (ok)
            {
                SimState = ESimState::CheckOwnTracks;
            }
            else
            {
                // Not counted as an error, since a player's first login is expected to fail until
                // it has registered.
                SimState = ESimState::LoginFailed;
                Log::Info("login failed, trying to register");
                // What was queued behind the login needs its session.
                ActionQueue.clear();
            }
        });
        return;
    case EAction::Logout:
        mCalls->Logout([this, id](bool ok, const std::string& message) {
            EndAction(id);
            if (!ok)
            {
                Log::Info("error: " + message);
                ++mErrors;
            }
            // Without a session the player's further calls would all be refused: it logs in again first.
            SimState = ESimState::LoggedOut;
        });
        return;
    case EAction::GetPlayerData:
        mCalls->UpdatePlayerInventory(DefaultResultCallback());
        return;
    case EAction::UseCreationpoint:
        mCalls->UseCreationpoint(DefaultResultCallback());
        return;
    case EAction::WatchedAdvertisement:
        mCalls->WatchedAdvertisement(DefaultResultCallback());
        return;
    case EAction::GetTrackList:
    {
        const TrackFilter filter = FILTERS[mRandom.Range(0, static_cast<int>(std::size(FILTERS)))];
        // The course list of a competition needs a competition: none is asked for by the nil id.
        mCalls->UpdateTrackList(filter, filter == TrackFilter::Challenge ? OnlineCalls::NO_COMPETITION : "",
                                DefaultResultCallback());
        return;
    }
    case EAction::GetTrackInfos:
        // Asks for at most the first ten entries; a list of 4 gives 4.
        mCalls->GetTracks(0, std::min(10, mCalls->Tracks().Count()), DefaultResultCallback());
        return;
    case EAction::GetTrackData:
    {
        const int count = mCalls->Tracks().Count();
        // An empty list has nothing to load, and the remainder below would divide by zero. The
        // player still counts as logged in and can go on planning.
        if (count == 0)
        {
            SimState = ESimState::LoggedIn;
            endNow();
            return;
        }
        // The remainder maps the planned number onto the current list: 7 with 3 entries loads
        // index 1.
        mCalls->GetTrackData(paramInt % count, [this, id](std::shared_ptr<TrackData> track, const std::string& message) {
            EndAction(id);
            if (!track)
            {
                Log::Error(std::string("test ") + ActionName(EAction::GetTrackData) + " failed, error = " + message);
                ++mErrors;
            }
            else if (track->TrackName == TrackName)
            {
                // The name marks the course as this player's own. Keeping the id stops Sim from
                // creating another one.
                CreatedTrackId = track->Id;
                mState->GameStateData->RaceState.TrackData = track;
            }
            SimState = ESimState::LoggedIn;
        });
        return;
    }
    case EAction::PublishTrack:
        mCalls->PublishTrack(CreatedTrackId, DefaultResultCallback());
        return;
    case EAction::GetTrackListSearchOwn:
        mCalls->UpdateTrackList(TrackFilter::Own, "", DefaultResultCallback());
        return;
    case EAction::NewTrack:
        // Only changes the local state, so no answer will come and the action is ended by hand.
        mCalls->NewTrack(TrackName, TEST_TRACK_DATA);
        endNow();
        return;
    case EAction::SaveTrack:
        mCalls->SaveTrack(TrackName, DefaultResultCallback());
        return;
    case EAction::LoadReplay:
        mCalls->LoadReplay(paramString, "", LEADER_RANK,
                           [this, id](std::shared_ptr<ReplayData> replay, const std::string&)
                           {
                               EndAction(id);
                               // Cleared before the check, so a ghost from an earlier race never
                               // stays when the leader's run is missing or belongs to someone
                               // else.
                               mState->GameStateData->RaceState.PlayerReplay.reset();
                               if (replay && replay->PlayerId == mCalls->PlayerId())
                               {
                                   Log::Info("setting own replay from server time = " +
                                             std::to_string(replay->FinishTimeMsec));
                                   mState->GameStateData->RaceState.PlayerReplay = replay;
                               }
                           });
        return;
    case EAction::RateTrack:
        // Has no callback, so the action ends at once and a refused rating is not counted.
        mCalls->RateTrack(paramString, paramInt);
        endNow();
        return;
    case EAction::GetRankings:
        mCalls->GetRankings(paramString, 0, 10, [this, id](const std::vector<std::string>* list, const std::string& message) {
            EndAction(id);
            if (!list)
            {
                Log::Error(std::string("test ") + ActionName(EAction::GetRankings) + " failed, error = " + message);
                ++mErrors;
            }
        });
        return;
    case EAction::CheckIfCreationAllowed:
        mCalls->CheckIfChallengeCreationIsAllowed(DefaultResultCallback());
        return;
    case EAction::Wait:
        // Replaces the time-out with the pause itself: running out of time is how a Wait ends.
        Timer = static_cast<float>(paramInt);
        mCallPending = false;
        return;
    case EAction::Finished:
        // The refusal is the expected answer: players cannot delete accounts.
        mCalls->ExecutePlayerAction(mCalls->PlayerId(), "delete", "test", [this, id](bool, const std::string& message) {
            EndAction(id);
            Log::Info("error: " + message);
        });
        return;
    default:
        // No call: the action ends by its time-out.
        mCallPending = false;
        return;
    }
}

} // namespace korveld
