/*
 * Works out the per-user data, cache and config paths, either from an injected environment lookup
 * or below a given root, and creates them on disk. FromEnvironment tries the XDG variable of each
 * folder first and falls back on the home folder. Working out paths creates nothing; CreateAll
 * does that and reports a failure through its Result.
 */
#include "engine/platform/AppFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace korveld::engine
{

namespace
{

std::optional<std::filesystem::path> AbsoluteFrom(const EnvironmentLookup& environment, std::string_view name)
{
    // Calling an empty std::function would throw, so a missing lookup counts as every variable
    // being unset.
    auto value = environment ? environment(name) : std::nullopt;
    // Relative values are invalid for the XDG variables and are ignored.
    if (!value || value->empty() || (*value)[0] != '/')
    {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

std::filesystem::path HomeFolder(const EnvironmentLookup& environment)
{
    if (auto home = AbsoluteFrom(environment, "HOME"))
    {
        return *home;
    }
    // getpwuid_r stores the strings of `entry` in this buffer, so pw_dir must be copied into a
    // path before the buffer goes away. It also returns 0 when the user has no entry; only `found`
    // tells the two apart.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
    {
        return std::filesystem::path(found->pw_dir);
    }
    return std::filesystem::current_path();
}

} // namespace

EnvironmentLookup SystemEnvironment()
{
    return [](std::string_view name) -> std::optional<std::string>
    {
        // getenv needs a terminated string, which a string_view does not promise.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr)
        {
            return std::nullopt;
        }
        return std::string(value);
    };
}

AppFolders AppFolders::FromEnvironment(const EnvironmentLookup& environment)
{
    // Filled by the first folder that needs the fallback and shared by the later ones; with all
    // three variables set, the home is never looked up.
    std::optional<std::filesystem::path> home;
    auto base = [&](std::string_view variable, std::string_view fallback)
    {
        if (auto set = AbsoluteFrom(environment, variable))
        {
            return *set / APP_FOLDER;
        }
        if (!home)
        {
            home = HomeFolder(environment);
        }
        return *home / fallback / APP_FOLDER;
    };
    AppFolders folders;
    folders.data = base("XDG_DATA_HOME", ".local/share");
    folders.cache = base("XDG_CACHE_HOME", ".cache");
    folders.config = base("XDG_CONFIG_HOME", ".config");
    return folders;
}

AppFolders AppFolders::UnderRoot(const std::filesystem::path& root)
{
    AppFolders folders;
    folders.data = root / "data" / APP_FOLDER;
    folders.cache = root / "cache" / APP_FOLDER;
    folders.config = root / "config" / APP_FOLDER;
    return folders;
}

Result<void> AppFolders::CreateAll() const
{
    for (const auto* folder : {&data, &cache, &config})
    {
        std::error_code ec;
        // An existing folder keeps its permissions. If this check fails, create_directories below
        // tries anyway and sets `ec` afresh.
        if (std::filesystem::is_directory(*folder, ec))
        {
            continue;
        }
        std::filesystem::create_directories(*folder, ec);
        if (ec)
        {
            return Result<void>::Fail("cannot create " + folder->string() + ": " + ec.message());
        }
        std::filesystem::permissions(*folder, std::filesystem::perms::owner_all, ec);
    }
    return Result<void>::Ok();
}

} // namespace korveld::engine
