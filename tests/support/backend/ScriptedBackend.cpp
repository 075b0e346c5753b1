/*
 * Plays a backend from a script and keeps a log of what was asked. An operation first records
 * itself, then picks its outcome from a reply queue, the storage map or the notification list, and
 * hands it to a callback at once or to Answer, which can hold it back for some frames. Effects on
 * storage and login state happen at the call, not when the delayed answer arrives. Init must have
 * supplied the state before a login or notification call can change the player record.
 */
#include "tests/support/backend/ScriptedBackend.h"

#include "engine/async/Scheduler.h"
#include "game/core/StateService.h"

#include <algorithm>

namespace korveld::testing
{

namespace
{
// The prefix covers both "CallRpc" and "CallRpcAsync" but not "CallHttpAsync", so HTTP calls are
// missing from CallsOf, RpcCount and LastPayload. OperationCalls finds them.
bool IsRpc(const ScriptedBackend::Call& call)
{
    return call.Operation.rfind("CallRpc", 0) == 0;
}
} // namespace

void ScriptedBackend::Reply(const std::string& rpc, bool success, std::string message, int frames)
{
    mReplies[rpc].push_back(Scripted{BackendReply(success, std::move(message)), frames});
}

std::vector<ScriptedBackend::Call> ScriptedBackend::CallsOf(const std::string& rpc) const
{
    std::vector<Call> out;
    for (const Call& call : Calls)
    {
        if (IsRpc(call) && (rpc.empty() || call.Name == rpc))
        {
            out.push_back(call);
        }
    }
    return out;
}

std::vector<ScriptedBackend::Call> ScriptedBackend::OperationCalls(const std::string& operation,
                                                                   const std::string& name) const
{
    std::vector<Call> out;
    for (const Call& call : Calls)
    {
        if (call.Operation == operation && (name.empty() || call.Name == name))
        {
            out.push_back(call);
        }
    }
    return out;
}

int ScriptedBackend::RpcCount(const std::string& rpc) const
{
    return static_cast<int>(CallsOf(rpc).size());
}

// An empty result can also mean that the last call had an empty payload; RpcCount tells the two
// cases apart.
std::string ScriptedBackend::LastPayload(const std::string& rpc) const
{
    const std::vector<Call> calls = CallsOf(rpc);
    return calls.empty() ? "" : calls.back().Payload;
}

// Counts RPC and HTTP replies only; queued login and reauthentication replies are not included.
std::size_t ScriptedBackend::PendingReplies() const
{
    std::size_t count = 0;
    for (const auto& [name, replies] : mReplies)
    {
        count += replies.size();
    }
    return count;
}

engine::Task<BackendReply> ScriptedBackend::Answer(BackendReply reply, int frames)
{
    // A negative count falls back to ReplyFrames: with ReplyFrames at 2, -1 waits two frames,
    // while 0 skips the loop and never suspends.
    const int wait = frames < 0 ? ReplyFrames : frames;
    for (int frame = 0; frame < wait; ++frame)
    {
        co_await engine::NextFrame();
    }
    co_return reply;
}

// Replies to one name are used up in the order they were queued. CallRpc, CallRpcAsync and
// CallHttpAsync draw from the same queue, so a call of one form takes the reply meant for another.
ScriptedBackend::Scripted ScriptedBackend::NextRpcReply(const std::string& name)
{
    auto& queue = mReplies[name];
    if (queue.empty())
    {
        return Scripted{BackendReply(false, NO_REPLY), -1};
    }
    Scripted next = std::move(queue.front());
    queue.pop_front();
    return next;
}

BackendReply ScriptedBackend::NextLoginReply()
{
    if (LoginReplies.empty())
    {
        return BackendReply(true, "ok");
    }
    BackendReply reply = LoginReplies.front();
    LoginReplies.pop_front();
    return reply;
}

void ScriptedBackend::Init(StateService* state, const ServerDB::ServerConfig*, LogoutCallback, NotificationCallback,
                           NoNetworkCallback)
{
    mState = state;
    Calls.push_back({"Init", "", ""});
}

void ScriptedBackend::SelectServer(const ServerDB::ServerConfig& serverConfig)
{
    Calls.push_back({"SelectServer", serverConfig.Description, ""});
}

// Shared by the three login operations. The login flag and the player record change before the
// task is returned, so they are already visible while the answer still waits its frames. A failed
// reply clears LoggedIn, even after an earlier success, but leaves the player record as it was.
engine::Task<BackendReply> ScriptedBackend::SignIn(std::string operation, std::string name, std::string payload)
{
    Calls.push_back({std::move(operation), std::move(name), std::move(payload)});
    BackendReply reply = NextLoginReply();
    LoggedIn = reply.Success();
    if (reply.Success() && mState != nullptr)
    {
        mState->PlayerState.Name = AccountName;
        mState->PlayerState.PlayerId = AccountId;
        mState->PlayerState.IsConfirmed = AccountConfirmed;
    }
    return Answer(std::move(reply));
}

engine::Task<BackendReply> ScriptedBackend::TryLoginByCachedSession()
{
    return SignIn("TryLoginByCachedSession", "", "");
}

engine::Task<BackendReply> ScriptedBackend::LoginEmailPassword(std::string email, std::string)
{
    return SignIn("LoginEmailPassword", std::move(email), "");
}

// The user name is only recorded, as the payload. The player record gets AccountName, whatever
// name was registered.
engine::Task<BackendReply> ScriptedBackend::RegisterEmailPassword(std::string email, std::string, std::string username)
{
    return SignIn("RegisterEmailPassword", std::move(email), std::move(username));
}

void ScriptedBackend::Logout(ResultCallback callback)
{
    Calls.push_back({"Logout", "", ""});
    // Only the flag is cleared; the account stays in the player record.
    LoggedIn = false;
    if (callback)
    {
        callback(true, "ok");
    }
}

engine::Task<BackendReply> ScriptedBackend::RefreshAccount()
{
    Calls.push_back({"RefreshAccount", "", ""});
    return Answer(BackendReply(true, "ok"));
}

engine::Task<BackendReply> ScriptedBackend::Reauthenticate(std::string)
{
    Calls.push_back({"Reauthenticate", "", ""});
    // Success is the default and a queued reply replaces it. LoggedIn does not change either way.
    BackendReply reply(true, "ok");
    if (!ReauthReplies.empty())
    {
        reply = ReauthReplies.front();
        ReauthReplies.pop_front();
    }
    return Answer(std::move(reply));
}

engine::Task<BackendReply> ScriptedBackend::GetPlayerData(std::string key)
{
    Calls.push_back({"GetPlayerData", key, ""});
    if (StorageReadFailure)
    {
        return Answer(BackendReply(false, *StorageReadFailure));
    }
    auto found = Storage.find(key);
    // A missing key is a success with empty text, so callers see it just like a stored empty
    // string.
    return Answer(BackendReply(true, found != Storage.end() ? found->second : ""));
}

engine::Task<BackendReply> ScriptedBackend::SetPlayerData(std::string key, std::string jsonData)
{
    Calls.push_back({"SetPlayerData", key, jsonData});
    // A failing write is still recorded but leaves Storage untouched. Reads have a failure setting
    // of their own.
    if (StorageWriteFailure)
    {
        return Answer(BackendReply(false, *StorageWriteFailure));
    }
    Storage[key] = std::move(jsonData);
    return Answer(BackendReply(true, "ok"));
}

void ScriptedBackend::CallRpc(std::string name, std::string payload, ResultCallback callback)
{
    Calls.push_back({"CallRpc", name, std::move(payload)});
    // Takes a reply from the queue even without a callback, and ignores its frame count.
    const BackendReply reply = NextRpcReply(name).Reply;
    if (callback)
    {
        callback(reply.Success(), reply.Message());
    }
}

engine::Task<BackendReply> ScriptedBackend::CallRpcAsync(std::string rpcName, std::string payload)
{
    Calls.push_back({"CallRpcAsync", rpcName, std::move(payload)});
    Scripted next = NextRpcReply(rpcName);
    return Answer(std::move(next.Reply), next.Frames);
}

engine::Task<BackendReply> ScriptedBackend::CallRpcAsync(std::string name, RpcParams parameters)
{
    // Forwards to the string overload, which does the recording, so the call is logged once.
    return CallRpcAsync(std::move(name), parameters.Json());
}

void ScriptedBackend::GetNotifications(ResultCallback callback)
{
    Calls.push_back({"GetNotifications", "", ""});
    if (!ServerNotifications)
    {
        if (callback)
        {
            callback(false, "no session");
        }
        return;
    }
    if (mState != nullptr)
    {
        // Replaces the player's whole list with a copy of the server's. Without a server list the
        // function has returned above and the player's list is kept.
        mState->PlayerState.Notifications = *ServerNotifications;
    }
    if (callback)
    {
        callback(true, "ok");
    }
}

engine::Task<std::optional<IBackendService::NotificationList>> ScriptedBackend::GetNotifications()
{
    // Logged under another name than the callback form, so tests can tell them apart. This form
    // leaves the player record alone.
    Calls.push_back({"GetNotificationList", "", ""});
    for (int frame = 0; frame < ReplyFrames; ++frame)
    {
        co_await engine::NextFrame();
    }
    // Read after the wait, so a list changed during those frames is the one returned.
    co_return ServerNotifications;
}

void ScriptedBackend::DeleteNotification(std::string id, ResultCallback callback)
{
    Calls.push_back({"DeleteNotification", id, ""});
    if (DeleteFailure)
    {
        if (callback)
        {
            callback(false, *DeleteFailure);
        }
        return;
    }
    // The server's list and the player's copy are both updated, so a later listing does not bring
    // the notification back. An unknown id still counts as success.
    if (ServerNotifications)
    {
        std::erase_if(*ServerNotifications, [&](const Notification& n) { return n.Id == id; });
    }
    if (mState != nullptr)
    {
        mState->PlayerState.DeleteNotification(id);
    }
    if (callback)
    {
        callback(true, "");
    }
}

engine::Task<BackendReply> ScriptedBackend::CallHttpAsync(std::string rpcName, std::string payload)
{
    Calls.push_back({"CallHttpAsync", rpcName, std::move(payload)});
    Scripted next = NextRpcReply(rpcName);
    return Answer(std::move(next.Reply), next.Frames);
}

} // namespace korveld::testing
