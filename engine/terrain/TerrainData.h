#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RayGeometry.h"

namespace korveld::engine
{

class Texture2D;

/// One paint layer of a terrain: a diffuse texture repeated every tileSize metres.
struct TerrainLayer
{
    std::string name;
    std::shared_ptr<Texture2D> diffuseTexture;
    /// Metres covered by one repeat of the texture along x and z.
    Vector2 tileSize = Vector2(15.0f, 15.0f);
    Vector2 tileOffset;
};

/// Height grid of one terrain tile, in the tile's local space: x across 0..size.x, z across 0..size.z, heights
/// normalised 0..1 and scaled by size.y (metres). Sample (x, z) is heights[z * resolution + x]. The surface is the
/// triangulation described at HeightfieldView (two triangles per cell, diagonal from (x + 1, z) to (x, z + 1)),
/// which height queries, normals and terrain ray hits all share.
///
/// Shared between the Terrain component and its TerrainCollider through std::shared_ptr<TerrainData>. Every change
/// bumps GetChangeCount(), so colliders rebuild.
class TerrainData
{
public:
    static constexpr int MIN_RESOLUTION = 2;
    static constexpr int MAX_RESOLUTION = 4097;

    TerrainData() = default;
    TerrainData(int resolution, const Vector3& size);

    /// Samples per side (MIN_RESOLUTION..MAX_RESOLUTION; default 33).
    int GetHeightmapResolution() const { return mResolution; }
    /// Sets the samples per side (clamped) and resets every height to 0.
    void SetHeightmapResolution(int resolution);
    /// Size of the tile in metres; size.y is the height of a normalised 1. Components must be positive (others
    /// are refused, logged).
    const Vector3& GetSize() const { return mSize; }
    void SetSize(const Vector3& size);

    /// Normalised heights, resolution * resolution, row by row along z.
    const std::vector<float>& GetHeights() const { return mHeights; }
    /// Replaces every height. Fails (data unchanged) unless there are resolution * resolution values; values are
    /// clamped to 0..1 and a non-finite value is stored as 0.
    Result<void> SetHeights(std::vector<float> normalisedHeights);
    /// Normalised height of sample (x, z), indices clamped.
    float GetHeight(int x, int z) const;
    /// Sets one normalised sample (clamped to 0..1); out-of-range indices are ignored.
    void SetHeight(int x, int z, float normalisedHeight);

    /// Height in metres of the surface at normalised position (u, v) (0..1 along x and z, clamped).
    float GetInterpolatedHeight(float u, float v) const;
    /// Smooth unit normal at (u, v): the sample normals (central differences) interpolated bilinearly.
    Vector3 GetInterpolatedNormal(float u, float v) const;
    /// Slope in degrees (0 flat, 90 vertical) of the interpolated normal at (u, v).
    float GetSteepness(float u, float v) const;

    /// Local box: x and z over the tile, y from the lowest to the highest sample (metres).
    Bounds GetBounds() const;

    /// Paint layers in order.
    const std::vector<TerrainLayer>& GetTerrainLayers() const { return mLayers; }
    void SetTerrainLayers(std::vector<TerrainLayer> layers);

    /// View of the grid for ray queries (valid while this data lives and is not changed).
    HeightfieldView View() const;

    /// Bumped on every change of resolution, size, heights or layers (renderers and colliders rebuild on it).
    std::uint64_t GetChangeCount() const { return mChangeCount; }

private:
    Vector3 SampleNormal(int x, int z) const;

    int mResolution = 33;
    Vector3 mSize = Vector3(1000.0f, 600.0f, 1000.0f);
    std::vector<float> mHeights = std::vector<float>(33 * 33, 0.0f);
    std::vector<TerrainLayer> mLayers;
    std::uint64_t mChangeCount = 1;
};

} // namespace korveld::engine
