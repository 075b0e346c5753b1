/*
 * Sends a fixed list of backend requests one after another as a small state machine. RunTests sets
 * the names and the first step; Update then picks the next phase in Prepared, sends its request in
 * Starting and ends it in Waiting, on an answer or when the timer has run out. Answers return
 * through callbacks that carry the number of the phase that made them, and Report compares it with
 * mCall before touching the last entry of mResults. Some phases feed later ones, chiefly through
 * mTestTrackId, so their order matters.
 */
#include "game/testtools/BackendApiTests.h"

#include "engine/core/Log.h"
#include "game/core/StateService.h"
#include "game/model/Notification.h"

namespace korveld
{

using engine::Log;

// The state is kept by reference and written by the track and replay callbacks, so it has to
// outlive this object. The callbacks also capture this, so the object must still exist when a
// pending answer arrives.
BackendApiTests::BackendApiTests(IBackendService& backend, StateService& state, const OnlineEnvironment& environment,
                                 float phaseTimeout)
    : mCalls(backend, state, environment), mState(state), mPhaseTimeout(phaseTimeout)
{
}

// The order carries dependencies. ChangePassword comes before LoginPwd2, which signs in with the
// second password. NewTrack and SaveTrack come before GetTrackData, which accepts only a course
// with the run's name and stores its id. PublishTrack, LoadReplay and GetRankings pass that id on,
// so placed ahead of GetTrackData they would send an empty one.
const std::vector<BackendApiTests::ETestPhase>& BackendApiTests::RunOrder()
{
    using P = ETestPhase;
    static const std::vector<ETestPhase> order = {
        P::Register,          P::ChangePassword,       P::Logout,
        P::LoginPwd2,         P::CreditItem,           P::WatchedAdvertisement,
        P::GetPlayerData,     P::UseStartpoint,        P::UseCreationpoint,
        P::NewTrack,          P::SaveTrack,            P::GetTrackListSearchCreated,
        P::GetTrackInfos,     P::GetTrackData,         P::PublishTrack,
        P::SaveReplay,        P::LoadReplay,           P::GetRankings,
        P::UpdateChallengeList, P::GetChallengeInfos,  P::GetChallengeData,
        P::GetChallengeDetails, P::GetChallengeRewards, P::CheckIfCreationAllowed,
        P::Finished,
    };
    return order;
}

const char* BackendApiTests::PhaseName(ETestPhase phase)
{
    // Indexed by the enum's numeric value, so both lists must keep the same order: GetTrackInfos
    // is 11 and picks the twelfth entry. An enum value inserted in the middle without a name here
    // would shift the names after it.
    static const char* const names[] = {
        "Register",          "LoginPwd1",           "LoginPwd2",           "ChangePassword",
        "Logout",            "GetPlayerData",       "CreditItem",          "UseStartpoint",
        "UseCreationpoint",  "WatchedAdvertisement", "GetTrackList",       "GetTrackInfos",
        "GetTrackData",      "PublishTrack",        "GetTrackListSearchCreated", "NewTrack",
        "SaveTrack",         "DeleteTrack",         "LoadReplay",          "SaveReplay",
        "RateTrack",         "GetRankings",         "UpdateChallengeList", "GetChallengeInfos",
        "GetChallengeData",  "GetChallengeDetails", "GetChallengeRewards", "RequestParticipation",
        "PublishChallenge",  "CheckIfCreationAllowed", "Finished",
    };
    const auto index = static_cast<std::size_t>(phase);
    return index < std::size(names) ? names[index] : "unknown";
}

void BackendApiTests::RunTests(std::int64_t unixMilliseconds)
{
    // One stamp goes into all the names, so 1234 gives testuser1234 and testTrack1234. mCall is
    // not reset with the rest, so callbacks left from an earlier run hold smaller numbers than the
    // phases of this one.
    const std::string stamp = std::to_string(unixMilliseconds);
    mTestuserNick = "testuser" + stamp;
    mTestuserEmail = mTestuserNick + "@" + TEST_MAIL_SUFFIX;
    mTestTrackName = "testTrack" + stamp;
    mTestTrackId.clear();
    mResults.clear();
    mNext = 0;
    mDone = false;
    Log::Info("using nick " + mTestuserNick + ", email: " + mTestuserEmail + ", trackname: " + mTestTrackName);
    mStep = EStep::Prepared;
}

void BackendApiTests::Update(float deltaSeconds)
{
    // Once the timer has dropped to zero or below, this block is skipped until the next phase sets
    // it again. A phase that was answered can leave time on the timer, hence the check of
    // mTestFinished before the error is logged.
    if (mTimer > 0.0f)
    {
        mTimer -= deltaSeconds;
        if (mTimer <= 0.0f && !mTestFinished && !mTimeoutLogged)
        {
            mTimeoutLogged = true;
            Log::Error("test timeout");
        }
    }
    switch (mStep)
    {
    case EStep::Idle:
        return;
    case EStep::Prepared:
        if (mNext >= RunOrder().size())
        {
            mStep = EStep::Idle;
            mDone = true;
            return;
        }
        mTimer = mPhaseTimeout;
        mTestPhase = RunOrder()[mNext++];
        mTestFinished = false;
        mTimeoutLogged = false;
        // Raised before IssueAction builds the callbacks, which copy the number. Raised
        // afterwards, they would hold the old one and Report would refuse their answers.
        ++mCall;
        // Entered as TimedOut in advance: Report overwrites this last entry when an answer comes,
        // and a phase without an answer needs no further write.
        mResults.push_back({mTestPhase, EOutcome::TimedOut, {}});
        Log::Info("starting test " + CurrentName());
        mStep = EStep::Starting;
        return;
    case EStep::Starting:
        mStep = EStep::Waiting;
        IssueAction(mTestPhase);
        // If the result is already there when IssueAction returns, as it is for NewTrack, the
        // phase ends in this frame and does not wait for the next.
        if (mTestFinished)
        {
            EndPhase();
        }
        return;
    case EStep::Waiting:
        // An answer that arrived before this frame wins over a timer that lapses in it, because
        // EndPhase looks only at mTestFinished.
        if (mTestFinished || mTimer <= 0.0f)
        {
            EndPhase();
        }
        return;
    }
}

void BackendApiTests::EndPhase()
{
    if (!mTestFinished)
    {
        Log::Error("test " + CurrentName() + " timeout");
    }
    mStep = EStep::Prepared;
    if (mNext >= RunOrder().size())
    {
        mStep = EStep::Idle;
        mDone = true;
    }
}

bool BackendApiTests::Report(std::uint64_t call, EOutcome outcome, const std::string& message)
{
    // Three cases are refused: a number from an earlier phase, a second answer to a phase that has
    // already finished, and an answer after the run has ended. For example, if phase 3 timed out
    // and phase 4 is running, the old callback still holds 3 while mCall is 4, so the result of
    // phase 4 stays untouched.
    if (call != mCall || mTestFinished || mStep == EStep::Idle)
    {
        // The answer of a phase that timed out: it must not end or fail the phase now running.
        Log::Info("late answer ignored: " + message);
        return false;
    }
    mTestFinished = true;
    mResults.back().Outcome = outcome;
    mResults.back().Message = message;
    return true;
}

OnlineCalls::ResultCallback BackendApiTests::DefaultResultCallback()
{
    // The number is copied when the callback is made, but the name is read when the answer arrives
    // and may then be that of a later phase. It is logged only if Report accepts, and in that case
    // both belong to the same phase.
    return [this, call = mCall](bool success, const std::string& message) {
        const std::string name = CurrentName();
        if (Report(call, success ? EOutcome::Succeeded : EOutcome::Failed, message))
        {
            if (success)
            {
                Log::Info("test " + name + " succeeded");
            }
            else
            {
                Log::Error("test " + name + " failed, error = " + message);
            }
        }
    };
}

OnlineCalls::TrackCallback BackendApiTests::TrackResultCallback()
{
    // A null track counts as a failure with the call's own message. A course with another name
    // fails too, so only the one carrying this run's name is a success.
    return [this, call = mCall](std::shared_ptr<TrackData> track, const std::string& message) {
        const std::string name = CurrentName();
        if (!track)
        {
            if (Report(call, EOutcome::Failed, message))
            {
                Log::Error("test " + name + " failed, error = " + message);
            }
        }
        else if (track->TrackName == mTestTrackName)
        {
            if (Report(call, EOutcome::Succeeded, track->Id))
            {
                Log::Info("test " + name + " succeeded, got trackid: " + track->Id);
                // Stored only after Report has accepted, so a refused answer cannot replace the id
                // used by later phases or the course in the game state.
                mTestTrackId = track->Id;
                mState.GameStateData->RaceState.TrackData = track;
            }
        }
        else if (Report(call, EOutcome::Failed, "got wrong track data"))
        {
            Log::Error("test " + name + " failed, got wrong track data");
        }
    };
}

OnlineCalls::ReplayCallback BackendApiTests::ReplayResultCallback()
{
    return [this, call = mCall](std::shared_ptr<ReplayData> replay, const std::string& message) {
        const std::string name = CurrentName();
        if (!replay)
        {
            if (Report(call, EOutcome::Failed, message))
            {
                Log::Error("test " + name + " failed, error = " + message);
            }
        }
        else if (replay->PlayerId == mCalls.PlayerId())
        {
            if (Report(call, EOutcome::Succeeded, replay->PlayerId))
            {
                Log::Info("test " + name + " succeeded, got replay player id: " + replay->PlayerId);
                mState.GameStateData->RaceState.PlayerReplay = replay;
            }
        }
        else if (Report(call, EOutcome::Failed, "got wrong replay"))
        {
            Log::Error("test " + name + " failed, got wrong replay");
        }
    };
}

OnlineCalls::RankingCallback BackendApiTests::RankingResultCallback()
{
    return [this, call = mCall](const std::vector<std::string>* players, const std::string& message) {
        const std::string name = CurrentName();
        // A null list stands for a failed call. Otherwise this player has to be the first entry,
        // and front is read only after the empty check because it is undefined on an empty vector.
        if (!players)
        {
            if (Report(call, EOutcome::Failed, message))
            {
                Log::Error("test " + name + " failed, error = " + message);
            }
        }
        else if (!players->empty() && players->front() == mCalls.PlayerId())
        {
            if (Report(call, EOutcome::Succeeded, message))
            {
                Log::Info("test " + name + " succeeded");
            }
        }
        else if (Report(call, EOutcome::Failed, "ranking list empty"))
        {
            Log::Error("test " + name + " failed, ranking list empty");
        }
    };
}

void BackendApiTests::IssueAction(ETestPhase phase)
{
    using P = ETestPhase;
    switch (phase)
    {
    case P::Register:
        mCalls.Register(mTestuserEmail, TESTUSER_PASSWORD1, mTestuserNick, DefaultResultCallback());
        return;
    case P::LoginPwd1:
        mCalls.Login(mTestuserEmail, TESTUSER_PASSWORD1, DefaultResultCallback());
        return;
    case P::LoginPwd2:
        mCalls.Login(mTestuserEmail, TESTUSER_PASSWORD2, DefaultResultCallback());
        return;
    case P::ChangePassword:
        // The change's reply is reported, so a refused change shows here and not only as a failed login later.
        mCalls.ChangePassword(TESTUSER_PASSWORD1, TESTUSER_PASSWORD2, DefaultResultCallback());
        return;
    case P::Logout:
        mCalls.Logout(DefaultResultCallback());
        return;
    case P::WatchedAdvertisement:
        mCalls.WatchedAdvertisement(DefaultResultCallback());
        return;
    case P::GetPlayerData:
        mCalls.UpdatePlayerInventory(DefaultResultCallback());
        return;
    case P::UseCreationpoint:
        mCalls.UseCreationpoint(DefaultResultCallback());
        return;
    case P::NewTrack:
        // This call takes no callback, so the phase writes its own success into the entry that
        // Update added for it.
        mCalls.NewTrack(mTestTrackName, TEST_TRACK_DATA);
        mTestFinished = true;
        mResults.back().Outcome = EOutcome::Succeeded;
        return;
    case P::SaveTrack:
        mCalls.SaveTrack(mTestTrackName, DefaultResultCallback());
        return;
    case P::GetTrackList:
        mCalls.UpdateTrackList(TrackFilter::Popularity, "", DefaultResultCallback());
        return;
    case P::GetTrackListSearchCreated:
        mCalls.UpdateTrackList(TrackFilter::Own, "", DefaultResultCallback());
        return;
    case P::GetTrackInfos:
        mCalls.GetTracks(0, 1, DefaultResultCallback());
        return;
    case P::GetTrackData:
        mCalls.GetTrackData(0, TrackResultCallback());
        return;
    case P::PublishTrack:
        mCalls.PublishTrack(mTestTrackId, DefaultResultCallback());
        return;
    case P::DeleteTrack:
        mCalls.DeleteTrack(mTestTrackId, {});
        return;
    case P::LoadReplay:
        mCalls.LoadReplay(mTestTrackId, mCalls.PlayerId(), 0, ReplayResultCallback());
        return;
    case P::RateTrack:
        mCalls.RateTrack(mTestTrackId, 5);
        return;
    case P::GetRankings:
        mCalls.GetRankings(mTestTrackId, 0, 10, RankingResultCallback());
        return;
    case P::CheckIfCreationAllowed:
        mCalls.CheckIfChallengeCreationIsAllowed(DefaultResultCallback());
        return;
    case P::Finished:
        // Acts on the account made by the Register phase, so it has to stay last: the phases
        // before it still use that account.
        mCalls.ExecutePlayerAction(mCalls.PlayerId(), "delete", "test", DefaultResultCallback());
        return;
    default:
        // No call: the phase ends by its time-out.
        return;
    }
}

void BackendApiTests::OnCriticalError(const std::string& error)
{
    Log::Error("got critical error: " + error);
    // The error carries no phase number, so passing mCall itself charges it to the phase now
    // running. In the other steps no phase is running and the error is only logged. If the phase
    // already has its result, Report refuses the error.
    if (mStep == EStep::Waiting || mStep == EStep::Starting)
    {
        Report(mCall, EOutcome::Failed, error);
    }
}

void BackendApiTests::OnNotification(const Notification& notification)
{
    Log::Info("got notification: " + notification.Subject);
}

} // namespace korveld
