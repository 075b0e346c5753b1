#pragma once

#include "engine/async/Task.h"
#include "game/backend/api/BackendReply.h"
#include "game/backend/api/RpcParams.h"
#include "game/model/IService.h"
#include "game/model/Notification.h"
#include "game/model/ServerDB.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Component;
}

namespace korveld
{

class StateService;

/// The one interface through which the controllers and the menu reach the game server: server choice, login,
/// registration, session, RPCs (with a session or with the installation's HTTP key), player storage and
/// notifications.
///
/// Every asynchronous result is awaited by its caller and resumes on the main thread; every callback is called on
/// the main thread, exactly once per call. No operation fails by exception: each ends in a `BackendReply` (or a
/// callback with a success flag and a text), whatever the server or the network does, and within the client's
/// request time-out.
class IBackendService : public IService
{
public:
    /// Receives the text of an unrecoverable logout (a session that could not be re-established).
    using LogoutCallback = std::function<void(const std::string&)>;
    using NotificationCallback = std::function<void(const Notification&)>;
    /// Asked while the device has no network: true to check again after a second, false to give up.
    using NoNetworkCallback = std::function<engine::Task<bool>()>;
    /// Success flag and text of an operation that reports through a callback.
    using ResultCallback = std::function<void(bool, const std::string&)>;
    using NotificationList = std::vector<Notification>;

    ~IBackendService() override = default;

    /// Keeps the state and the three callbacks and selects `serverConfig` (copied; null selects nothing until
    /// SelectServer is called). Afterwards the client is initialised and logged out.
    virtual void Init(StateService* state, const ServerDB::ServerConfig* serverConfig,
                      LogoutCallback onUnrecoverableLogoutCallback, NotificationCallback onNotification,
                      NoNetworkCallback onNoNetwork) = 0;
    /// Drops the session and connects to a node of `serverConfig` (the next node of the entry's host names).
    virtual void SelectServer(const ServerDB::ServerConfig& serverConfig) = 0;
    /// Index of the node in use in the active entry's host names; -1 before the first choice.
    virtual std::int32_t GetServerNode() const = 0;
    /// Per-frame entry point; does nothing.
    virtual void Update(engine::Component* caller) = 0;
    virtual bool IsLoggedIn() const = 0;
    /// Re-establishes the session from the stored token or the remembered login: (true, "ok") or
    /// (false, "session expired").
    virtual engine::Task<BackendReply> TryLoginByCachedSession() = 0;
    virtual engine::Task<BackendReply> LoginEmailPassword(std::string email, std::string password) = 0;
    virtual engine::Task<BackendReply> RegisterEmailPassword(std::string email, std::string password,
                                                             std::string username) = 0;
    /// Drops the session, the remembered login and the stored token; the callback, when given, gets (true, "ok").
    virtual void Logout(ResultCallback logoutResultCallback = {}) = 0;
    /// Drops the game-server session only; the remembered login stays (the return to the start page).
    virtual void Disconnect() {}
    /// Reads the account again (e-mail confirmation).
    virtual engine::Task<BackendReply> RefreshAccount() = 0;
    /// Proves the logged-in player's password by a fresh login with the account's e-mail address: (true, "ok")
    /// with the new session adopted and the remembered login updated, or (false, the reason) with the current
    /// session kept as it was. (false, "no session") while nobody is logged in.
    virtual engine::Task<BackendReply> Reauthenticate(std::string password) = 0;
    /// The player's stored value under `key` ("" when nothing is stored).
    virtual engine::Task<BackendReply> GetPlayerData(std::string key) = 0;
    virtual engine::Task<BackendReply> SetPlayerData(std::string key, std::string jsonData) = 0;
    /// CallRpcAsync with a payload text, without waiting; the callback, when given, gets the reply.
    virtual void CallRpc(std::string name, std::string payload, ResultCallback callback = {}) = 0;
    /// The RPC with the payload text as it stands (no "appversion" added).
    virtual engine::Task<BackendReply> CallRpcAsync(std::string rpcName, std::string payload) = 0;
    /// The RPC with the set's text after adding "appversion".
    virtual engine::Task<BackendReply> CallRpcAsync(std::string name, RpcParams parameters) = 0;
    /// Replaces the player's notification list with the first page of up to 100.
    virtual void GetNotifications(ResultCallback callback) = 0;
    /// The first page of up to 100 notifications, or none when they could not be listed.
    virtual engine::Task<std::optional<NotificationList>> GetNotifications() = 0;
    virtual void DeleteNotification(std::string id, ResultCallback callback = {}) = 0;
    /// An RPC made with the installation's HTTP key instead of a session.
    virtual engine::Task<BackendReply> CallHttpAsync(std::string rpcName, std::string payload) = 0;
};

} // namespace korveld
