#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <string>

namespace korveld::server
{

struct ServerConfig;
struct SeedAccounts;

/// Writes the game's installation settings for this server when the file is missing: one server entry (host,
/// port, server and HTTP keys, page addresses), the content host, the guest account, the trainer's id and fresh
/// credential-encryption values. Owner-only; nothing of it is logged.
class InstallationWriter
{
public:
    /// The settings text (JSON) for this server.
    static std::string Text(const ServerConfig& config, const SeedAccounts& accounts);
    static engine::Result<void> Write(const std::filesystem::path& file, const ServerConfig& config,
                                      const SeedAccounts& accounts);
};

} // namespace korveld::server
