#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math/Vector3.h"

namespace korveld::engine
{

class TerrainData;

/// Makes terrain data from code (content generation, tests, benchmarks). Every builder is a pure function of its
/// arguments.
class HeightfieldBuilder
{
public:
    /// A flat tile at `heightMetres` (clamped to 0..size.y).
    static std::shared_ptr<TerrainData> Flat(int resolution, const Vector3& size, float heightMetres);
    /// Heights from `heightAt(x, z)` in metres at every sample's local (x, z), clamped to 0..size.y.
    static std::shared_ptr<TerrainData> FromFunction(int resolution, const Vector3& size,
                                                     const std::function<float(float x, float z)>& heightAt);
    /// A mountain: a slope falling from `peakHeight` at local z = size.z to `baseHeight` at z = 0, with rolling
    /// relief of `reliefMetres` from octaves of improved Perlin noise shifted by `seed`.
    static std::shared_ptr<TerrainData> Mountain(int resolution, const Vector3& size, float baseHeight,
                                                 float peakHeight, float reliefMetres, std::uint32_t seed);
};

} // namespace korveld::engine
