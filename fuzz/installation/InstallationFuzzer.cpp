// libFuzzer target for the installation settings file. Whatever it holds, the settings come out usable: a
// content host that is empty or allowed and ends in "bundles/", at least one server entry, ports in range.
// Seeds: tests/game/core/corpus/installation/.

#include "fuzz/FuzzSupport.h"
#include "game/core/InstallationSettings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using korveld::InstallationSettings;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    const InstallationSettings s =
        InstallationSettings::LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& host = s.ContentHostUrl;
    Require(host.empty() ||
            (InstallationSettings::IsAllowedContentHost(host) && host.size() >= 8 &&
             host.compare(host.size() - 8, 8, "bundles/") == 0));
    Require(!s.Servers.empty());
    for (const auto& server : s.Servers)
        Require(server.Port == 0 ||
                (server.Port >= InstallationSettings::MIN_PORT && server.Port <= InstallationSettings::MAX_PORT));
    return 0;
}
