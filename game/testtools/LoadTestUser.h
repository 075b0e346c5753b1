#pragma once

#include "engine/math/Random.h"
#include "engine/prefs/CredentialStore.h"
#include "game/backend/NakamaV2Core.h"
#include "game/testtools/OnlineCalls.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class StateService;
class StatsAggregator;

/// One simulated player of the load test: its own application state, credential store, game-server client and
/// online calls, so every player holds its own session. It works through a queue of actions, one at a time, each
/// with a time-out, and a seeded random behaviour plans new actions whenever the queue runs dry: logging in (or
/// registering when that fails), checking for and creating its own course, browsing course lists, racing courses
/// (the ghost, a pause of the race's length, the rankings and a rating) and now and then logging out.
///
/// Driven once per frame by its console; every call is answered on the frame loop's thread.
class LoadTestUser
{
public:
    enum class ESimState : std::int32_t
    {
        LoggedOut = 0,
        LoginFailed = 1,
        CheckOwnTracks = 2,
        LoggedIn = 3,
        BrowseTracks = 4,
        BrowseChallenges = 5,
        PlayTrack = 6,
    };
    enum class EAction : std::int32_t
    {
        Register,
        Login,
        Logout,
        GetPlayerData,
        CreditItem,
        UseStartpoint,
        UseCreationpoint,
        WatchedAdvertisement,
        GetTrackList,
        GetTrackInfos,
        GetTrackData,
        PublishTrack,
        GetTrackListSearchOwn,
        NewTrack,
        SaveTrack,
        DeleteTrack,
        LoadReplay,
        SaveReplay,
        RateTrack,
        GetRankings,
        UpdateChallengeList,
        GetChallengeInfos,
        GetChallengeData,
        GetChallengeDetails,
        GetChallengeRewards,
        RequestParticipation,
        PublishChallenge,
        CheckIfCreationAllowed,
        Wait,
        Finished,
    };
    struct ActionItem
    {
        EAction Action = EAction::Wait;
        std::string ParamString;
        int ParamInt = 0;
    };
    /// What a player stands on.
    struct Setup
    {
        /// The client's environment; its credential store is replaced by the player's own.
        NakamaV2Core::Environment Client;
        ServerDB::ServerConfig Server;
        /// Folder of the players' credential files (inside the load test's work folder).
        std::filesystem::path WorkFolder;
        engine::Scheduler* Scheduler = nullptr;
        /// The part of the players' addresses behind the at sign.
        std::string MailSuffix = "example.com";
        /// Seconds allowed to every action but Wait.
        float ActionTimeout = TIMEOUT_DURATION;
    };

    static constexpr float TIMEOUT_DURATION = 15.0f;

    /// A player named `name` (also its nick name) with `password`, whose random behaviour starts from `seed`;
    /// request durations go to `stats` (none: not recorded).
    LoadTestUser(std::string name, std::string password, const Setup& setup, std::uint64_t seed,
                 StatsAggregator* stats);
    ~LoadTestUser();
    LoadTestUser(const LoadTestUser&) = delete;
    LoadTestUser& operator=(const LoadTestUser&) = delete;

    void QueueActions(const std::vector<ActionItem>& actions);
    /// True when nothing is queued or running, and while the running action is a Wait.
    bool IsIdle() const;
    /// The per-frame step: times the running action out, else starts the next queued one, else plans.
    void Update(float deltaSeconds);
    /// Plans the next actions from the behaviour state.
    void Sim();
    void StartSim() { SimActive = true; }
    void StopSim() { SimActive = false; }

    void QWait(int seconds);
    void QLogin();
    void QRegister();
    void QLogout();
    void QCheckForOwnTrack();
    void QCreateTrack();
    void QTrackList(int count, int wait);
    void QRace(const std::string& trackId, int raceTimeMin, int raceTimeMax, int rating, int repeats, int wait);
    void QRaceStart(const std::string& trackId);
    void QRaceFinish(const std::string& trackId, int raceTime, int rating);
    void QCleanup();

    void RunCommand(EAction action, const std::string& paramString, int paramInt);
    static const char* ActionName(EAction action);
    /// The player's credential file inside the work folder: the name with every character but letters, digits
    /// and '-' replaced by '_'.
    static std::string CredentialFileName(const std::string& name);

    /// Calls that failed unexpectedly (a failed login before registering and the refused back-office request
    /// are expected), and actions that ran into their time-out while a call was on its way.
    int Errors() const { return mErrors; }
    int Timeouts() const { return mTimeouts; }
    /// Actions started so far.
    std::int64_t ActionsStarted() const { return mActionsStarted; }

    std::string Username;
    std::string Password;
    std::string Email;
    std::string TrackName;
    std::string CreatedTrackId;
    std::deque<ActionItem> ActionQueue;
    EAction CurrentAction = EAction::Wait;
    bool WaitingForActionResult = false;
    float Timer = 0.0f;
    bool SimActive = false;
    ESimState SimState = ESimState::LoggedOut;

private:
    /// Ends the running action; the answer of an action that already ended changes nothing but its own effect.
    void EndAction(std::uint64_t action);
    OnlineCalls::ResultCallback DefaultResultCallback();
    void OnError(const std::string& error);
    /// A whole number from `low` to `high`, both included.
    int Draw(int low, int high);

    std::unique_ptr<engine::CredentialStore> mCredentials;
    std::unique_ptr<StateService> mState;
    std::unique_ptr<NakamaV2Core> mBackend;
    std::unique_ptr<OnlineCalls> mCalls;
    engine::Random mRandom;
    float mActionTimeout;
    /// Number of the running action; answers carry the number of the action that made their call.
    std::uint64_t mAction = 0;
    bool mCallPending = false;
    int mErrors = 0;
    int mTimeouts = 0;
    std::int64_t mActionsStarted = 0;
};

} // namespace korveld
