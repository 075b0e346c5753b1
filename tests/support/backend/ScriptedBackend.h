#pragma once

#include "tests/support/backend/NullBackendService.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace korveld::testing
{

/// A backend whose RPCs answer what the test scripted, for controller tests that need exact payloads, failures and
/// answers arriving in a chosen order. Every RPC call is recorded with its payload text; each RPC name answers its
/// queued replies in order, each after its number of frames (0: at once, without suspending). An RPC with no reply
/// queued answers (false, NO_REPLY). Everything else behaves as NullBackendService.
class ScriptedBackend final : public NullBackendService
{
public:
    static constexpr const char* NO_REPLY = "no scripted reply";

    struct Call
    {
        std::string Name;
        /// The payload text as sent (the parameter set's JSON; "appversion" is the client's and is not added).
        std::string Payload;
    };

    /// Queues a reply for the next unanswered call of `rpc`.
    void Reply(const std::string& rpc, bool success, std::string message, int frames = 0);
    /// The calls of `rpc` (all calls when empty), in order.
    std::vector<Call> CallsOf(const std::string& rpc = "") const;
    /// Scripted replies not used yet.
    std::size_t PendingReplies() const;

    bool IsLoggedIn() const override { return true; }
    engine::Task<BackendReply> CallRpcAsync(std::string rpcName, std::string payload) override;
    engine::Task<BackendReply> CallRpcAsync(std::string name, RpcParams parameters) override;

private:
    struct Scripted
    {
        bool Success = false;
        std::string Message;
        int Frames = 0;
    };
    static engine::Task<BackendReply> Deliver(Scripted reply);

    std::map<std::string, std::deque<Scripted>> mReplies;
    std::vector<Call> mCalls;
};

} // namespace korveld::testing
