// Feeds arbitrary text to the course cache reader. Damaged records are skipped, so what it keeps must be written
// and read back unchanged, with nothing skipped the second time.
#include "engine/core/Log.h"
#include "game/model/TrackCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korveld::engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::TrackCache cache;
    (void)cache.Deserialize(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = cache.Serialize();
    korveld::TrackCache again;
    if (again.Deserialize(text) != 0 || again.Serialize() != text)
    {
        std::abort();
    }
    (void)cache.Get("x", "0123456789abcdef0123456789ABCDEF");
    cache.Trim(static_cast<int>(size % 7));
    return 0;
}
