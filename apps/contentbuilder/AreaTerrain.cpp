#include "apps/contentbuilder/AreaTerrain.h"

#include "apps/contentbuilder/SourceJson.h"

#include "engine/math/Mathf.h"
#include "engine/math/PerlinNoise.h"

#include <algorithm>
#include <cmath>

namespace korveld::content
{

namespace
{
float Smooth(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float AreaHeight(const AreaTerrainSettings& s, float x, float z)
{
    // Main slope: flat run-out, then a fall line that is gentle at the bottom, steepest in the middle third and
    // flattens into a plateau at the top. t runs 0..1 over the slope.
    float slopeLength = s.sizeZ - s.runOut - 100.0f;
    float t = std::clamp((z - s.runOut) / slopeLength, 0.0f, 1.0f);
    float profile = t * t * (3.0f - 2.0f * t) * 0.7f + t * 0.3f;
    float h = s.base + s.drop * profile;

    // Slightly raised flanks keep the fall line in the middle of the area.
    float side = (x - s.sizeX * 0.5f) / (s.sizeX * 0.5f);
    h += 35.0f * side * side * Smooth(s.runOut * 0.5f, s.runOut + 200.0f, z);

    if (s.bowl)
    {
        // The bowl: at the side of the lower slope a steeper face drops bowlDrop over bowlLength into the
        // run-out, replacing the main profile there; above it a shoulder blends back into the main slope.
        float w = Smooth(s.bowlX0, s.bowlX0 + 120.0f, x) * (1.0f - Smooth(s.bowlX1 - 120.0f, s.bowlX1, x));
        float u = std::clamp((z - s.runOut) / s.bowlLength, 0.0f, 1.0f);
        float bowlH = s.base + s.bowlDrop * (u * u * (3.0f - 2.0f * u));
        float blendUp = Smooth(s.runOut + s.bowlLength, s.runOut + s.bowlLength + 250.0f, z);
        float hollow = bowlH * (1.0f - blendUp) + h * blendUp;
        h = h * (1.0f - w) + hollow * w;
    }

    if (s.jump)
    {
        // A kicker across the fall line: a smooth ramp with its lip at jumpZ and a short drop behind it.
        float dz = z - s.jumpZ;
        float dx = (x - s.jumpX) / 60.0f;
        float across = std::exp(-dx * dx);
        float ramp =
            dz >= 0.0f ? std::exp(-(dz * dz) / (2.0f * 14.0f * 14.0f)) : std::exp(-(dz * dz) / (2.0f * 5.0f * 5.0f));
        h += s.jumpHeight * ramp * across;
    }

    // Gentle undulation so the surface is not perfectly smooth.
    h += s.roughness * engine::PerlinNoise::Noise(x * 0.01f, z * 0.01f);
    return h;
}

engine::HeightfieldAsset GenerateAreaTerrain(const AreaTerrainSettings& s)
{
    engine::HeightfieldAsset field;
    field.resolution = s.resolution;
    field.sizeX = s.sizeX;
    field.sizeZ = s.sizeZ;
    field.heights.resize(static_cast<size_t>(s.resolution) * static_cast<size_t>(s.resolution));
    std::vector<float> metres(field.heights.size());
    float top = 0.0f;
    for (int row = 0; row < s.resolution; ++row)
    {
        float z = s.sizeZ * static_cast<float>(row) / static_cast<float>(s.resolution - 1);
        for (int col = 0; col < s.resolution; ++col)
        {
            float x = s.sizeX * static_cast<float>(col) / static_cast<float>(s.resolution - 1);
            float h = std::max(0.0f, AreaHeight(s, x, z));
            metres[static_cast<size_t>(row) * s.resolution + col] = h;
            top = std::max(top, h);
        }
    }
    // A round height range above the highest point.
    field.sizeY = std::ceil((top + 10.0f) / 50.0f) * 50.0f;
    for (size_t i = 0; i < metres.size(); ++i)
        field.heights[i] = metres[i] / field.sizeY;
    return field;
}

AreaTerrainSettings ReadTerrainSettings(const nlohmann::json& node, SourceJson& source)
{
    AreaTerrainSettings s;
    s.resolution = source.Value(node, "resolution", s.resolution);
    s.sizeX = source.Value(node, "sizeX", s.sizeX);
    s.sizeZ = source.Value(node, "sizeZ", s.sizeZ);
    s.drop = source.Value(node, "drop", s.drop);
    s.runOut = source.Value(node, "runOut", s.runOut);
    s.base = source.Value(node, "base", s.base);
    s.bowl = source.Value(node, "bowl", s.bowl);
    s.bowlX0 = source.Value(node, "bowlX0", s.bowlX0);
    s.bowlX1 = source.Value(node, "bowlX1", s.bowlX1);
    s.bowlDrop = source.Value(node, "bowlDrop", s.bowlDrop);
    s.bowlLength = source.Value(node, "bowlLength", s.bowlLength);
    s.jump = source.Value(node, "jump", s.jump);
    s.jumpX = source.Value(node, "jumpX", s.jumpX);
    s.jumpZ = source.Value(node, "jumpZ", s.jumpZ);
    s.jumpHeight = source.Value(node, "jumpHeight", s.jumpHeight);
    s.roughness = source.Value(node, "roughness", s.roughness);
    return s;
}

} // namespace korveld::content
