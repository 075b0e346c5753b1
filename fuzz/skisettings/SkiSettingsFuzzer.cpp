// Feeds arbitrary text to the ski-setting readers: shares read from text stay within 0..1 and sum to at most 1,
// percents stay within 0..100 and sum to at most 100, and the cache text round-trips.
#include "engine/core/Log.h"
#include "game/model/SkiSettingsCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using korveld::SkiSettings;

namespace
{

void Check(bool condition)
{
    if (!condition)
    {
        // Unlike assert, this still fires with NDEBUG defined, and libFuzzer reports the input as
        // a crash.
        std::abort();
    }
}

void CheckSetup(const SkiSettings& s)
{
    for (float share : {s.Turning, s.Glide, s.Edges})
    {
        // A NaN share fails too, as both comparisons are false for it.
        Check(share >= 0.0f && share <= 1.0f);
    }
    // The slack absorbs float rounding when the shares add up to 1.
    Check(s.Turning + s.Glide + s.Edges <= 1.0f + 1e-5f);
    const auto p = s.ToIntValues();
    for (int percent : {p.turning, p.glide, p.edges})
    {
        Check(percent >= 0 && percent <= 100);
    }
    // No slack here: shares 0.336, 0.336 and 0.328, each rounded to nearest, would give 34 + 34 +
    // 33 = 101 and abort.
    Check(p.turning + p.glide + p.edges <= 100);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korveld::engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SkiSettings setup;
    if (setup.FromString(text))
    {
        CheckSetup(setup);
        SkiSettings copy;
        Check(copy.FromString(setup.ToString()));
        Check(copy.ToString() == setup.ToString());
        if (size > 0)
        {
            // The first byte gives -20 to 235, so percents below 0 and above 100 are both tried.
            setup.SetGlideInt(static_cast<int>(data[0]) - 20);
            CheckSetup(setup);
        }
    }

    korveld::SkiSettingsCache cache;
    (void)cache.Deserialize(text);
    for (const auto& entry : cache.Data())
    {
        CheckSetup(entry.Value.SkiSettings);
    }
    const std::string written = cache.Serialize();
    korveld::SkiSettingsCache again;
    (void)again.Deserialize(written);
    // Compared with the first written text, since arbitrary input need not have the form Serialize
    // writes.
    Check(again.Serialize() == written);
    return 0;
}
