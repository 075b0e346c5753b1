// Feeds arbitrary input to the course decoder, both as text and as the binary block behind the Base64 text, so
// that the length checks and count caps are reached. Whatever decodes must encode and decode again to the same
// text.
#include "engine/core/Log.h"
#include "game/model/TrackDefinition.h"
#include "game/model/util/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

using korveld::TrackDefinition;

namespace
{

void CheckRoundTrip(std::string_view text)
{
    auto decoded = TrackDefinition::FromText(text);
    if (!decoded || decoded.Value().Version > TrackDefinition::VERSION)
    {
        return;
    }
    const std::string again = decoded.Value().Serialize();
    auto second = TrackDefinition::FromText(again);
    if (!second || second.Value().Serialize() != again)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korveld::engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRoundTrip(korveld::Base64::Encode(std::span<const std::uint8_t>(data, size)));
    return 0;
}
