/*
 * Builds terrain tiles by sampling a height function on a regular grid. Flat and Mountain only
 * supply different functions; FromFunction does the sampling, clamps the metres and stores them as
 * fractions of the tile's height.
 */
#include "engine/terrain/HeightfieldBuilder.h"

#include <algorithm>
#include <vector>

#include "engine/math/PerlinNoise.h"
#include "engine/terrain/TerrainData.h"

namespace korveld::engine
{

std::shared_ptr<TerrainData> HeightfieldBuilder::Flat(int resolution, const Vector3& size, float heightMetres)
{
    return FromFunction(resolution, size, [heightMetres](float, float) { return heightMetres; });
}

std::shared_ptr<TerrainData> HeightfieldBuilder::FromFunction(int resolution, const Vector3& size,
                                                              const std::function<float(float x, float z)>& heightAt)
{
    auto data = std::make_shared<TerrainData>(resolution, size);
    // Resolution and size are read back from the data, so the samples fit what it actually holds.
    const int res = data->GetHeightmapResolution();
    const Vector3& s = data->GetSize();
    // The outer samples lie on the tile's edges, so 513 samples over 1024 m are 1024 / 512 = 2 m
    // apart.
    const float cells = static_cast<float>(res - 1);
    std::vector<float> heights(static_cast<std::size_t>(res) * static_cast<std::size_t>(res));
    for (int z = 0; z < res; ++z)
    {
        for (int x = 0; x < res; ++x)
        {
            const float px = static_cast<float>(x) * s.x / cells;
            const float pz = static_cast<float>(z) * s.z / cells;
            // Rows run along x. With a size.y of 600, a height of 150 is stored as 0.25 and one of
            // 700 as 1.
            heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(res) + static_cast<std::size_t>(x)] =
                std::clamp(heightAt(px, pz), 0.0f, s.y) / s.y;
        }
    }
    (void)data->SetHeights(std::move(heights));
    return data;
}

std::shared_ptr<TerrainData> HeightfieldBuilder::Mountain(int resolution, const Vector3& size, float baseHeight,
                                                          float peakHeight, float reliefMetres, std::uint32_t seed)
{
    // Seeds that are equal modulo 1000, such as 5 and 1005, give the same relief.
    const float shift = static_cast<float>(seed % 1000u) * 17.31f;
    const float sizeZ = size.z;
    return FromFunction(resolution, size,
                        [=](float x, float z)
                        {
                            const float t = z / sizeZ;
                            float relief = 0.0f;
                            float amplitude = 1.0f;
                            float frequency = 1.0f / 400.0f;
                            // The octaves have wavelengths of 400, 200, 100 and 50 m and weights
                            // of 1, 0.5, 0.25 and 0.125.
                            for (int octave = 0; octave < 4; ++octave)
                            {
                                relief +=
                                    PerlinNoise::Noise(x * frequency + shift, z * frequency + shift * 0.5f) * amplitude;
                                amplitude *= 0.5f;
                                frequency *= 2.0f;
                            }
                            return baseHeight + (peakHeight - baseHeight) * t + relief * reliefMetres;
                        });
}

} // namespace korveld::engine
