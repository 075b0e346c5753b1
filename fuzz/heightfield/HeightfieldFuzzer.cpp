// libFuzzer target for binary heightfields in bundles. A decoded field holds resolution² samples and encodes back
// to the bytes it came from. Seeds: tests/engine/assets/corpus/heightfield/.

#include "engine/assets/AssetCodecs.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    auto field = AssetCodecs::DecodeHeightfield({data, size});
    if (!field)
        return 0;
    const HeightfieldAsset& f = *field.Value();
    korveld::fuzzing::Require(f.heights.size() == static_cast<std::size_t>(f.resolution) * f.resolution);
    const std::vector<std::uint8_t> bytes = AssetCodecs::EncodeHeightfield(f);
    korveld::fuzzing::Require(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);
    return 0;
}
