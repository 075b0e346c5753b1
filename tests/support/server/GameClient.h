#pragma once

#include "tests/support/server/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace korveld::test
{

/// A player account on a test server.
struct Player
{
    std::string Email;
    std::string Name;
    std::string Password;
    std::string Token;
    std::string Id;
};

/// The answer of one game RPC.
struct RpcAnswer
{
    int Status = 0;
    /// The reply payload text (on success).
    std::string Payload;
    /// The payload parsed as JSON (discarded when it is not JSON, empty text included).
    nlohmann::json Json;
    /// The refusal's message and code (on failure).
    std::string Message;
    int Code = 0;

    bool Ok() const { return Status == 200; }
};

/// Calls the game's RPCs on a test server as the game client does: payloads as JSON strings, every scalar written
/// as a JSON string.
class GameClient
{
public:
    /// The password every test player gets.
    static constexpr const char* PASSWORD = "s3cretpass";
    /// The course of the seed's sample downhill, super-G and slalom, and the seeded competitions.
    static constexpr const char* SAMPLE_DOWNHILL = "5a3f0c1e-0d0a-4c0e-8a01-000000000001";
    static constexpr const char* SAMPLE_SUPERG = "5a3f0c1e-0d0a-4c0e-8a01-000000000002";
    static constexpr const char* SAMPLE_SLALOM = "5a3f0c1e-0d0a-4c0e-8a01-000000000003";
    static constexpr const char* OPENING_CUP = "7c1d2e3f-4a5b-4c6d-8e7f-000000000101";
    static constexpr const char* SAMPLE_CLASSICS = "7c1d2e3f-4a5b-4c6d-8e7f-000000000102";
    static constexpr const char* FIRST_TURNS = "7c1d2e3f-4a5b-4c6d-8e7f-000000000103";
    static constexpr const char* NIL_ID = "00000000-0000-0000-0000-000000000000";
    /// A version 3 course of 13 control points, 15 m wide (a downhill course).
    static const std::string& TestCourse();

    explicit GameClient(ServerProcess& server) : mServer(server) {}

    /// Registers `name` (e-mail `name`@example.com), confirmed unless told otherwise.
    Player Register(const std::string& name, bool confirmed = true) const;
    /// Logs in again; the player gets a fresh token.
    void Relogin(Player& player) const;
    /// The shared guest account of the installation settings.
    Player Guest() const;
    /// The trainer's user id.
    std::string TrainerId() const;

    /// Calls `id` with the JSON text of `payload` (an object whose scalars the caller writes as strings).
    RpcAnswer Call(const Player& player, const std::string& id, const nlohmann::json& payload) const;
    RpcAnswer CallText(const Player& player, const std::string& id, const std::string& payload) const;

    /// The player's item counts from "inventory_get".
    std::map<int, int> Inventory(const Player& player) const;
    /// The player's notifications, oldest first.
    nlohmann::json Notifications(const Player& player) const;

    ServerProcess& Server() const { return mServer; }

private:
    ServerProcess& mServer;
};

} // namespace korveld::test
