// Feeds arbitrary text to the outfit reader: damaged text is refused, and whatever it accepts is written as a
// text that reads back to the same text (colours included: they survive any number of saves).
#include "engine/core/Log.h"
#include "game/model/PlayerOutfitDefinition.h"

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
    korveld::PlayerOutfitDefinition outfit;
    const std::string before = outfit.ToJson();
    if (!outfit.FromJson(std::string_view(reinterpret_cast<const char*>(data), size)))
    {
        if (outfit.ToJson() != before)
        {
            std::abort(); // a refused text must change nothing
        }
        return 0;
    }
    if (outfit.StartNumber < 1 || outfit.StartNumber > 99)
    {
        std::abort();
    }
    const std::string text = outfit.ToJson();
    korveld::PlayerOutfitDefinition again;
    if (!again.FromJson(text) || again.ToJson() != text)
    {
        std::abort();
    }
    return 0;
}
