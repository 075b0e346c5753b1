// libFuzzer target for remote configuration (a JSON object of values) and the readers of its values: typed getters,
// the application constants' integer reader and the build number of version texts. A failed fetch keeps the
// values of the last good one. Seeds: tests/engine/platform/corpus/remoteconfig/.

#include "engine/platform/RemoteConfig.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/AppConfig.h"
#include "game/core/ConfigService.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace korveld::engine;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RemoteConfig config;
    config.SetValues({{"kept", "1"}});
    const bool fetched = static_cast<bool>(config.LoadFromText(text));
    Require(config.LastFetchSucceeded() == fetched);
    Require(fetched || config.GetString("kept") == "1");

    // Every key the text names, read every way; and the text itself as a value.
    korveld::AppConfig constants;
    for (std::string_view key : {std::string_view("CurrentVersion"), std::string_view("kept"), text})
    {
        const std::string value = config.GetString(key, "none");
        (void)config.GetInt(key, -1);
        (void)config.GetFloat(key, -1.0f);
        (void)config.GetBool(key, false);
        constants.Set(key, value);
        (void)constants.GetInt(key);
        (void)korveld::ConfigService::GetBuildFromVersion(value);
    }
    constants.Set("raw", std::string(text));
    (void)constants.GetInt("raw");
    (void)korveld::ConfigService::GetBuildFromVersion(std::string(text));
    return 0;
}
