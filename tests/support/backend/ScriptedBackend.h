#pragma once

#include "game/backend/api/IBackendService.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korveld::testing
{

/// A backend service for controller tests that answers from a script: queued replies per RPC name, each after its
/// number of frames, so tests get exact payloads, failures and answers arriving in a chosen order (a name with
/// nothing queued answers (false, NO_REPLY)); a player storage map, a notification list and queued login replies.
/// Every call is recorded with its payload. Asynchronous calls answer at once, or after `ReplyFrames` frames;
/// callback forms answer at once.
class ScriptedBackend final : public IBackendService
{
public:
    static constexpr const char* NO_REPLY = "no scripted reply";

    struct Call
    {
        /// "CallRpcAsync", "CallRpc", "GetPlayerData", "SetPlayerData", "LoginEmailPassword", ...
        std::string Operation;
        /// The RPC name or storage key; empty for other operations.
        std::string Name;
        /// The payload text as the backend would send it (RpcParams without "appversion"), or the stored value.
        std::string Payload;
    };

    /// Queues the next answer of `rpc`, given after `frames` frames (0: at once, without suspending; -1:
    /// `ReplyFrames`). The callback form of a call answers at once in every case.
    void Reply(const std::string& rpc, bool success, std::string message, int frames = -1);
    /// The RPC calls (both forms) of `rpc`, all RPC calls when empty, in order.
    std::vector<Call> CallsOf(const std::string& rpc = "") const;
    /// The calls of one operation (and name, when given), in order.
    std::vector<Call> OperationCalls(const std::string& operation, const std::string& name = "") const;
    /// Number of RPC calls of that name (both forms).
    int RpcCount(const std::string& rpc) const;
    /// Scripted replies not used yet.
    std::size_t PendingReplies() const;
    /// Payload of the last RPC call of that name; empty when there was none.
    std::string LastPayload(const std::string& rpc) const;

    void Init(StateService* state, const ServerDB::ServerConfig* serverConfig, LogoutCallback, NotificationCallback,
              NoNetworkCallback) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    std::int32_t GetServerNode() const override { return 0; }
    void Update(engine::Component*) override {}
    bool IsLoggedIn() const override { return LoggedIn; }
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

    std::vector<Call> Calls;
    /// Frames each asynchronous answer waits (0: at once).
    int ReplyFrames = 0;

    /// The account a successful login or registration sets on the player record.
    std::string AccountName = "anna";
    std::string AccountId = "3f2a6c1e-8b7d-4e9a-a1c2-5d6e7f809a1b";
    bool AccountConfirmed = true;
    /// Queued answers of the login operations (login, registration, cached session); empty: (true, "ok").
    std::deque<BackendReply> LoginReplies;
    /// Queued answers of Reauthenticate; empty: (true, "ok").
    std::deque<BackendReply> ReauthReplies;
    bool LoggedIn = false;

    /// The player's storage; a missing key reads as "".
    std::map<std::string, std::string> Storage;
    /// When set, reads (and writes) fail with this text.
    std::optional<std::string> StorageReadFailure;
    std::optional<std::string> StorageWriteFailure;

    /// The server's notifications; none: listing fails with "no session".
    std::optional<std::vector<Notification>> ServerNotifications = std::vector<Notification>{};
    /// When set, deletions fail with this text.
    std::optional<std::string> DeleteFailure;

private:
    struct Scripted
    {
        BackendReply Reply;
        int Frames = -1;
    };
    /// Answers after `frames` frames (-1: `ReplyFrames`).
    engine::Task<BackendReply> Answer(BackendReply reply, int frames = -1);
    Scripted NextRpcReply(const std::string& name);
    BackendReply NextLoginReply();
    /// Records the call and answers the next login reply, setting the account on success.
    engine::Task<BackendReply> SignIn(std::string operation, std::string name, std::string payload);

    StateService* mState = nullptr;
    std::map<std::string, std::deque<Scripted>> mReplies;
};

} // namespace korveld::testing
