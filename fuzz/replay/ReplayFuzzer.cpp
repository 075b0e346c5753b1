// libFuzzer target for the replay decoder. Inputs are taken two ways: as replay text (Base64 of raw DEFLATE, as
// the server sends it) and, so the fuzzer reaches the record reader without having to produce valid DEFLATE, as
// an inflated record. Seeds: tests/game/race/corpus/replay/.

#include "engine/core/Log.h"
#include "game/race/input/InputStream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool muted = []
    {
        korveld::engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)muted;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korveld::InputStream fromText(text);
    if (fromText.IsValid())
    {
        // A decoded stream must encode again and answer lookups without faults.
        float x = 0.0f;
        float y = 0.0f;
        bool jump = false;
        fromText.GetInput(fromText.FinishFrame(), x, y, jump);
        korveld::InputStream::SimData key;
        (void)fromText.GetSimData(0, key);
        (void)fromText.GetEncodedData();
    }

    korveld::InputStream fromRecord;
    (void)fromRecord.ReadRecord(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
