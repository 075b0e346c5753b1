/*
 * Gives platforms their text names and describes the running machine from uname, sysfs, procfs and
 * sysconf. QuerySystem reads each source independently: if one yields nothing, its field keeps the
 * value DeviceInfo starts with and the others are still filled. The processor count falls back to
 * 1 instead.
 */
#include "engine/platform/DeviceInfo.h"

#include <fstream>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace korveld::engine
{

std::string_view RuntimePlatformName(RuntimePlatform platform)
{
    switch (platform)
    {
    case RuntimePlatform::LinuxPlayer:
        return "LinuxPlayer";
    case RuntimePlatform::LinuxEditor:
        return "LinuxEditor";
    case RuntimePlatform::WindowsPlayer:
        return "WindowsPlayer";
    case RuntimePlatform::WindowsEditor:
        return "WindowsEditor";
    case RuntimePlatform::OSXPlayer:
        return "OSXPlayer";
    case RuntimePlatform::OSXEditor:
        return "OSXEditor";
    case RuntimePlatform::WSAPlayerX86:
        return "WSAPlayerX86";
    case RuntimePlatform::WSAPlayerX64:
        return "WSAPlayerX64";
    case RuntimePlatform::WSAPlayerARM:
        return "WSAPlayerARM";
    case RuntimePlatform::Android:
        return "Android";
    case RuntimePlatform::IPhonePlayer:
        return "IPhonePlayer";
    }
    // Reached by a value that matches no case, such as one cast from an unlisted integer.
    return "LinuxPlayer";
}

bool IsMobilePlatform(RuntimePlatform platform)
{
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
}

DeviceInfo DeviceInfo::QuerySystem()
{
    DeviceInfo info;
    utsname names{};
    if (::uname(&names) == 0)
    {
        info.operatingSystem = std::string(names.sysname) + " " + names.release;
    }
    {
        std::ifstream product("/sys/class/dmi/id/product_name");
        std::string model;
        if (std::getline(product, model))
        {
            // Trimming first turns a name of only spaces into an empty one, which is then not
            // stored.
            while (!model.empty() && (model.back() == ' ' || model.back() == '\r'))
            {
                model.pop_back();
            }
            if (!model.empty())
            {
                info.deviceModel = model;
            }
        }
    }
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency answers 0 when the number is unknown.
    info.processorCount = cores > 0 ? static_cast<int>(cores) : 1;

    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
    {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("model name", 0) == 0)
        {
            const std::size_t colon = line.find(':');
            // In "model name\t: ABC" the colon is at 11 and the text starts at 13. A line ending
            // at the colon fails the size check; substr would throw there.
            if (colon != std::string::npos && colon + 2 <= line.size())
            {
                info.processorType = line.substr(colon + 2);
            }
            break;
        }
    }

    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
    {
        // Widened before multiplying, so the byte count also fits where long has 32 bits: 4194304
        // pages of 4096 bytes give 16384.
        info.systemMemoryMB = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    }
    return info;
}

} // namespace korveld::engine
