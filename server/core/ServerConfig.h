#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korveld::server
{

/// Where the server finds its own files when the configuration does not say.
struct ServerDefaults
{
    /// The game's server modules (server/modules of the source tree).
    std::filesystem::path ModulesFolder;
    /// The content sources (content/ of the source tree) and the golden replays the seed reads.
    std::filesystem::path SourceFolder;
    /// The built bundles the content host serves (build/<preset>/content/bundles).
    std::filesystem::path BundlesFolder;
    /// The user's folders: the default data file and configuration live there.
    std::filesystem::path DataFolder;
    std::filesystem::path ConfigFolder;
};

/// The server's configuration: one JSON object read from a file. Keys the file lacks take their defaults; the
/// secret keys it lacks are generated once and written back to the file (owner-only), so they stay the same
/// from one start to the next. No key or secret is ever logged.
struct ServerConfig
{
    static constexpr std::uint16_t DEFAULT_PORT = 7350;
    /// Name of the default configuration file in the user's config folder.
    static constexpr const char* DEFAULT_FILE_NAME = "server.json";

    std::string Address = "127.0.0.1";
    /// 0 picks a free port (tests).
    int Port = DEFAULT_PORT;
    /// The SQLite file.
    std::filesystem::path Data;
    std::filesystem::path Modules;
    std::filesystem::path Source;
    std::filesystem::path Bundles;
    /// The game's installation settings file, written when it is missing.
    std::filesystem::path InstallationSettings;
    /// The address clients reach the server under (page and image links); default http://address:port.
    std::string PublicUrl;

    std::string ServerKey;
    std::string HttpKey;
    std::string SessionKey;
    std::string RefreshKey;

    std::int64_t TokenExpirySec = 7200;
    std::int64_t RefreshTokenExpirySec = 7 * 24 * 3600;
    int BcryptCost = 10;
    /// HTTP worker threads, each with its own database connection and Lua state.
    int Threads = 16;
    int BusyTimeoutMs = 5000;
    /// Banned accounts answer 401 "Error finding or creating user account." (true) or 403 "User account banned.".
    bool LegacyBannedReply = true;
    /// E-mail addresses of the accounts with the admin role (back-office RPCs).
    std::vector<std::string> Admins;
    /// Logs one line per request (method, path, status; never query strings or bodies).
    bool LogRequests = false;

    /// Reads `file` (a missing file is created), fills defaults, generates missing keys and writes them back.
    static engine::Result<ServerConfig> Load(const std::filesystem::path& file, const ServerDefaults& defaults);
    /// The configuration from JSON text alone (nothing is written).
    static engine::Result<ServerConfig> FromText(const std::string& text, const ServerDefaults& defaults);

    /// The JSON object of this configuration (as written back to the file).
    std::string ToText() const;
    /// True when the address is a loopback address (127.0.0.0/8, ::1, localhost).
    bool IsLoopback() const;
};

} // namespace korveld::server
