#pragma once

#include "game/testtools/OnlineCalls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

class Notification;

/// The end-to-end test of the game's online side: one test account made for the run goes through the game's
/// online steps one phase at a time (registration, password change, logout and login, inventory and points, a
/// course saved, listed, read and published, its replay and rankings, the competition check, the account's
/// deletion request), each with its own time-out, and every phase's result is logged and kept.
///
/// Driven once per frame (`Update`); a failed or timed-out phase never stops the run. Calls are answered on the
/// frame loop's thread.
class BackendApiTests
{
public:
    enum class ETestPhase : std::int32_t
    {
        Register,
        LoginPwd1,
        LoginPwd2,
        ChangePassword,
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
        GetTrackListSearchCreated,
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
        Finished,
    };
    enum class EOutcome : std::int32_t
    {
        Succeeded,
        Failed,
        TimedOut,
    };
    struct PhaseResult
    {
        ETestPhase Phase = ETestPhase::Register;
        EOutcome Outcome = EOutcome::TimedOut;
        std::string Message;
    };

    /// Seconds allowed to each phase.
    static constexpr float TIMEOUT_DURATION = 20.0f;
    static constexpr const char* TESTUSER_PASSWORD1 = "kestrel49061";
    static constexpr const char* TESTUSER_PASSWORD2 = "marigold3097";
    /// The part of the test accounts' addresses behind the at sign (a reserved example domain: no mail leaves).
    static constexpr const char* TEST_MAIL_SUFFIX = "example.com";

    /// Runs against `backend` with `state` as the application state; the controllers' surroundings (with the loop
    /// their tasks run on) are `environment`. `phaseTimeout` seconds per phase.
    BackendApiTests(IBackendService& backend, StateService& state, const OnlineEnvironment& environment,
                    float phaseTimeout = TIMEOUT_DURATION);

    /// Prepares a run named after `unixMilliseconds` (the test account "testuser<ms>", its course "testTrack<ms>");
    /// the phases start with the following frames.
    void RunTests(std::int64_t unixMilliseconds);
    /// One frame of `deltaSeconds`.
    void Update(float deltaSeconds);
    /// True once the last phase has ended.
    bool IsDone() const { return mDone; }
    /// Every phase run so far, in run order.
    const std::vector<PhaseResult>& Results() const { return mResults; }

    /// The backend's callbacks: a critical error ends the current phase; notifications are logged.
    void OnCriticalError(const std::string& error);
    void OnNotification(const Notification& notification);

    /// The phases of a run, in order (25 of the 31).
    static const std::vector<ETestPhase>& RunOrder();
    static const char* PhaseName(ETestPhase phase);

    const std::string& Nick() const { return mTestuserNick; }
    const std::string& Email() const { return mTestuserEmail; }
    const std::string& TrackName() const { return mTestTrackName; }
    const std::string& TrackId() const { return mTestTrackId; }

private:
    enum class EStep
    {
        Idle,
        Prepared,
        Starting,
        Waiting,
    };

    void IssueAction(ETestPhase phase);
    void EndPhase();
    /// Records the current phase's result; false (and a log line) for the answer of a phase that already ended.
    bool Report(std::uint64_t call, EOutcome outcome, const std::string& message);
    OnlineCalls::ResultCallback DefaultResultCallback();
    OnlineCalls::TrackCallback TrackResultCallback();
    OnlineCalls::ReplayCallback ReplayResultCallback();
    OnlineCalls::RankingCallback RankingResultCallback();
    std::string CurrentName() const { return PhaseName(mTestPhase); }

    OnlineCalls mCalls;
    StateService& mState;
    float mPhaseTimeout;

    float mTimer = 0.0f;
    ETestPhase mTestPhase = ETestPhase::Register;
    bool mTestFinished = false;
    bool mTimeoutLogged = false;
    std::string mTestuserNick;
    std::string mTestuserEmail;
    std::string mTestTrackName;
    std::string mTestTrackId;

    EStep mStep = EStep::Idle;
    std::size_t mNext = 0;
    /// Number of the phase now running; callbacks carry the number of the phase that issued them.
    std::uint64_t mCall = 0;
    bool mDone = false;
    std::vector<PhaseResult> mResults;
};

} // namespace korveld
