#pragma once

#include "engine/assets/AssetCodecs.h"

#include <nlohmann/json.hpp>

namespace korveld::content
{

/// Parameters of a generated ski-area heightfield (metres). The fall line runs from +z (top) to −z (bottom).
struct AreaTerrainSettings
{
    int resolution = 513;
    float sizeX = 2000.0f;
    float sizeZ = 2600.0f;
    /// Height of the top above the run-out.
    float drop = 700.0f;
    /// Length of the flat run-out at the bottom.
    float runOut = 300.0f;
    /// Height reserved below the run-out so the heightfield never clips (the terrain's y origin).
    float base = 20.0f;
    /// The slalom bowl at the side: its x range and drop.
    bool bowl = true;
    float bowlX0 = 1400.0f;
    float bowlX1 = 1900.0f;
    float bowlDrop = 180.0f;
    float bowlLength = 450.0f;
    /// The jump bump on the main slope: centre and height.
    bool jump = true;
    float jumpX = 1000.0f;
    float jumpZ = 1500.0f;
    float jumpHeight = 4.0f;
    /// Amplitude of the small surface undulation.
    float roughness = 2.5f;
};

class SourceJson;

/// The settings of an area entry's "terrain" object; missing keys keep the defaults, and keys of the wrong type
/// too, noted in `source`.
AreaTerrainSettings ReadTerrainSettings(const nlohmann::json& node, SourceJson& source);
/// The height in metres above the terrain origin at ground position (x, z).
float AreaHeight(const AreaTerrainSettings& settings, float x, float z);
/// Samples AreaHeight into a heightfield asset (heights normalised by the asset's height range).
engine::HeightfieldAsset GenerateAreaTerrain(const AreaTerrainSettings& settings);

} // namespace korveld::content
