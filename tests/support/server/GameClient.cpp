/*
 * Acts as game clients towards a test server: it makes accounts, logs them in and sends RPCs with
 * the Player's Token. Most failures do not stop a call but show as an empty Token, Id or Payload,
 * so tests check those or the Status.
 */
#include "tests/support/server/GameClient.h"

#include <fstream>
#include <map>
#include <sstream>

namespace korveld::test
{

const std::string& GameClient::TestCourse()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string text =
        "AwAAAAQAAAAAAAAADQAAALg1F8OxfelE7K4tRAAAcEEAAAAAAACQOxPD+zzpRNhwLkQAAHBBAAAAAAAAEJTnwlBQ50TsjzREAABwQQEAAAAA"
        "AEBhIMI7FeNEBB02RAAAcEEBAAAAAADAStdBoCLgRLzoL0QAAHBBAQAAAAAA0LiHQhcV30RQ4CtEAABwQQEAWy9ZP9CpAEMf89tE3EkvRAAA"
        "cEEBAAAAAABATnVDFeTVRLxZQEQAAHBBAQEAAAAAmL2hQ5zF0kTMWElEAABwQQEA+h5eP6ARykNADNFEJBtIRAAAcEEBAAAAAABo6u9D+2vP"
        "RDjvRUQAAHBBAQAAAAAApLwORL/vzUSwNFhEAABwQQABAAAAANS5D0RP581EYPhYRAAAcEEAAAAAAAAAAAAA";
    return text;
}

Player GameClient::Register(const std::string& name, bool confirmed) const
{
    Player player;
    player.Name = name;
    player.Email = name + "@example.com";
    player.Password = PASSWORD;
    HttpResult result = mServer.Authenticate(player.Email, player.Password, true, name);
    if (result.Status == 200 && result.Json.is_object())
    {
        player.Token = result.Json.value("token", "");
    }
    // The id is not taken from the first answer, so the new token is used to ask for it. This
    // request goes out even if no token came back, and Id stays empty unless the answer has a
    // user.
    HttpResult account = mServer.Get("/v2/account", ServerProcess::Bearer(player.Token));
    if (account.Json.is_object() && account.Json.contains("user"))
    {
        player.Id = account.Json["user"].value("id", "");
    }
    if (confirmed)
    {
        mServer.TestControl("account", {{"email", player.Email}, {"verified", true}});
    }
    return player;
}

void GameClient::Relogin(Player& player) const
{
    // A failed login clears the old token, so a stale one is not used by mistake.
    player.Token = mServer.Login(player.Email, player.Password, false).value_or("");
}

Player GameClient::Guest() const
{
    std::ifstream in(mServer.InstallationFile());
    std::stringstream text;
    text << in.rdbuf();
    // The false turns parse exceptions off: a missing file or broken text gives a discarded value,
    // is_object() fails, and the login is tried with empty credentials.
    nlohmann::json settings = nlohmann::json::parse(text.str(), nullptr, false);
    Player guest;
    guest.Name = "Guest";
    if (settings.is_object())
    {
        guest.Email = settings.value("guestUser", "");
        guest.Password = settings.value("guestPass", "");
    }
    guest.Token = mServer.Login(guest.Email, guest.Password, false).value_or("");
    return guest;
}

std::string GameClient::TrainerId() const
{
    std::ifstream in(mServer.InstallationFile());
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json settings = nlohmann::json::parse(text.str(), nullptr, false);
    return settings.is_object() ? settings.value("trainerId", "") : "";
}

RpcAnswer GameClient::CallText(const Player& player, const std::string& id, const std::string& payload) const
{
    HttpResult result = mServer.Rpc(player.Token, id, payload);
    RpcAnswer answer;
    answer.Status = result.Status;
    if (result.Json.is_object())
    {
        answer.Payload = result.Json.value("payload", "");
        answer.Message = result.Json.value("message", "");
        answer.Code = result.Json.value("code", 0);
    }
    // The payload is JSON text inside the JSON reply, so it is parsed on its own. An empty payload
    // gives a discarded value, not null.
    answer.Json = nlohmann::json::parse(answer.Payload, nullptr, false);
    return answer;
}

RpcAnswer GameClient::Call(const Player& player, const std::string& id, const nlohmann::json& payload) const
{
    return CallText(player, id, payload.dump());
}

std::map<int, int> GameClient::Inventory(const Player& player) const
{
    std::map<int, int> counts;
    RpcAnswer answer = CallText(player, "inventory_get", "{}");
    if (answer.Json.is_array())
    {
        for (const auto& entry : answer.Json)
        {
            // Ids and counts are read as strings: "12" and "3" give counts[12] = 3. A missing id
            // lands under -1, a missing count is 0, a repeated id keeps its last count, and stoi
            // throws on text without a leading number.
            counts[std::stoi(entry.value("itemid", "-1"))] = std::stoi(entry.value("count", "0"));
        }
    }
    return counts;
}

nlohmann::json GameClient::Notifications(const Player& player) const
{
    HttpResult result = mServer.Get("/v2/notification?limit=100", ServerProcess::Bearer(player.Token));
    return result.Json.is_object() ? result.Json.value("notifications", nlohmann::json::array())
                                   : nlohmann::json::array();
}

} // namespace korveld::test
