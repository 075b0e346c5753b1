#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// Reads one environment variable; answers nothing when it is unset. Injected so tests fix the environment.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment (getenv).
EnvironmentLookup SystemEnvironment();

/// The application's per-user folders, each ending in the "korveld" subfolder:
/// data (preferences, credentials, caches the game must keep: the "persistent data path"), cache (downloads that
/// may be thrown away) and config (the installation file).
struct AppFolders
{
    /// Name of the application's subfolder.
    static constexpr std::string_view APP_FOLDER = "korveld";

    std::filesystem::path data;
    std::filesystem::path cache;
    std::filesystem::path config;

    /// The XDG base directories: $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_CONFIG_HOME when set to an absolute path,
    /// else $HOME/.local/share, $HOME/.cache, $HOME/.config. Without a usable HOME the user's home from the
    /// password database is used, and as a last resort the current folder.
    static AppFolders FromEnvironment(const EnvironmentLookup& environment);
    /// root/data/korveld, root/cache/korveld, root/config/korveld (tests and portable installs).
    static AppFolders UnderRoot(const std::filesystem::path& root);

    /// Creates the three folders (owner-only, 0700) where missing.
    Result<void> CreateAll() const;
};

} // namespace korveld::engine
