#pragma once

#include "engine/async/Semaphore.h"
#include "engine/async/TaskScope.h"
#include "engine/math/Random.h"
#include "game/backend/NakamaClient.h"
#include "game/backend/NakamaSession.h"
#include "game/backend/api/IBackendService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::engine
{
class CredentialStore;
class HttpClient;
class Scheduler;
} // namespace korveld::engine

namespace korveld
{

class PlayerData;
class StatsAggregator;

/// The game's client of the game server. It uses one node of the active server entry at a time (moving to the
/// next one when a node does not answer), logs in and registers by e-mail, keeps the session token in the
/// credential store, asserts a usable session before every call (restoring it from the token or logging in again
/// with the remembered login), asks its owner what to do while the device is offline, and runs RPCs, player
/// storage, notification and account calls one at a time behind its call lock.
///
/// Every operation ends in a `BackendReply` or a callback called once, on the main thread, whatever the server or
/// the network does: each request ends within the request time-out (measured on the injected clock, polled once
/// per frame), and the call lock is released exactly once on every path out. Failures never escape as errors.
///
/// Secrets stay out of the log: neither the token, nor the password, nor the server or HTTP key, nor the e-mail
/// address is written to any log line. The token lives only in the credential store ("sessionId"); the login is
/// remembered in memory only.
///
/// Asynchronous operations are member coroutines: the instance must outlive every call it has running (the
/// scene component owns one for the life of the menu scene; harnesses own theirs). Calls whose result nobody
/// awaits (CallRpc, the callback forms, the reconnect after a resume) run in the instance's own task scope and are
/// cancelled with it.
class NakamaV2Core final : public IBackendService
{
public:
    /// Outcome of the session check before every backend call (stored values).
    enum class EAssertSessionResult : std::int32_t
    {
        Succeeded = 0,
        NoInternet = 1,
        CouldNotReestablish = 2,
    };

    /// Name of the stored token's entry in the credential store.
    static constexpr std::string_view KEY_SESSION_ID = "sessionId";
    /// Collection of the player's storage objects.
    static constexpr std::string_view PLAYER_DATA_COLLECTION = "playerdata";
    /// Tries of an RPC (the first and two retries with a fresh login).
    static constexpr int RPC_TRIES = 3;
    /// One page of notifications.
    static constexpr int NOTIFICATION_PAGE = 100;
    /// Longest wait for another session assertion, focused seconds.
    static constexpr double ASSERT_WAIT_SECONDS = 5.0;
    /// Pause between two network checks while the owner asks to retry, real seconds.
    static constexpr double NETWORK_RETRY_SECONDS = 1.0;
    /// Default whole-request time-out, seconds: long enough for a megabyte of course data on a slow link, short
    /// enough that no screen waits long on a dead node.
    static constexpr double DEFAULT_REQUEST_TIMEOUT_SECONDS = 15.0;

    /// What the client takes from its surroundings. Every member left empty gets the application's default.
    struct Environment
    {
        /// Where the session token is kept (default: the settings' store, else the platform's credential file).
        engine::CredentialStore* Credentials = nullptr;
        /// The HTTP client the requests go through (default: one of its own).
        std::shared_ptr<engine::HttpClient> Http;
        /// Seconds on which request time-outs run (default: the frame loop's real time).
        std::function<double()> Realtime;
        /// Focused seconds for the wait between assertions (default: the resource service's focused time).
        std::function<double()> FocusedTime;
        /// Unix seconds for session expiry (default: the system clock).
        std::function<std::int64_t()> UnixSeconds;
        /// Wall-clock milliseconds for call durations (default: the system clock).
        std::function<std::int64_t()> WallMilliseconds;
        /// Whether the device reports a network connection (default: the platform's reachability).
        std::function<bool()> NetworkReachable;
        /// Scheduler of the calls nobody awaits (default: the current scene manager's).
        engine::Scheduler* Scheduler = nullptr;
        /// Seed of the first node choice (0: random).
        std::uint64_t NodeSeed = 0;
        double RequestTimeoutSeconds = DEFAULT_REQUEST_TIMEOUT_SECONDS;
        /// The application's version text (default: the installation's).
        std::string AppVersion;
    };

    /// A client with a free call lock, no node and no remembered login, on the application's defaults.
    NakamaV2Core();
    explicit NakamaV2Core(Environment environment);
    ~NakamaV2Core() override;
    NakamaV2Core(const NakamaV2Core&) = delete;
    NakamaV2Core& operator=(const NakamaV2Core&) = delete;

    /// The value the client sends as "appversion" for a version text: the part after the last "." (the whole
    /// text without a dot), "invalid" when the text holds no part at all.
    static std::string AppVersionOf(std::string_view version);

    // ---- IBackendService ----

