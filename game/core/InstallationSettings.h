#pragma once

#include "engine/core/Result.h"
#include "game/model/ServerDB.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// The settings of one installation, read from one JSON file in the user's config folder: server entries and
/// their keys, the shared guest account, the credential-encryption password, salt and initialisation vector, the
/// content host, links (forum, chat, website), the support address, the application id and version.
///
/// A missing file or key gives the documented default (below), never a failure of the application; nothing secret
/// has a built-in value. None of these values is ever written to the log.
class InstallationSettings
{
public:
    /// File name inside the config folder.
    static constexpr std::string_view FILE_NAME = "installation.json";
    /// Largest file read.
    static constexpr std::size_t MAX_FILE_BYTES = 256u * 1024u;
    /// Default content host: the local game server's bundle host.
    static constexpr std::string_view DEFAULT_CONTENT_HOST = "http://127.0.0.1:7350/bundles/";
    static constexpr std::string_view DEFAULT_APPLICATION_ID = "com.korveld.game";
    static constexpr std::string_view DEFAULT_APPLICATION_VERSION = "0.1.0";
    static constexpr std::string_view DEFAULT_WEBSITE_URL = "https://korveld.invalid/";
    /// Ports a server entry may name.
    static constexpr std::uint32_t MIN_PORT = 1;
    static constexpr std::uint32_t MAX_PORT = 65535;

    /// Base address of the bundle host, always ending in "bundles/" (an address without that path gets it).
    /// Empty when the configured address is neither https nor on a loopback host (downloads then fail).
    std::string ContentHostUrl = std::string(DEFAULT_CONTENT_HOST);
    std::string GuestUser;
    std::string GuestPass;
    std::string TrainerId;
    std::string ForumUrl;
    std::string DiscordUrl;
    std::string SupportAddress;
    /// The product's website ("websiteUrl"), opened from the settings; only http or https addresses are kept.
    std::string WebsiteUrl = std::string(DEFAULT_WEBSITE_URL);
    std::string ApplicationId = std::string(DEFAULT_APPLICATION_ID);
    std::string ApplicationVersion = std::string(DEFAULT_APPLICATION_VERSION);
    /// Credential encryption (empty: remembered passwords cannot be stored).
    std::string EncryptionPassword;
    std::string EncryptionSalt;
    std::string EncryptionIv;
    /// Server entries; without any, one entry for the local server on loopback. Each entry of the file's "servers"
    /// array reads "description", "hosts" (texts), "port", "tls", "live", "serverKey", "httpKey", "newsUrl",
    /// "configServerUrl", "adServerUrl", "passwordResetUrl" and "userNameCheckUrl".
    std::vector<ServerDB::ServerConfig> Servers;

    InstallationSettings();

    /// Reads `file`. A missing file answers the defaults; unreadable or malformed text logs an error with its
    /// cause (never the values) and answers the defaults; a key of the wrong type, or a port outside
    /// MIN_PORT..MAX_PORT, keeps its default with an error naming the key.
    static InstallationSettings LoadFromFile(const std::filesystem::path& file);
    static InstallationSettings LoadFromText(std::string_view json);
    /// Reads FILE_NAME from the platform's config folder (the application's start-up calls this, then Install).
    static InstallationSettings LoadInstalled();

    /// The settings of this run (defaults until Install is called).
    static const InstallationSettings& Current();
    static void Install(InstallationSettings settings);
    /// Back to the defaults (test fixtures).
    static void Reset();

    /// Points this installation at the server at `address`, "host", "host:port" or "http[s]://host[:port]" (port
    /// DEFAULT_SERVER_PORT when none is given): the server entries become one entry for that server, keeping the
    /// keys and links of the entry the game would have used, and bundles come from the same server when it may
    /// serve them (https, or loopback). A malformed address changes nothing and answers why.
    engine::Result<void> UseServerAddress(std::string_view address);
    static constexpr std::uint32_t DEFAULT_SERVER_PORT = 7350;

    /// True for an address the client may fetch bundles from: https, or http on 127.0.0.0/8, ::1 or localhost.
    static bool IsAllowedContentHost(std::string_view url);

private:
    static std::vector<ServerDB::ServerConfig> DefaultServers();
};

} // namespace korveld
