/*
 * Checks an address and starts the desktop's opener for it as a separate process. OpenUrl passes
 * an address to the spawner only after IsAllowed has accepted it; the spawner is either the
 * caller's own or SpawnDetached. Success means that the program was started, not that the address
 * was shown.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace korveld::engine
{

namespace
{

std::string LowerScheme(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos)
    {
        // No colon gives an empty scheme, which IsAllowed refuses.
        return {};
    }
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return scheme;
}

} // namespace

UrlOpener::UrlOpener(Spawner spawner) : mSpawner(spawner ? std::move(spawner) : Spawner(&UrlOpener::SpawnDetached)) {}

bool UrlOpener::IsAllowed(std::string_view url)
{
    for (const char c : url)
    {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
        {
            return false;
        }
    }
    const std::string scheme = LowerScheme(url);
    if (scheme == "http" || scheme == "https")
    {
        // Something must follow "//": a bare "http:" opens nothing useful.
        const std::string_view rest = url.substr(scheme.size() + 1);
        return rest.size() > 2 && rest.substr(0, 2) == "//";
    }
    if (scheme == "mailto")
    {
        return url.size() > scheme.size() + 1;
    }
    return false;
}

Result<void> UrlOpener::OpenUrl(std::string_view url) const
{
    if (!IsAllowed(url))
    {
        const std::string scheme = LowerScheme(url);
        // The address itself may carry personal data (a mail address); log the scheme only.
        Log::Warning("Refused to open an address with scheme \"" + (scheme.size() <= 16 ? scheme : std::string()) +
                     "\"");
        return Result<void>::Fail("only http, https and mailto addresses can be opened");
    }
    // An accepted address begins with its scheme, so xdg-open cannot take it for an option.
    return mSpawner({"xdg-open", std::string(url)});
}

Result<void> UrlOpener::SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
    {
        return Result<void>::Fail("nothing to start");
    }
    // The pointers refer to the strings in argv, which outlive the spawn call; the list must end
    // with a null pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
    {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value; errno is not used.
    const int error = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0)
    {
        return Result<void>::Fail("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    // Reap the child without blocking the frame loop (xdg-open may wait for the browser).
    std::thread(
        [pid]
        {
            int status = 0;
            // Waits for this child alone and retries after a signal. Unreaped, the child would
            // stay a zombie while the game runs.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return Result<void>::Ok();
}

} // namespace korveld::engine