    void Init(StateService* state, const ServerDB::ServerConfig* serverConfig,
              LogoutCallback onUnrecoverableLogoutCallback, NotificationCallback onNotification,
              NoNetworkCallback onNoNetwork) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    std::int32_t GetServerNode() const override { return mActiveNode; }
    void Update(engine::Component* caller) override;
    bool IsLoggedIn() const override { return mIsLoggedIn; }
    engine::Task<BackendReply> TryLoginByCachedSession() override;
    engine::Task<BackendReply> LoginEmailPassword(std::string email, std::string password) override;
    engine::Task<BackendReply> RegisterEmailPassword(std::string email, std::string password,
                                                     std::string username) override;
    void Logout(ResultCallback logoutResultCallback = {}) override;
    engine::Task<BackendReply> RefreshAccount() override;
    engine::Task<BackendReply> Reauthenticate(std::string password) override;
    engine::Task<BackendReply> GetPlayerData(std::string key) override;
    engine::Task<BackendReply> SetPlayerData(std::string key, std::string jsonData) override;
    void CallRpc(std::string name, std::string payload, ResultCallback callback = {}) override;
    engine::Task<BackendReply> CallRpcAsync(std::string rpcName, std::string payload) override;
    engine::Task<BackendReply> CallRpcAsync(std::string name, RpcParams parameters) override;
    void GetNotifications(ResultCallback callback) override;
    engine::Task<std::optional<NotificationList>> GetNotifications() override;
    void DeleteNotification(std::string id, ResultCallback callback = {}) override;
    engine::Task<BackendReply> CallHttpAsync(std::string rpcName, std::string payload) override;

    // ---- Session handling used by the calls and the owner ----

    /// Makes sure a usable session exists before a call: the current one while it has not expired (unless
    /// `forceRefresh`), else one restored from the stored token, else a fresh login with the remembered login.
    engine::Task<EAssertSessionResult> AssertSession(bool forceRefresh);
    /// Drops the session and the logged-in flag; the remembered login and the stored token stay.
    void Disconnect() override;
    /// Re-establishes the session after a resume; a failure goes to the critical-error callback.
    engine::Task<void> Reconnect();
    /// Paused: disconnects. Resumed: reconnects (without waiting) when a login is remembered. Nothing before Init.
    void OnApplicationPause(bool paused);
    /// Disconnects when a session exists.
    void OnApplicationQuit();
    /// Attaches the aggregator that receives call durations (seconds); null detaches it. Not owned.
    void SetStatsAggregator(StatsAggregator* aggregator) { mStatsAggregator = aggregator; }
    /// True when both parts of the remembered login are set.
    bool WasLoggedIn() const { return !mLogin.empty() && !mPass.empty(); }

    // ---- Queries ----

    bool IsInitialized() const { return mInitialized; }
    const ServerDB::ServerConfig& ActiveServerConfig() const { return mActiveServerConfig; }
    /// The session in use, or null.
    const NakamaSession* Session() const { return mSession ? &*mSession : nullptr; }
    /// True while a session assertion runs.
    bool IsAssertingSession() const { return mIsAssertingSession; }
    /// True while an operation holds the call lock.
    bool IsCallLockTaken() const { return mCallSemaphore.IsTaken(); }

private:
    /// Clears the running mark of a session assertion however its frame ends (also when its task is cancelled).
    class AssertingMark;

    engine::Task<bool> AssertInternetReachability();
    /// Session becomes current, token stored, player name and id set, account read (confirmation). A failure
    /// of the account read is answered; the session stays adopted.
    engine::Task<NakamaResult<NakamaDone>> AdoptSession(NakamaSession session);
    engine::Task<BackendReply> RpcUnderLock(std::string rpcName, std::string payload);
    engine::Task<BackendReply> ReadPlayerDataUnderLock(std::string key);
    engine::Task<BackendReply> WritePlayerDataUnderLock(std::string key, std::string jsonData);
    engine::Task<BackendReply> RefreshAccountUnderLock();
    /// Lists into `into`; `noSession` is set when no session could be established.
    engine::Task<BackendReply> ListNotificationsUnderLock(std::vector<Notification>* into, bool* noSession);
    engine::Task<BackendReply> DeleteNotificationUnderLock(std::string id);
    engine::Task<void> RunRpc(std::string name, std::string payload, ResultCallback callback);
    engine::Task<void> RunGetNotifications(ResultCallback callback);
    engine::Task<void> RunDeleteNotification(std::string id, ResultCallback callback);
    /// Starts `task` in the instance's scope; false (task dropped, logged) when there is no scheduler.
    bool StartDetached(engine::Task<void> task);

    void SetLoggedIn(bool loggedIn);
    void StoreToken(const std::string& token);
    void DeleteToken();
    engine::CredentialStore* Credentials();
    PlayerData* Player() const;
    std::size_t NodeCount() const { return mActiveServerConfig.Hostnames.size(); }
    /// Records the time since `startMilliseconds` under `series` when an aggregator is attached.
    void RecordDuration(std::string_view series, std::int64_t startMilliseconds);
    std::string LocalTimeText(std::int64_t unixSeconds) const;
    static Notification ToNotification(const NakamaNotification& item);

    Environment mEnv;
    std::unique_ptr<engine::CredentialStore> mOwnedCredentials;
    engine::Random mRandom;

    std::shared_ptr<NakamaClient> mClient;
    std::optional<NakamaSession> mSession;
    ServerDB::ServerConfig mActiveServerConfig;
    std::int32_t mActiveNode = -1;
    StateService* mState = nullptr;
    bool mInitialized = false;
    bool mIsLoggedIn = false;
    std::string mLogin;
    std::string mPass;
    /// The e-mail address of the account last read (a session restored from its token has no remembered login).
    std::string mAccountEmail;
    StatsAggregator* mStatsAggregator = nullptr;
    bool mIsAssertingSession = false;
    engine::Semaphore mCallSemaphore;
    LogoutCallback OnUnrecoverableLogoutCallback;
    NotificationCallback OnNotification;
    NoNetworkCallback OnNoNetworkCallback;

    // Declared last: destroyed first, so detached calls are cancelled while the members above still exist.
    engine::TaskScope mScope;
};

} // namespace korveld
