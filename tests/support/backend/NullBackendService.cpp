/*
 * Stands in for a backend that cannot be reached. Most asynchronous operations go through one
 * helper that records the call by name and returns a finished failure, while the callback forms
 * record the call and invoke the callback before they return. Arguments are dropped, except for a
 * key, RPC name or notification id, which is appended to the recorded name.
 */
#include "tests/support/backend/NullBackendService.h"

namespace korveld::testing
{

namespace
{
engine::Task<BackendReply> Failed()
{
    co_return BackendReply(false, NullBackendService::FAILURE);
}
} // namespace

// An ordinary function rather than a coroutine, so the recording does not depend on the returned
// task being run. Only Failed is a coroutine.
engine::Task<BackendReply> NullBackendService::Fail(std::string call)
{
    // Recorded when called, not when awaited.
    Calls.push_back(std::move(call));
    return Failed();
}

void NullBackendService::Init(StateService*, const ServerDB::ServerConfig*, LogoutCallback, NotificationCallback,
                              NoNetworkCallback)
{
    Calls.emplace_back("Init");
}

void NullBackendService::SelectServer(const ServerDB::ServerConfig&)
{
    Calls.emplace_back("SelectServer");
}

engine::Task<BackendReply> NullBackendService::TryLoginByCachedSession()
{
    return Fail("TryLoginByCachedSession");
}

engine::Task<BackendReply> NullBackendService::LoginEmailPassword(std::string, std::string)
{
    return Fail("LoginEmailPassword");
}

engine::Task<BackendReply> NullBackendService::RegisterEmailPassword(std::string, std::string, std::string)
{
    return Fail("RegisterEmailPassword");
}

// The one operation that reports success, so code that logs out can go on without a server.
void NullBackendService::Logout(ResultCallback callback)
{
    Calls.emplace_back("Logout");
    if (callback)
    {
        callback(true, "ok");
    }
}

engine::Task<BackendReply> NullBackendService::RefreshAccount()
{
    return Fail("RefreshAccount");
}

engine::Task<BackendReply> NullBackendService::Reauthenticate(std::string)
{
    return Fail("Reauthenticate");
}

// The key becomes part of the record: reading "settings" is stored as "GetPlayerData:settings".
engine::Task<BackendReply> NullBackendService::GetPlayerData(std::string key)
{
    return Fail("GetPlayerData:" + key);
}

engine::Task<BackendReply> NullBackendService::SetPlayerData(std::string key, std::string)
{
    return Fail("SetPlayerData:" + key);
}

void NullBackendService::CallRpc(std::string name, std::string, ResultCallback callback)
{
    Calls.push_back("CallRpc:" + name);
    if (callback)
    {
        callback(false, FAILURE);
    }
}

engine::Task<BackendReply> NullBackendService::CallRpcAsync(std::string rpcName, std::string)
{
    return Fail("CallRpcAsync:" + rpcName);
}

// Records the same text as the overload with a string payload, so the list does not tell the two
// apart.
engine::Task<BackendReply> NullBackendService::CallRpcAsync(std::string name, RpcParams)
{
    return Fail("CallRpcAsync:" + name);
}

void NullBackendService::GetNotifications(ResultCallback callback)
{
    Calls.emplace_back("GetNotifications");
    if (callback)
    {
        callback(false, FAILURE);
    }
}

// A coroutine of its own, because its result is an optional list and not a BackendReply. The empty
// optional means that no list could be had, which differs from an empty list.
engine::Task<std::optional<IBackendService::NotificationList>> NullBackendService::GetNotifications()
{
    Calls.emplace_back("GetNotifications");
    co_return std::nullopt;
}

void NullBackendService::DeleteNotification(std::string id, ResultCallback callback)
{
    Calls.push_back("DeleteNotification:" + id);
    if (callback)
    {
        callback(false, FAILURE);
    }
}

engine::Task<BackendReply> NullBackendService::CallHttpAsync(std::string rpcName, std::string)
{
    return Fail("CallHttpAsync:" + rpcName);
}

} // namespace korveld::testing
