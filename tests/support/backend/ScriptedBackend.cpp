#include "tests/support/backend/ScriptedBackend.h"

namespace korveld::testing
{

void ScriptedBackend::Reply(const std::string& rpc, bool success, std::string message, int frames)
{
    mReplies[rpc].push_back(Scripted{success, std::move(message), frames});
}

std::vector<ScriptedBackend::Call> ScriptedBackend::CallsOf(const std::string& rpc) const
{
    std::vector<Call> out;
    for (const Call& call : mCalls)
    {
        if (rpc.empty() || call.Name == rpc)
        {
            out.push_back(call);
        }
    }
    return out;
}

std::size_t ScriptedBackend::PendingReplies() const
{
    std::size_t count = 0;
    for (const auto& [name, replies] : mReplies)
    {
        count += replies.size();
    }
    return count;
}

engine::Task<BackendReply> ScriptedBackend::Deliver(Scripted reply)
{
    for (int i = 0; i < reply.Frames; ++i)
    {
        co_await engine::NextFrame();
    }
    co_return BackendReply(reply.Success, std::move(reply.Message));
}

engine::Task<BackendReply> ScriptedBackend::CallRpcAsync(std::string rpcName, std::string payload)
{
    mCalls.push_back(Call{rpcName, std::move(payload)});
    Calls.push_back("CallRpcAsync:" + rpcName);
    auto& queue = mReplies[rpcName];
    if (queue.empty())
    {
        return Deliver(Scripted{false, NO_REPLY, 0});
    }
    Scripted next = std::move(queue.front());
    queue.pop_front();
    return Deliver(std::move(next));
}

engine::Task<BackendReply> ScriptedBackend::CallRpcAsync(std::string name, RpcParams parameters)
{
    return CallRpcAsync(std::move(name), parameters.Json());
}

} // namespace korveld::testing
