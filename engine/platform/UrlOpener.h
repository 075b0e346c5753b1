#pragma once

#include "engine/core/Result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Opens addresses in the system browser or mail client, without a shell: "xdg-open" is started with the
/// address as its only argument (posix_spawnp, argv, no command line is ever built).
///
/// Only http, https and mailto addresses are opened (scheme compared case-insensitively); anything else
/// ("file:", "javascript:", a bare path, an option-like "-x") and addresses holding spaces or control characters
/// are refused with an error value and a warning naming only the scheme.
class UrlOpener
{
public:
    /// Starts a program: argv[0] is looked up on PATH. Answers whether it could be started.
    using Spawner = std::function<Result<void>(const std::vector<std::string>& argv)>;

    /// Opener using `spawner`; the default one spawns for real and reaps the child on a detached thread.
    explicit UrlOpener(Spawner spawner = {});

    /// Validates `url` and hands it to "xdg-open".
    Result<void> OpenUrl(std::string_view url) const;

    /// True for an address OpenUrl would hand on.
    static bool IsAllowed(std::string_view url);

    /// The real spawner (posix_spawnp with the process environment).
    static Result<void> SpawnDetached(const std::vector<std::string>& argv);

private:
    Spawner mSpawner;
};

} // namespace korveld::engine
