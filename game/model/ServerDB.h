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
    /// One game-server entry: the hosts of one installation, how to reach them, the keys the client presents and
    /// the addresses of the installation's pages. Keys and addresses are installation settings; nothing secret is
    /// authored in scenes, and the keys are never logged or shown.
    class ServerConfig
    {
    public:
        /// Name of the entry (logged on connecting, shown in the settings).
        std::string Description;
        /// Host names of the installation's nodes; the client uses one at a time and moves to the next on
        /// connection failures. At least one.
        std::vector<std::string> Hostnames;
        /// Port of every node.
        std::uint32_t Port = 0;
        /// Connect with TLS.
        bool UseSSL = false;
        /// The server key presented on authentication.
        std::string ServerKey;
        /// The HTTP key, used for RPCs made without a session.
        std::string HttpKey;
        /// A production installation.
        bool Live = false;
        /// Address of the news feed.
        std::string NewsServerUrl;
        /// Not read by the game.
        std::string ConfigServerUrl;
        /// Not read by the game.
        std::string AdServerUrl;
        /// Password-reset page template: {0} URL-encoded e-mail, {1} URL-encoded bcrypt hash of it, {2} "dev" or
        /// "live".
        std::string PasswordResetUrl;
        /// User-name check template: {0} URL-encoded user name, {1} "live" or "dev".
        std::string UserCheckUrl;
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
