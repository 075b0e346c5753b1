/*
 * Stores the tile's normalised heights and derives surface heights, normals, slopes and the local
 * box from them on demand, caching none of these. Each successful change raises one shared
 * counter, which is how users of the data notice it. Heights are checked against the current
 * resolution, and setting the resolution wipes them, so the resolution has to be set before the
 * heights are filled in.
 */
#include "engine/terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace korveld::engine
{

TerrainData::TerrainData(int resolution, const Vector3& size)
{
    SetHeightmapResolution(resolution);
    SetSize(size);
}

void TerrainData::SetHeightmapResolution(int resolution)
{
    mResolution = std::clamp(resolution, MIN_RESOLUTION, MAX_RESOLUTION);
    mHeights.assign(static_cast<std::size_t>(mResolution) * static_cast<std::size_t>(mResolution), 0.0f);
    ++mChangeCount;
}

void TerrainData::SetSize(const Vector3& size)
{
    // Written as "greater than 0" so that a NaN component fails the test too.
    KV_GUARD_VOID(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f, "terrain size must be positive");
    mSize = size;
    ++mChangeCount;
}

Result<void> TerrainData::SetHeights(std::vector<float> normalisedHeights)
{
    const std::size_t expected = static_cast<std::size_t>(mResolution) * static_cast<std::size_t>(mResolution);
    if (normalisedHeights.size() != expected)
    {
        return Result<void>::Fail("terrain heights: expected " + std::to_string(expected) + " values, got " +
                                  std::to_string(normalisedHeights.size()));
    }
    for (float& h : normalisedHeights)
    {
        // The finite test has to come first, because std::clamp passes NaN through. Infinity also
        // becomes 0, not 1.
        h = std::isfinite(h) ? std::clamp(h, 0.0f, 1.0f) : 0.0f;
    }
    // The old buffer goes away here, so a view taken earlier no longer points at valid heights.
    mHeights = std::move(normalisedHeights);
    ++mChangeCount;
    return Result<void>::Ok();
}

float TerrainData::GetHeight(int x, int z) const
{
    x = std::clamp(x, 0, mResolution - 1);
    z = std::clamp(z, 0, mResolution - 1);
    return mHeights[static_cast<std::size_t>(z) * static_cast<std::size_t>(mResolution) + static_cast<std::size_t>(x)];
}

void TerrainData::SetHeight(int x, int z, float normalisedHeight)
{
    if (x < 0 || z < 0 || x >= mResolution || z >= mResolution)
    {
        return;
    }
    const float h = std::isfinite(normalisedHeight) ? std::clamp(normalisedHeight, 0.0f, 1.0f) : 0.0f;
    mHeights[static_cast<std::size_t>(z) * static_cast<std::size_t>(mResolution) + static_cast<std::size_t>(x)] = h;
    ++mChangeCount;
}

HeightfieldView TerrainData::View() const
{
    return HeightfieldView{mResolution, mSize, mHeights.data()};
}

float TerrainData::GetInterpolatedHeight(float u, float v) const
{
    return HeightfieldSurfaceHeight(View(), Mathf::Clamp01(u) * mSize.x, Mathf::Clamp01(v) * mSize.z);
}

Vector3 TerrainData::SampleNormal(int x, int z) const
{
    const float cells = static_cast<float>(mResolution - 1);
    const float dx = mSize.x / cells;
    const float dz = mSize.z / cells;
    // On the border the missing neighbour is replaced by the sample itself, giving a one-sided
    // difference. The divisor follows the real distance, and at least two samples per side keep it
    // above zero.
    const int x0 = std::max(0, x - 1);
    const int x1 = std::min(mResolution - 1, x + 1);
    const int z0 = std::max(0, z - 1);
    const int z1 = std::min(mResolution - 1, z + 1);
    // With 33 samples over 1000 m, dx is 31.25; neighbours of 0.1 and 0.2 at a height of 600 give
    // 60 / 62.5 = 0.96.
    const float slopeX = (GetHeight(x1, z) - GetHeight(x0, z)) * mSize.y / (static_cast<float>(x1 - x0) * dx);
    const float slopeZ = (GetHeight(x, z1) - GetHeight(x, z0)) * mSize.y / (static_cast<float>(z1 - z0) * dz);
    return Vector3(-slopeX, 1.0f, -slopeZ).Normalized();
}

Vector3 TerrainData::GetInterpolatedNormal(float u, float v) const
{
    const float cells = static_cast<float>(mResolution - 1);
    const float gx = Mathf::Clamp01(u) * cells;
    const float gz = Mathf::Clamp01(v) * cells;
    // The cap keeps ix + 1 inside the grid: at u = 1 with 33 samples gx is 32, so ix is 31 and fx
    // is 1.
    const int ix = std::min(static_cast<int>(gx), mResolution - 2);
    const int iz = std::min(static_cast<int>(gz), mResolution - 2);
    const float fx = gx - static_cast<float>(ix);
    const float fz = gz - static_cast<float>(iz);
    const Vector3 n00 = SampleNormal(ix, iz);
    const Vector3 n10 = SampleNormal(ix + 1, iz);
    const Vector3 n01 = SampleNormal(ix, iz + 1);
    const Vector3 n11 = SampleNormal(ix + 1, iz + 1);
    const Vector3 a = Vector3::LerpUnclamped(n00, n10, fx);
    const Vector3 b = Vector3::LerpUnclamped(n01, n11, fx);
    const Vector3 n = Vector3::LerpUnclamped(a, b, fz).Normalized();
    return n == Vector3::Zero() ? Vector3::Up() : n;
}

float TerrainData::GetSteepness(float u, float v) const
{
    return Vector3::Angle(GetInterpolatedNormal(u, v), Vector3::Up());
}

Bounds TerrainData::GetBounds() const
{
    // Starts at the opposite ends of the 0..1 range, so the first sample sets both.
    float lo = 1.0f;
    float hi = 0.0f;
    for (float h : mHeights)
    {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    if (mHeights.empty())
    {
        lo = hi = 0.0f;
    }
    return Bounds::FromMinMax(Vector3(0.0f, lo * mSize.y, 0.0f), Vector3(mSize.x, hi * mSize.y, mSize.z));
}

void TerrainData::SetTerrainLayers(std::vector<TerrainLayer> layers)
{
    mLayers = std::move(layers);
    // Layers share the counter with the heights, so a collider sees a new version here as well.
    ++mChangeCount;
}

} // namespace korveld::engine
