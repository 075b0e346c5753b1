// libFuzzer target for materials in bundles (JSON). A decoded material encodes to JSON that decodes and encodes to
// the same JSON. Texture paths resolve to one small texture. Seeds: tests/engine/assets/corpus/material/.

#include "engine/assets/AssetCodecs.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    static const auto texture = []
    {
        auto t = std::make_shared<Texture2D>(2, 2);
        t->SetName("textures/t.png");
        return t;
    }();
    const auto textureAt = [](const std::string&) { return std::static_pointer_cast<Texture>(texture); };
    const auto texturePath = [](const std::shared_ptr<Texture>&) { return std::string("textures/t.png"); };

    const nlohmann::json node = nlohmann::json::parse(data, data + size, nullptr, false);
    if (node.is_discarded())
        return 0;
    auto material = AssetCodecs::DecodeMaterial(node, textureAt);
    if (!material)
        return 0;
    const nlohmann::json written = AssetCodecs::EncodeMaterial(*material.Value(), texturePath);
    auto again = AssetCodecs::DecodeMaterial(written, textureAt);
    korveld::fuzzing::Require(again && AssetCodecs::EncodeMaterial(*again.Value(), texturePath) == written);
    return 0;
}
