// libFuzzer target for binary meshes in bundles. A decoded mesh encodes to bytes that decode and encode to the
// same bytes. Seeds: tests/engine/assets/corpus/mesh/.

#include "engine/assets/AssetCodecs.h"
#include "engine/render/Mesh.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    auto mesh = AssetCodecs::DecodeMesh({data, size});
    if (!mesh)
        return 0;
    const std::vector<std::uint8_t> bytes = AssetCodecs::EncodeMesh(*mesh.Value());
    auto again = AssetCodecs::DecodeMesh(bytes);
    korveld::fuzzing::Require(again && AssetCodecs::EncodeMesh(*again.Value()) == bytes);
    return 0;
}
