/*
 * Signs the player in to a game server and carries remote calls, player data, account refreshes
 * and notifications over that login. Init with a server entry has to come first, since
 * SelectServer picks the node and builds the client that requests go through. A session-based
 * request takes the shared lock, lets AssertSession provide a session (from memory, the stored
 * token or a fresh login), then works on its own copies of client and session while suspended.
 * Login, registration and HTTP-key calls do not take that lock themselves and go round the nodes
 * on failure. Disconnect leaves credentials and token for a later restore, while Logout erases
 * both.
 */
#include "game/backend/NakamaV2Core.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/scene/SceneManager.h"
#include "game/backend/StatsAggregator.h"
#include "game/core/ConfigService.h"
#include "game/core/InstallationSettings.h"
#include "game/core/ResourceService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/model/util/DateTime.h"

#include <chrono>
#include <limits>
#include <random>

namespace korveld
{

using engine::Log;

namespace
{
// Texts of the server that the client acts on.
constexpr std::string_view AUTH_TOKEN_INVALID = "Auth token invalid";
// Matched as an exact text, so a reworded server message would no longer be recognised. Login and
// registration turn it into the suspended-account reply.
constexpr std::string_view ACCOUNT_ERROR = "Error finding or creating user account.";
// Only registration has a case for this text and answers that the account already exists; login
// has no special case for it.
constexpr std::string_view INVALID_CREDENTIALS = "Invalid credentials.";

// The client's own failure texts.
constexpr std::string_view SUSPENDED = "This user account has been suspended.";
constexpr std::string_view NO_CONNECTION = "could not establish connection to server";
constexpr std::string_view NO_INTERNET = "No internet connection available";
constexpr std::string_view NO_SESSION = "no session";

BackendReply Reply(bool success, std::string_view message)
{
    return BackendReply(success, std::string(message));
}

// Also the starting value of the result in the request functions: if there is no client, the
// request is skipped and this failure stands. The retry loops treat its kind as a reason for
// another try.
NakamaError MissingClient()
{
    return NakamaError{ENakamaErrorKind::MissingObject, "no connection object", 0, 0};
}

NakamaError MissingSession()
{
    return NakamaError{ENakamaErrorKind::MissingObject, "no session object", 0, 0};
}

// Joins two draws into 64 bits, the first in the upper half. The cast has to come before the
// shift, because shifting a 32-bit value by 32 is undefined.
std::uint64_t RandomSeed()
{
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

/// Fills the environment's empty members with the application's defaults.
NakamaV2Core::Environment WithDefaults(NakamaV2Core::Environment env)
{
    // Each member is filled only when it is unset, so a caller can supply a clock of its own, for
    // example, and still get the other defaults.
    if (!env.Http)
    {
        env.Http = std::make_shared<engine::HttpClient>();
    }
    if (!env.Realtime)
    {
        env.Realtime = [] { return engine::Time::Current().RealtimeSinceStartupAsDouble(); };
    }
    if (!env.FocusedTime)
    {
        env.FocusedTime = []
        {
            // The service is looked up on each call and not once at set-up, so one that appears
            // later is used from then on; until then the engine's focused time serves.
            if (ResourceService* resources = ResourceService::Instance())
            {
                return static_cast<double>(resources->FocusedTime());
            }
            return engine::Time::Current().FocusedTimeAsDouble();
        };
    }
    if (!env.UnixSeconds)
    {
        env.UnixSeconds = []
        {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
        };
    }
    if (!env.WallMilliseconds)
    {
        env.WallMilliseconds = []
        {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
        };
    }
    if (!env.NetworkReachable)
    {
        env.NetworkReachable = []
        { return engine::Platform::Get().Reachability() != engine::NetworkReachability::NotReachable; };
    }
    // Zero stands for "not set", so it cannot be asked for as a seed. Any other value is kept and
    // makes the node choice repeatable.
    if (env.NodeSeed == 0)
    {
        env.NodeSeed = RandomSeed();
    }
    // The negated comparison also catches NaN, which "<= 0.0" would let through, besides zero and
    // negative values.
    if (!(env.RequestTimeoutSeconds > 0.0))
    {
        env.RequestTimeoutSeconds = NakamaV2Core::DEFAULT_REQUEST_TIMEOUT_SECONDS;
    }
    return env;
}
} // namespace

// Keeps mIsAssertingSession set for as long as it lives. AssertSession has several exits after
// this point, and the destructor covers them all, including the destruction of the suspended
// coroutine, so later callers do not wait for a call that is gone.
class NakamaV2Core::AssertingMark
{
public:
    explicit AssertingMark(NakamaV2Core& core) : mCore(core) { mCore.mIsAssertingSession = true; }
    ~AssertingMark() { mCore.mIsAssertingSession = false; }
    AssertingMark(const AssertingMark&) = delete;
    AssertingMark& operator=(const AssertingMark&) = delete;

private:
    NakamaV2Core& mCore;
};

NakamaV2Core::NakamaV2Core() : NakamaV2Core(Environment{}) {}

// The seed is read from mEnv after the defaults are filled in, so mEnv must be declared before
// mRandom in the class: members are initialised in declaration order, whatever the order written
// here.
NakamaV2Core::NakamaV2Core(Environment environment) : mEnv(WithDefaults(std::move(environment))), mRandom(mEnv.NodeSeed)
{
}

NakamaV2Core::~NakamaV2Core() = default;

// Returns the last non-empty part between the dots: "1.4.27" gives "27", "2.0." gives "0", and a
// text without such a part gives "invalid".
std::string NakamaV2Core::AppVersionOf(std::string_view version)
{
    // Empty parts ("2.0." or "") are not parts: the last non-empty one counts.
    std::string_view last;
    std::size_t start = 0;
    while (start <= version.size())
    {
        const std::size_t dot = version.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? version.size() : dot;
        if (end > start)
        {
            last = version.substr(start, end - start);
        }
        if (dot == std::string_view::npos)
        {
            break;
        }
        // After a trailing dot this equals the size of the text. The loop then runs once more,
        // finds neither a part nor a dot, and ends with the earlier part kept.
        start = dot + 1;
    }
    return last.empty() ? std::string("invalid") : std::string(last);
}

// ---- Set-up and node choice ----

void NakamaV2Core::Init(StateService* state, const ServerDB::ServerConfig* serverConfig,
                        LogoutCallback onUnrecoverableLogoutCallback, NotificationCallback onNotification,
                        NoNetworkCallback onNoNetwork)
{
    // Kept as a plain pointer and not owned, so the state must outlive its use here. Null is
    // accepted: Player() then returns null and the player record is left alone.
    mState = state;
    OnUnrecoverableLogoutCallback = std::move(onUnrecoverableLogoutCallback);
    OnNotification = std::move(onNotification);
    OnNoNetworkCallback = std::move(onNoNetwork);
    if (serverConfig != nullptr)
    {
        SelectServer(*serverConfig);
    }
    else
    {
        Log::Warning("backend initialised without a server entry");
    }
    // Set even without a server entry. Requests then fail with the missing-client error until a
    // server is selected.
    mInitialized = true;
    // SelectServer has already done this through Disconnect, but it does not run when there is no
    // server entry.
    mIsAssertingSession = false;
    SetLoggedIn(false);
}

// Serves both the first choice of a node and the step to the next one: the retry loops call it
// with the active entry after a failure. Each call ends the current session, even if no new client
// can be made.
void NakamaV2Core::SelectServer(const ServerDB::ServerConfig& serverConfig)
{
    Disconnect();
    // The retry loops pass mActiveServerConfig itself, so the parameter may refer to the very
    // object assigned here.
    mActiveServerConfig = serverConfig;
    const auto count = static_cast<std::int32_t>(mActiveServerConfig.Hostnames.size());
    if (count == 0)
    {
        // Nothing to connect to: a client of the previous entry would talk to the wrong installation.
        Log::Error("server entry " + mActiveServerConfig.Description + " has no host name");
        mClient.reset();
        mActiveNode = -1;
        return;
    }
    // An index of -1, or one left from an entry with more hosts, is out of range and leads to a
    // new random choice. A valid index moves on by one and wraps round: with three hosts, node 2
    // is followed by (2 + 1) % 3 = 0.
    if (mActiveNode < 0 || mActiveNode >= count)
    {
        mActiveNode = mRandom.Range(0, count);
    }
    else
    {
        mActiveNode = (mActiveNode + 1) % count;
    }
    Log::Info("connecting to server " + mActiveServerConfig.Description + ", node " + std::to_string(mActiveNode));
    NakamaTransport transport{mEnv.Http, mEnv.Realtime, mEnv.RequestTimeoutSeconds};
    auto created = NakamaClient::Create(mActiveServerConfig.ServerKey,
                                        mActiveServerConfig.Hostnames[static_cast<std::size_t>(mActiveNode)],
                                        mActiveServerConfig.Port, mActiveServerConfig.UseSSL, std::move(transport));
    if (!created)
    {
        // The previous client object stays in use.
        Log::Error("coult not create nakama client object, error: " + created.Error());
        return;
    }
    // Requests in progress hold their own copy of the previous client, so replacing the member
    // does not take it away from them.
    mClient = std::move(created).Value();
}

void NakamaV2Core::Update(engine::Component* caller)
{
    (void)caller;
}

// Only local state changes; nothing is sent to the server. The remembered login, the password and
// the stored token stay, which is what lets AssertSession rebuild the session afterwards.
void NakamaV2Core::Disconnect()
{
    Log::Info("disconnecting");
    mSession.reset();
    mIsAssertingSession = false;
    SetLoggedIn(false);
}

void NakamaV2Core::SetLoggedIn(bool loggedIn)
{
    // Many paths set the status again to what it already is; only a real change is logged.
    if (loggedIn != mIsLoggedIn)
    {
        Log::Info(std::string("changing login status to ") + (loggedIn ? "True" : "False"));
    }
    mIsLoggedIn = loggedIn;
}

// ---- Credentials and player record ----

engine::CredentialStore* NakamaV2Core::Credentials()
{
    // The store handed in by the environment comes first, then the one of the configuration
    // service, then one opened here. Each path yields a store, so StoreToken and DeleteToken use
    // the result without a null check. The caller does not own it.
    if (mEnv.Credentials != nullptr)
    {
        return mEnv.Credentials;
    }
    // One store per process: the settings keep the remembered password in it, so the token goes to the same one.
    if (ConfigService* config = ServiceManager::TryGet<ConfigService>())
    {
        if (engine::CredentialStore* shared = config->GetCredentialStore())
        {
            return shared;
        }
    }
    if (!mOwnedCredentials)
    {
        mOwnedCredentials = std::make_unique<engine::CredentialStore>(engine::Platform::Get().CredentialsFile());
        // Loaded once, when the store is created. After a failed read the store object is still
        // kept and used, and the load is not tried again.
        if (auto loaded = mOwnedCredentials->Load(); !loaded)
        {
            Log::Error("credential store could not be read: " + loaded.Error());
        }
    }
    return mOwnedCredentials.get();
}

// A failed write is only logged: the session in memory goes on working, but this token cannot be
// restored from the store later.
void NakamaV2Core::StoreToken(const std::string& token)
{
    if (auto stored = Credentials()->Set(KEY_SESSION_ID, token); !stored)
    {
        Log::Error("could not store the session token: " + stored.Error());
    }
}

void NakamaV2Core::DeleteToken()
{
    if (auto removed = Credentials()->Delete(KEY_SESSION_ID); !removed)
    {
        Log::Error("could not delete the stored session token: " + removed.Error());
    }
}

// Null when Init was given no state, so callers check the result. Fetch it again after a co_await
// instead of keeping the pointer.
PlayerData* NakamaV2Core::Player() const
{
    return mState != nullptr ? &mState->PlayerState : nullptr;
}

// Takes a start time in milliseconds and records seconds: a start of 10000 and a present time of
// 11500 give 1.5. Without an aggregator nothing is recorded.
void NakamaV2Core::RecordDuration(std::string_view series, std::int64_t startMilliseconds)
{
    if (mStatsAggregator != nullptr)
    {
        const std::int64_t elapsed = mEnv.WallMilliseconds() - startMilliseconds;
        mStatsAggregator->AddValue(series, static_cast<float>(elapsed) / 1000.0f);
    }
}

std::string NakamaV2Core::LocalTimeText(std::int64_t unixSeconds) const
{
    // The expiry comes from a token's claim and can be any 64-bit number. Keeping it within a
    // thousandth of the range means that the multiplication below cannot overflow, which would be
    // undefined for a signed type.
    constexpr std::int64_t LIMIT = std::numeric_limits<std::int64_t>::max() / 1000;
    const std::int64_t clamped = std::clamp(unixSeconds, -LIMIT, LIMIT);
    return DateTime::FromUnixMilliseconds(clamped * 1000).ToLocalTime().ToString();
}

engine::Task<NakamaResult<NakamaDone>> NakamaV2Core::AdoptSession(NakamaSession session)
{
    using R = NakamaResult<NakamaDone>;
    // Session, token, name and user id are taken over before the account is requested and stay if
    // that request fails. The caller decides what a failure means: login, registration and
    // re-login only log it, while the restore in AssertSession does not accept the session.
    mSession = session;
    StoreToken(session.AuthToken());
    if (PlayerData* player = Player())
    {
        player->Name = session.Username();
        player->PlayerId = session.UserId();
    }
    // The local copy keeps the client usable during the suspension even if SelectServer replaces
    // or clears mClient in the meantime.
    auto client = mClient;
    if (!client)
    {
        co_return R::Fail(MissingClient());
    }
    auto account = co_await client->GetAccount(session);
    if (!account)
    {
        co_return R::Fail(account.Error());
    }
    // Looked up again because the state may have been changed by Init while the request was
    // suspended.
    if (PlayerData* player = Player())
    {
        player->IsConfirmed = !account.Value().VerifyTime.empty();
    }
    // A session restored from a token brings no login address, so Reauthenticate falls back on
    // this one.
    mAccountEmail = account.Value().Email;
    co_return R::Ok(NakamaDone{});
}

// ---- Network check and session assertion ----

engine::Task<bool> NakamaV2Core::AssertInternetReachability()
{
    if (mEnv.NetworkReachable())
    {
        co_return true;
    }
    Log::Error("no internet connection");
    // With no callback there is nobody to ask about a retry, so the player is logged out
    // completely: credentials and stored token go as well.
    if (!OnNoNetworkCallback)
    {
        Logout();
        co_return false;
    }
    // Ends only when the network is back or the callback declines; the number of rounds has no
    // limit. After a "yes" it waits first and then checks, and asks again if there is still no
    // network.
    while (true)
    {
        // A local copy, because the callable must stay alive while its coroutine is suspended: a
        // coroutine lambda reads its captures from the callable, and Init may replace the member
        // during the wait.
        NoNetworkCallback ask = OnNoNetworkCallback;
        const bool retry = co_await ask();
        if (!retry)
        {
            co_return false;
        }
        co_await engine::Delay(NETWORK_RETRY_SECONDS);
        if (mEnv.NetworkReachable())
        {
            co_return true;
        }
    }
}

// Tries the session in memory, then the stored token, then a login with mLogin and mPass. With
// forceRefresh the first two are passed over, so only the login can succeed. On
// CouldNotReestablish no session is left in mSession.
engine::Task<NakamaV2Core::EAssertSessionResult> NakamaV2Core::AssertSession(bool forceRefresh)
{
    if (!mInitialized)
    {
        Log::Error("Nakama service not initialized");
    }
    // This check and the one above only write to the log. The function goes on and can still
    // succeed, for example from the stored token.
    if (!WasLoggedIn())
    {
        Log::Warning("trying to assert session, but not logged in");
    }
    // The short way: no suspension and no request. A session that expires at second 1000 is still
    // accepted at 999 and no longer at 1000.
    if (mSession && !mSession->IsExpired(mEnv.UnixSeconds()) && !forceRefresh)
    {
        co_return EAssertSessionResult::Succeeded;
    }
    // Placed after the short way, so a session that is still valid is accepted even without a
    // network, and the request that follows reports the failure.
    if (!co_await AssertInternetReachability())
    {
        co_return EAssertSessionResult::NoInternet;
    }
    // Another call is already restoring the session. This one looks once a frame until that call
    // is done or ASSERT_WAIT_SECONDS have passed on the FocusedTime clock, and then makes its own
    // attempt in either case, so a stuck call does not hold it up for good.
    if (mIsAssertingSession)
    {
        const double start = mEnv.FocusedTime();
        while (mIsAssertingSession && mEnv.FocusedTime() - start < ASSERT_WAIT_SECONDS)
        {
            co_await engine::NextFrame();
        }
        if (mIsAssertingSession)
        {
            Log::Error("Timeout when waiting for another AssertSession to finish");
        }
    }
    // Must come after the wait above: set any earlier, the loop would be waiting for this call's
    // own flag.
    AssertingMark mark(*this);

    const std::optional<std::string> token = Credentials()->Get(KEY_SESSION_ID);
    // A forced refresh takes this branch even when a token is stored, because the caller has just
    // seen that token rejected.
    if (!token || forceRefresh)
    {
        Log::Info("no previous session available");
    }
    else
    {
        const std::int64_t now = mEnv.UnixSeconds();
        if (mSession)
        {
            Log::Info("trying to restore session from auth token, expiry time: " +
                      LocalTimeText(mSession->ExpireTime()) + ", current time: " + LocalTimeText(now));
        }
        else
        {
            Log::Info("trying to restore from auth token. no previous session available.");
        }
        // Decoding needs no request, so a malformed or expired token is sorted out before the
        // server is asked.
        auto restored = NakamaSession::Restore(*token);
        if (!restored)
        {
            // The token itself never goes to the log.
            Log::Error("restoring session from auth token  failed: " + restored.Error());
        }
        // The order matters: Value() may only be read once the restore is known to have succeeded.
        if (!restored || restored.Value().IsExpired(now))
        {
            Log::Info("could not restore previous session");
        }
        else
        {
            Log::Info("session successfully restored, expireTime: " + LocalTimeText(restored.Value().ExpireTime()) +
                      ", current time: " + LocalTimeText(now));
            // The account request is also the first time the server sees the restored token, so
            // the status changes to logged in only after it has succeeded. On failure the code
            // goes on to the login below.
            auto adopted = co_await AdoptSession(restored.Value());
            if (!adopted)
            {
                Log::Info("could not get account data, session restore failed: " + adopted.Error().Message);
                Log::Info("could not restore previous session");
            }
            else
            {
                SetLoggedIn(true);
                co_return EAssertSessionResult::Succeeded;
            }
        }
    }

    if (WasLoggedIn())
    {
        Log::Info("trying to re-login");
        // Each failed try moves on to the next node through SelectServer. The kind of failure
        // makes no difference here, unlike in LoginEmailPassword.
        const std::size_t tries = NodeCount();
        for (std::size_t attempt = 0; attempt < tries; ++attempt)
        {
            auto client = mClient;
            NakamaResult<NakamaSession> session = NakamaResult<NakamaSession>::Fail(MissingClient());
            if (client)
            {
                // The last argument is false where registration passes true: a re-login must only
                // find the account and not create one.
                session = co_await client->AuthenticateEmail(mLogin, mPass, std::nullopt, false);
            }
            if (session)
            {
                // The server has just issued this session, so it counts as established before the
                // account data is read, and a failure to read that data is only logged.
                mSession = session.Value();
                SetLoggedIn(true);
                auto adopted = co_await AdoptSession(session.Value());
                if (!adopted)
                {
                    Log::Warning("could not get account data after re-login: " + adopted.Error().Message);
                }
                Log::Info("re-login successful, token expireTime: " + LocalTimeText(session.Value().ExpireTime()) +
                          ", current time: " + LocalTimeText(mEnv.UnixSeconds()));
                co_return EAssertSessionResult::Succeeded;
            }
            Log::Info("re-login failed with exception: " + session.Error().Message);
            SelectServer(mActiveServerConfig);
            mSession.reset();
            SetLoggedIn(false);
        }
        Log::Error("could not re-login");
    }
    else
    {
        Log::Info("can not re-login, no credentials available");
    }
    Log::Info("could not restore session");
    // Whatever session is left here is unusable: expired, rejected, or restored without its account being
    // confirmed. Keeping it would let the next check answer Succeeded with it.
    mSession.reset();
    SetLoggedIn(false);
    co_return EAssertSessionResult::CouldNotReestablish;
}

// Goes further than the cached session: AssertSession may also log in again with remembered
// credentials. A missing network and a failed restore both come back as "session expired".
engine::Task<BackendReply> NakamaV2Core::TryLoginByCachedSession()
{
    const EAssertSessionResult result = co_await AssertSession(false);
    co_return result == EAssertSessionResult::Succeeded ? Reply(true, "ok") : Reply(false, "session expired");
}

// ---- Login, registration, logout ----

engine::Task<BackendReply> NakamaV2Core::LoginEmailPassword(std::string email, std::string password)
{
    // The address is personal data: the log only says that a login starts.
    Log::Info("logging in with email");
    const std::int64_t start = mEnv.WallMilliseconds();
    // Answers at once when no server was ever selected. The loop below checks again, because
    // SelectServer can leave the object without a client between two tries.
    if (!mClient)
    {
        Log::Error("client is null");
        co_return Reply(false, "Internal network error");
    }
    if (email.empty())
    {
        Log::Error("email address is null");
        co_return Reply(false, "Email is empty");
    }
    if (password.empty())
    {
        Log::Error("password is null or empty");
        co_return Reply(false, "Password is empty");
    }
    if (!co_await AssertInternetReachability())
    {
        co_return Reply(false, NO_INTERNET);
    }
    const std::size_t tries = NodeCount();
    for (std::size_t attempt = 0; attempt < tries; ++attempt)
    {
        auto client = mClient;
        NakamaResult<NakamaSession> session = NakamaResult<NakamaSession>::Fail(MissingClient());
        if (client)
        {
            session = co_await client->AuthenticateEmail(email, password, std::nullopt, false);
        }
        if (session)
        {
            auto adopted = co_await AdoptSession(session.Value());
            if (!adopted)
            {
                Log::Warning("could not get account data after login: " + adopted.Error().Message);
            }
            Log::Info("successful login, saving credentials");
            // Remembered only once the server has accepted them, so a mistyped password does not
            // replace a working one. AssertSession uses them when the session has expired and the
            // token no longer helps.
            mLogin = email;
            mPass = password;
            SetLoggedIn(true);
            co_return Reply(true, "ok");
        }
        // Refers into this round's result, which stays in place until the end of the round, so it
        // can still be read after mSession is cleared.
        const NakamaError& error = session.Error();
        if (error.Kind == ENakamaErrorKind::ServerError && error.Message == ACCOUNT_ERROR)
        {
            co_return Reply(false, SUSPENDED);
        }
        Log::Info("login failed with exception: " + error.Message + ", " +
                  std::string(NakamaErrorKindName(error.Kind)));
        mSession.reset();
        SetLoggedIn(false);
        // Only a transport failure or a missing client is worth another node. An answer from the
        // server, such as a refused password, ends the login and goes to the caller as it is.
        if (error.Kind != ENakamaErrorKind::Transport && error.Kind != ENakamaErrorKind::MissingObject)
        {
            co_return Reply(false, error.Message);
        }
        SelectServer(mActiveServerConfig);
    }
    RecordDuration("login", start);
    co_return Reply(false, NO_CONNECTION);
}

engine::Task<BackendReply> NakamaV2Core::RegisterEmailPassword(std::string email, std::string password,
                                                               std::string username)
{
    if (email.empty())
    {
        Log::Error("email address is null");
        co_return Reply(false, "Email is empty");
    }
    if (username.empty())
    {
        Log::Error("username is null");
        co_return Reply(false, "User name is empty");
    }
    if (password.empty())
    {
        Log::Error("password is null or empty");
        co_return Reply(false, "Password is empty");
    }
    if (!co_await AssertInternetReachability())
    {
        co_return Reply(false, NO_INTERNET);
    }
    const std::int64_t start = mEnv.WallMilliseconds();
    // One try more than there are nodes, so the node that failed first gets a second chance: with
    // two nodes and node 1 active, the order is 1, 0, 1.
    const std::size_t tries = NodeCount() + 1;
    for (std::size_t attempt = 0; attempt < tries; ++attempt)
    {
        auto client = mClient;
        NakamaResult<NakamaSession> session = NakamaResult<NakamaSession>::Fail(MissingClient());
        if (client)
        {
            // The user name and the true flag are what set registration apart from a login, which
            // passes no name and false.
            session = co_await client->AuthenticateEmail(email, password, username, true);
        }
        if (session)
        {
            mSession = session.Value();
            mLogin = email;
            mPass = password;
            SetLoggedIn(true);
            auto adopted = co_await AdoptSession(session.Value());
            if (!adopted)
            {
                Log::Warning("could not get account data after registration: " + adopted.Error().Message);
            }
            RecordDuration("register", start);
            co_return Reply(true, "ok");
        }
        const NakamaError& error = session.Error();
        Log::Info("register failed with exception: " + error.Message);
        mSession.reset();
        SetLoggedIn(false);
        // The two known texts are tested before the kind of failure, so they give their own
        // replies whatever kind the error has.
        if (error.Message == INVALID_CREDENTIALS)
        {
            co_return Reply(false, "Account already exists.");
        }
        if (error.Message == ACCOUNT_ERROR)
        {
            co_return Reply(false, SUSPENDED);
        }
        if (error.Kind != ENakamaErrorKind::Transport && error.Kind != ENakamaErrorKind::MissingObject)
        {
            co_return Reply(false, error.Message);
        }
        SelectServer(mActiveServerConfig);
    }
    co_return Reply(false, NO_CONNECTION);
}

engine::Task<BackendReply> NakamaV2Core::Reauthenticate(std::string password)
{
    Log::Info("confirming the player's password");
    // mLogin is empty when the session came from the stored token; the address read with the
    // account then takes its place.
    const std::string email = !mLogin.empty() ? mLogin : mAccountEmail;
    if (!mIsLoggedIn || email.empty())
    {
        co_return Reply(false, NO_SESSION);
    }
    if (password.empty())
    {
        co_return Reply(false, "Password is empty");
    }
    auto client = mClient;
    if (!client)
    {
        co_return Reply(false, "Internal network error");
    }
    // Asks the environment directly. AssertInternetReachability could start asking for retries or,
    // without a callback, log the player out, and a password check must do neither.
    if (!mEnv.NetworkReachable())
    {
        co_return Reply(false, NO_INTERNET);
    }
    // A single try on the current node: moving to another one goes through SelectServer, which
    // would drop the session that has to survive a failed check.
    auto session = co_await client->AuthenticateEmail(email, password, std::nullopt, false);
    if (!session)
    {
        // A wrong password must not cost the player the session they have.
        Log::Info("password check failed: " + session.Error().Message);
        co_return Reply(false, session.Error().Message);
    }
    auto adopted = co_await AdoptSession(session.Value());
    if (!adopted)
    {
        Log::Warning("could not get account data after the password check: " + adopted.Error().Message);
    }
    // A confirmed password is remembered, so a player whose session came from a stored token can
    // from now on also be logged in again by AssertSession.
    mLogin = email;
    mPass = password;
    SetLoggedIn(true);
    co_return Reply(true, "ok");
}

// Clears all that AssertSession could restore from: the session, the remembered credentials and
// the stored token. The client stays, so a new login can follow at once. Nothing is sent to the
// server, and the callback runs before this function returns.
void NakamaV2Core::Logout(ResultCallback logoutResultCallback)
{
    Log::Info("logging out");
    mSession.reset();
    mIsAssertingSession = false;
    mLogin.clear();
    mPass.clear();
    mAccountEmail.clear();
    DeleteToken();
    SetLoggedIn(false);
    if (logoutResultCallback)
    {
        logoutResultCallback(true, "ok");
    }
}

// ---- Application life ----

void NakamaV2Core::OnApplicationPause(bool paused)
{
    if (!mInitialized)
    {
        return;
    }
    // A pause drops the session but not the means to rebuild it, and the return from the pause
    // relies on that: Reconnect restores from the stored token or the remembered login.
    if (paused)
    {
        Log::Info("disconnecting due to application pause");
        Disconnect();
        return;
    }
    if (WasLoggedIn())
    {
        Log::Info("reconnecting after application pause.");
        // This is a plain function and cannot wait, so the restore runs as a task of its own and
        // reports a final failure through the logout callback.
        StartDetached(Reconnect());
    }
}

void NakamaV2Core::OnApplicationQuit()
{
    // The stored token is left in place, so TryLoginByCachedSession can pick it up at the next
    // start.
    if (mSession)
    {
        Log::Info("disconnecting due to application quit");
        Disconnect();
    }
}

engine::Task<void> NakamaV2Core::Reconnect()
{
    Log::Info("reconnect: trying to restore session");
    const EAssertSessionResult result = co_await AssertSession(false);
    // Only a definite failure is reported. NoInternet passes without the callback, so a lost
    // connection alone does not count as an unrecoverable logout.
    if (result == EAssertSessionResult::CouldNotReestablish)
    {
        Log::Error("reconnect: could not restore session");
        if (OnUnrecoverableLogoutCallback)
        {
            SetLoggedIn(false);
            // The copy keeps the callable alive while it runs, even if it calls Init and so
            // replaces the member.
            LogoutCallback callback = OnUnrecoverableLogoutCallback;
            callback("could not reestablish session");
        }
    }
}

// False means that the task was not handed to a scheduler. Callers holding a result callback must
// then answer it themselves, or it would never be called.
bool NakamaV2Core::StartDetached(engine::Task<void> task)
{
    // A scheduler from the environment goes first; otherwise the one of the current scene manager
    // is used, if there is one.
    engine::Scheduler* scheduler = mEnv.Scheduler;
    if (scheduler == nullptr)
    {
        if (engine::SceneManager* scenes = engine::SceneManager::Current())
        {
            scheduler = scenes->GetScheduler();
        }
    }
    if (scheduler == nullptr)
    {
        Log::Error("backend call dropped: no frame loop runs");
        return false;
    }
    scheduler->Start(std::move(task), mScope);
    return true;
}

// ---- Calls behind the lock ----
//
// Each public call takes the lock, runs its body and releases the lock at one place, so it is released exactly
// once whichever way the body ends. A call whose task is cancelled while it holds the lock gives it back through
// the lock's own cancellation hook.

engine::Task<BackendReply> NakamaV2Core::CallRpcAsync(std::string rpcName, std::string payload)
{
    // The bodies that run under the lock use AssertSession and the client directly. They must not
    // go through one of these public calls, which would wait for the lock its own caller holds.
    co_await mCallSemaphore.Acquire();
    BackendReply reply = co_await RpcUnderLock(std::move(rpcName), std::move(payload));
    mCallSemaphore.Release();
    co_return reply;
}

engine::Task<BackendReply> NakamaV2Core::CallRpcAsync(std::string name, RpcParams parameters)
{
    // A set that already names "appversion" (or was built with a refused Add) is not sent at all.
    if (parameters.HasParam("appversion"))
    {
        Log::Error("RpcParams: parameter appversion added twice");
        co_return Reply(false, "parameter appversion added twice");
    }
    if (std::string error = parameters.Error(); !error.empty())
    {
        co_return Reply(false, error);
    }
    // A version given by the environment goes before the installed application's own.
    const std::string version =
        mEnv.AppVersion.empty() ? InstallationSettings::Current().ApplicationVersion : mEnv.AppVersion;
    // Only the part after the last dot is sent, so version "1.4.27" goes out as "27".
    parameters.Add("appversion", AppVersionOf(version));
    // The lock is taken in the other overload, so this one must not take it as well.
    co_return co_await CallRpcAsync(std::move(name), parameters.Json());
}

engine::Task<BackendReply> NakamaV2Core::RpcUnderLock(std::string rpcName, std::string payload)
{
    for (int attempt = 0; attempt < RPC_TRIES; ++attempt)
    {
        // From the second try on the stored token is skipped: a rejected token needs a fresh login.
        if (co_await AssertSession(attempt > 0) != EAssertSessionResult::Succeeded)
        {
            Log::Error("could not establish session");
            co_return Reply(false, NO_SESSION);
        }
        // Taken anew in each round, so the recorded duration covers only the try that succeeded,
        // without the session check or earlier tries.
        const std::int64_t start = mEnv.WallMilliseconds();
        auto client = mClient;
        // A copy, because Disconnect can clear mSession while the request is suspended, for
        // instance when the application is paused.
        const std::optional<NakamaSession> session = mSession;
        // Stands as the answer if the request below is skipped. When both objects are absent, the
        // client is the one reported.
        NakamaResult<std::string> answer =
            NakamaResult<std::string>::Fail(!client ? MissingClient() : MissingSession());
        if (client && session)
        {
            answer = co_await client->Rpc(*session, rpcName, payload);
        }
        if (answer)
        {
            RecordDuration(rpcName, start);
            co_return Reply(true, answer.Value());
        }
        const NakamaError& error = answer.Error();
        const bool tokenRejected = error.Message == AUTH_TOKEN_INVALID;
        // Only a rejected token or a missing object leads to another try. Other failures,
        // transport ones included, are returned at once, so a call that may already have reached
        // the server is not sent twice.
        if (tokenRejected || error.Kind == ENakamaErrorKind::MissingObject)
        {
            // With RPC_TRIES at 3, the rounds 0 and 1 go on to the next one and round 2 reports
            // the failure.
            if (attempt + 1 < RPC_TRIES)
            {
                continue;
            }
            Log::Error(tokenRejected ? "Auth token invalid, giving up after 3 retries"
                                     : "Could not connect to server, giving up after 3 retries");
            co_return Reply(false, error.Message);
        }
        Log::Error("exception when calling " + rpcName + ": " + error.Message + " (" +
                   std::string(NakamaErrorKindName(error.Kind)) + ")");
        co_return Reply(false, error.Message);
    }
    // Each round either returns or goes on to a further one, so this is reached only if RPC_TRIES
    // allows no round at all.
    co_return Reply(false, NO_SESSION);
}

void NakamaV2Core::CallRpc(std::string name, std::string payload, ResultCallback callback)
{
    // The callback is passed as a copy because it is still needed here: if the task cannot be
    // started, the answer comes from this function instead of RunRpc.
    if (!StartDetached(RunRpc(std::move(name), std::move(payload), callback)) && callback)
    {
        callback(false, "no frame loop");
    }
}

engine::Task<void> NakamaV2Core::RunRpc(std::string name, std::string payload, ResultCallback callback)
{
    const BackendReply reply = co_await CallRpcAsync(std::move(name), std::move(payload));
    if (callback)
    {
        // CallRpcAsync has released the lock by now, so the callback may start another call.
        callback(reply.Success(), reply.Message());
    }
}

// Authorised by the HTTP key of the server entry, so it needs no session and works before a login.
// Whatever the failure, it moves on to the next node; its text goes only to the log, and the
// caller gets one general message.
engine::Task<BackendReply> NakamaV2Core::CallHttpAsync(std::string rpcName, std::string payload)
{
    const std::size_t tries = NodeCount();
    for (std::size_t attempt = 0; attempt < tries; ++attempt)
    {
        auto client = mClient;
        NakamaResult<std::string> answer = NakamaResult<std::string>::Fail(MissingClient());
        if (client)
        {
            answer = co_await client->RpcWithHttpKey(mActiveServerConfig.HttpKey, rpcName, payload);
        }
        if (answer)
        {
            co_return Reply(true, answer.Value());
        }
        Log::Warning(answer.Error().Message);
        SelectServer(mActiveServerConfig);
    }
    co_return Reply(false, "Could not connect to server");
}

engine::Task<BackendReply> NakamaV2Core::GetPlayerData(std::string key)
{
    co_await mCallSemaphore.Acquire();
    BackendReply reply = co_await ReadPlayerDataUnderLock(std::move(key));
    mCallSemaphore.Release();
    co_return reply;
}

engine::Task<BackendReply> NakamaV2Core::ReadPlayerDataUnderLock(std::string key)
{
    // Taken before the session check, so the recorded duration includes a restore or re-login if
    // one was needed, unlike in RpcUnderLock.
    const std::int64_t start = mEnv.WallMilliseconds();
    if (co_await AssertSession(false) != EAssertSessionResult::Succeeded)
    {
        co_return Reply(false, "Could not establish session");
    }
    auto client = mClient;
    const std::optional<NakamaSession> session = mSession;
    using ReadResult = NakamaResult<std::vector<NakamaStorageObject>>;
    ReadResult objects = ReadResult::Fail(!client ? MissingClient() : MissingSession());
    if (client && session)
    {
        std::vector<NakamaStorageObjectId> ids;
        // The user id comes from the session, so the player's own object is the one asked for.
        ids.push_back(NakamaStorageObjectId{std::string(PLAYER_DATA_COLLECTION), key, session->UserId()});
        objects = co_await client->ReadStorageObjects(*session, std::move(ids));
    }
    if (!objects)
    {
        co_return Reply(false, "Could not read server storage objects: " + objects.Error().Message);
    }
    // Normally one object; the last one stands.
    std::string value = objects.Value().empty() ? std::string() : objects.Value().back().Value;
    RecordDuration("getplayerdata", start);
    // A key with no stored object is a success with an empty text, not an error; callers must be
    // ready for that before they parse the value.
    co_return Reply(true, value);
}

engine::Task<BackendReply> NakamaV2Core::SetPlayerData(std::string key, std::string jsonData)
{
    co_await mCallSemaphore.Acquire();
    BackendReply reply = co_await WritePlayerDataUnderLock(std::move(key), std::move(jsonData));
    mCallSemaphore.Release();
    co_return reply;
}

engine::Task<BackendReply> NakamaV2Core::WritePlayerDataUnderLock(std::string key, std::string jsonData)
{
    if (co_await AssertSession(false) != EAssertSessionResult::Succeeded)
    {
        co_return Reply(false, NO_SESSION);
    }
    auto client = mClient;
    const std::optional<NakamaSession> session = mSession;
    using WriteResult = NakamaResult<std::vector<NakamaStorageAck>>;
    WriteResult acks = WriteResult::Fail(!client ? MissingClient() : MissingSession());
    if (client && session)
    {
        std::vector<NakamaWriteStorageObject> objects;
        // No user id is given here, unlike when reading: the session alone tells the server whose
        // object this is. The text is passed on without being checked as JSON.
        objects.push_back(NakamaWriteStorageObject{std::string(PLAYER_DATA_COLLECTION), key, jsonData});
        acks = co_await client->WriteStorageObjects(*session, std::move(objects));
    }
    if (!acks)
    {
        Log::Error("exception while saving player data.: " + acks.Error().Message);
        co_return Reply(false, "Could not save player data. Error: " + acks.Error().Message);
    }
    Log::Info("wrote " + std::to_string(acks.Value().size()) + " storage objects");
    co_return Reply(true, "ok");
}

engine::Task<BackendReply> NakamaV2Core::RefreshAccount()
{
    co_await mCallSemaphore.Acquire();
    BackendReply reply = co_await RefreshAccountUnderLock();
    mCallSemaphore.Release();
    co_return reply;
}

engine::Task<BackendReply> NakamaV2Core::RefreshAccountUnderLock()
{
    if (co_await AssertSession(false) != EAssertSessionResult::Succeeded)
    {
        co_return Reply(false, NO_SESSION);
    }
    auto client = mClient;
    const std::optional<NakamaSession> session = mSession;
    NakamaResult<NakamaAccount> account =
        NakamaResult<NakamaAccount>::Fail(!client ? MissingClient() : MissingSession());
    if (client && session)
    {
        account = co_await client->GetAccount(*session);
    }
    if (!account)
    {
        co_return Reply(false, account.Error().Message);
    }
    if (PlayerData* player = Player())
    {
        // The only thing taken from the answer. It lets the game notice an address verified since
        // the login without a new session; name and user id stay as AdoptSession set them.
        player->IsConfirmed = !account.Value().VerifyTime.empty();
    }
    co_return Reply(true, "ok");
}

// ---- Notifications ----

Notification NakamaV2Core::ToNotification(const NakamaNotification& item)
{
    Notification n;
    n.Id = item.Id;
    n.Subject = item.Subject;
    n.Content = item.Content;
    n.Code = item.Code;
    n.SenderId = item.SenderId;
    // An unreadable time does not cost the player the notification: it is kept with its default
    // creation date and a warning. A missing time is passed over silently.
    if (auto created = DateTime::Parse(item.CreateTime))
    {
        n.CreationDate = created.Value();
    }
    else if (!item.CreateTime.empty())
    {
        Log::Warning("notification " + item.Id + " has an unreadable creation time");
    }
    // A code above 206 keeps its number as an unnamed type value.
    constexpr std::int64_t INT32_LIMIT = std::numeric_limits<std::int32_t>::max();
    // Codes up to System all become System. With System at 206, code 150 becomes System, 300 stays
    // 300, and 5000000000 is cut to 2147483647, since the number must be brought into the 32-bit
    // range before the cast.
    n.NotificationType = item.Code > static_cast<std::int64_t>(ENotificationType::System)
                             ? static_cast<ENotificationType>(std::min(item.Code, INT32_LIMIT))
                             : ENotificationType::System;
    return n;
}

// Sets noSession only to true and never to false, so the caller must start it at false. It tells a
// missing session apart from a listing that failed.
engine::Task<BackendReply> NakamaV2Core::ListNotificationsUnderLock(std::vector<Notification>* into, bool* noSession)
{
    if (co_await AssertSession(false) != EAssertSessionResult::Succeeded)
    {
        *noSession = true;
        co_return Reply(false, NO_SESSION);
    }
    const std::int64_t start = mEnv.WallMilliseconds();
    auto client = mClient;
    const std::optional<NakamaSession> session = mSession;
    using ListResult = NakamaResult<std::vector<NakamaNotification>>;
    ListResult items = ListResult::Fail(!client ? MissingClient() : MissingSession());
    if (client && session)
    {
        items = co_await client->ListNotifications(*session, NOTIFICATION_PAGE, "");
    }
    if (!items)
    {
        co_return Reply(false, items.Error().Message);
    }
    // Reached only after a successful listing; on a failure the caller's list stays as it was.
    into->clear();
    for (const NakamaNotification& item : items.Value())
    {
        into->push_back(ToNotification(item));
    }
    RecordDuration("getnotifications", start);
    co_return Reply(true, "ok");
}

void NakamaV2Core::GetNotifications(ResultCallback callback)
{
    if (!StartDetached(RunGetNotifications(callback)) && callback)
    {
        callback(false, "no frame loop");
    }
}

engine::Task<void> NakamaV2Core::RunGetNotifications(ResultCallback callback)
{
    co_await mCallSemaphore.Acquire();
    std::vector<Notification> listed;
    bool noSession = false;
    BackendReply reply = co_await ListNotificationsUnderLock(&listed, &noSession);
    // The player's list changes only when the listing succeeded.
    if (reply.Success())
    {
        if (PlayerData* player = Player())
        {
            // Done while the lock is still held. RunDeleteNotification edits the same list under
            // the lock, so a deletion cannot slip in between the listing and this replacement.
            player->Notifications = std::move(listed);
        }
    }
    // Released before the callback runs, so that the callback can start a further call without
    // waiting for this one.
    mCallSemaphore.Release();
    if (callback)
    {
        callback(reply.Success(), reply.Message());
    }
}

// Hands the list to the caller and leaves the player's record alone, unlike the callback form. An
// empty list means that there are no notifications, while nullopt means that the listing failed.
engine::Task<std::optional<IBackendService::NotificationList>> NakamaV2Core::GetNotifications()
{
    co_await mCallSemaphore.Acquire();
    std::vector<Notification> listed;
    bool noSession = false;
    BackendReply reply = co_await ListNotificationsUnderLock(&listed, &noSession);
    mCallSemaphore.Release();
    if (!reply.Success())
    {
        // A missing session is not logged here, because AssertSession has already written its
        // reason.
        if (!noSession)
        {
            Log::Error("exception while getting notifications: " + reply.Message());
        }
        co_return std::nullopt;
    }
    co_return std::optional<NotificationList>(std::move(listed));
}

void NakamaV2Core::DeleteNotification(std::string id, ResultCallback callback)
{
    if (!StartDetached(RunDeleteNotification(std::move(id), callback)) && callback)
    {
        callback(false, "no frame loop");
    }
}

engine::Task<void> NakamaV2Core::RunDeleteNotification(std::string id, ResultCallback callback)
{
    co_await mCallSemaphore.Acquire();
    BackendReply reply = co_await DeleteNotificationUnderLock(std::move(id));
    mCallSemaphore.Release();
    if (callback)
    {
        callback(reply.Success(), reply.Message());
    }
}

engine::Task<BackendReply> NakamaV2Core::DeleteNotificationUnderLock(std::string id)
{
    if (co_await AssertSession(false) != EAssertSessionResult::Succeeded)
    {
        co_return Reply(false, NO_SESSION);
    }
    const std::int64_t start = mEnv.WallMilliseconds();
    auto client = mClient;
    const std::optional<NakamaSession> session = mSession;
    using DeleteResult = NakamaResult<NakamaDone>;
    DeleteResult done = DeleteResult::Fail(!client ? MissingClient() : MissingSession());
    if (client && session)
    {
        // The id is copied into the one-element list, since it is needed again below for the local
        // removal.
        done = co_await client->DeleteNotifications(*session, std::vector<std::string>(1, id));
    }
    if (!done)
    {
        co_return Reply(false, done.Error().Message);
    }
    if (PlayerData* player = Player())
    {
        // Removed locally only after the server has confirmed, so a failed request leaves the
        // notification visible and it can be deleted again.
        player->DeleteNotification(id);
    }
    RecordDuration("deletenotifications", start);
    co_return Reply(true, "");
}

} // namespace korveld
