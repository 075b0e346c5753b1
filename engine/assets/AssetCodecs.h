#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <span>
#include <vector>

namespace korveld::engine
{

class Material;
class Mesh;
class Texture;

/// A heightfield as stored in bundles: `resolution` × `resolution` samples, row by row along z, each a height
/// 0..1 of `size.y`, covering `sizeX` × `sizeZ` metres.
struct HeightfieldAsset
{
    int resolution = 0;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float sizeZ = 0.0f;
    std::vector<float> heights;
};

/// The binary forms of meshes and heightfields in bundles, and the JSON form of materials. Every format carries
/// a magic text and version; counts are checked against the bytes that remain, so damaged data is refused.
namespace AssetCodecs
{
std::vector<uint8_t> EncodeMesh(const Mesh& mesh);
Result<std::shared_ptr<Mesh>> DecodeMesh(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeHeightfield(const HeightfieldAsset& field);
Result<std::shared_ptr<HeightfieldAsset>> DecodeHeightfield(std::span<const uint8_t> bytes);

/// Textures are referred to by bundle path through `texturePath`.
nlohmann::json EncodeMaterial(const Material& material,
                              const std::function<std::string(const std::shared_ptr<Texture>&)>& texturePath);
Result<std::shared_ptr<Material>> DecodeMaterial(
    const nlohmann::json& node, const std::function<std::shared_ptr<Texture>(const std::string&)>& textureAt);
} // namespace AssetCodecs

} // namespace korveld::engine
