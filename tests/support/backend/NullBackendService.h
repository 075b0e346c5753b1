#pragma once

#include "game/backend/api/IBackendService.h"

#include <string>
#include <vector>

namespace korveld::testing
{

/// A backend service that reaches no server: every asynchronous call answers (false, "no backend") at once, every
/// callback is called at once with that failure, and the calls are recorded by name. For tests of code that only
/// needs some backend (registries, controllers' offline paths).
class NullBackendService : public IBackendService
{
public:
    static constexpr const char* FAILURE = "no backend";

    void Init(StateService* state, const ServerDB::ServerConfig* serverConfig, LogoutCallback, NotificationCallback,
              NoNetworkCallback) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    std::int32_t GetServerNode() const override { return -1; }
    void Update(engine::Component*) override {}
    bool IsLoggedIn() const override { return false; }
    engine::Task<BackendReply> TryLoginByCachedSession() override;
    engine::Task<BackendReply> LoginEmailPassword(std::string email, std::string password) override;
    engine::Task<BackendReply> RegisterEmailPassword(std::string email, std::string password,
                                                     std::string username) override;
    void Logout(ResultCallback callback = {}) override;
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

    /// Names of the operations called, in order ("CallRpcAsync:track_get" for calls that name an RPC).
    std::vector<std::string> Calls;

private:
    engine::Task<BackendReply> Fail(std::string call);
};

} // namespace korveld::testing
