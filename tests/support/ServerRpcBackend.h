#pragma once

// A backend service whose RPCs one player calls on the local game server, answered at once; everything else is the
// null backend's (no server, failures answered at once). Link tests_support_backend and tests_support_server.

#include "game/backend/api/RpcParams.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/server/GameClient.h"

#include <optional>
#include <string>
#include <vector>

namespace korveld::test
{

class ServerRpcBackend : public testing::NullBackendService
{
public:
    engine::Task<BackendReply> CallRpcAsync(std::string rpcName, std::string payload) override
    {
        return Answer(std::move(rpcName), std::move(payload));
    }
    engine::Task<BackendReply> CallRpcAsync(std::string name, RpcParams parameters) override
    {
        return Answer(std::move(name), parameters.Json());
    }

    GameClient* Client = nullptr;
    test::Player Player;
    /// Refuse every call with this text (the server "down").
    std::optional<std::string> Refuse;
    /// The names of the RPCs called, in order.
    std::vector<std::string> Sent;

private:
    engine::Task<BackendReply> Answer(std::string name, std::string payload)
    {
        Sent.push_back(name);
        if (Refuse)
        {
            co_return BackendReply(false, *Refuse);
        }
        const RpcAnswer answer = Client->CallText(Player, name, payload);
        co_return answer.Ok() ? BackendReply(true, answer.Payload) : BackendReply(false, answer.Message);
    }
};

} // namespace korveld::test
