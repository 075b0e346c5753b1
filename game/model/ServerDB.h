#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// The list of game-server entries, set in a scene and found on first use.
class ServerDB : public engine::Component
{
public:
    /// One game-server entry. Keys and addresses are installation settings; nothing secret is authored here.
    class ServerConfig
    {
    public:
        std::string Description;
        /// Host names, tried in order.
        std::vector<std::string> Hosts;
        std::int32_t Port = 0;
        /// Connect with TLS.
        bool UseTls = false;
        /// The server key the client authenticates with (an installation setting).
        std::string ServerKey;
        /// Page addresses: password reset, user-name check, news feed.
        std::string PasswordResetUrl;
        std::string UserNameCheckUrl;
        std::string NewsUrl;
        /// An entry of the production server.
        bool Live = false;
    };

    ServerDB() = default;
    KV_COMPONENT_CLONE(ServerDB)

    /// The component of the loaded scenes; logs "could not find ServerDB" and answers null when there is none.
    static ServerDB* Get();
    /// Forgets the remembered component (test fixtures).
    static void ResetInstance();

    std::vector<ServerConfig> ServerConfigs;
};

} // namespace korveld
