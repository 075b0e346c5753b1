#include "engine/terrain/TerrainLightmapBaker.h"

#include "engine/physics/RayGeometry.h"
#include "engine/render/Texture2D.h"
#include "engine/terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

/// The sun's rays are followed this far over the tile, metres; relief beyond throws no shadow.
constexpr float SHADOW_REACH = 1500.0f;
/// Steps along a sun ray grow with the distance: at least one height cell, else this share of the distance.
constexpr float SHADOW_STEP_SHARE = 0.08f;
/// Penumbra: the ray's clearance over the ground, per metre of distance, at which the sun is fully seen.
constexpr float SHADOW_SOFTNESS = 12.0f;
/// Rays start this far above the ground, metres, so a surface does not shadow itself.
constexpr float SURFACE_OFFSET = 0.3f;
/// The sky: directions around the point, how far the relief is searched in each, and the step growth.
constexpr int SKY_DIRECTIONS = 8;
constexpr float SKY_REACH = 400.0f;
constexpr float SKY_STEP_GROWTH = 1.35f;

Vector3 Normalised(const Vector3& v, const Vector3& fallback)
{
    const float length = std::sqrt(v.SqrMagnitude());
    return length > 1e-6f ? v / length : fallback;
}

} // namespace

TerrainLightmapBaker::Shares TerrainLightmapBaker::SharesAt(const TerrainData& data, const Vector3& towardSun, float u,
                                                            float v)
{
    const HeightfieldView field = data.View();
    const Vector3 size = data.GetSize();
    const float spacing =
        std::min(size.x, size.z) / static_cast<float>(std::max(data.GetHeightmapResolution() - 1, 1));
    const float x = u * size.x;
    const float z = v * size.z;
    const Vector3 normal = data.GetInterpolatedNormal(u, v);
    const Vector3 ground(x, HeightfieldSurfaceHeight(field, x, z) + SURFACE_OFFSET, z);
    auto outside = [&size](float px, float pz) { return px < 0.0f || pz < 0.0f || px > size.x || pz > size.z; };

    Shares shares;
    // The sun: its angle to the ground, times how much of it the relief on the way leaves (soft-edged).
    const float facing = std::max(Vector3::Dot(normal, towardSun), 0.0f);
    float seen = facing > 0.0f ? 1.0f : 0.0f;
    for (float t = spacing; seen > 0.0f && t < SHADOW_REACH; t += std::max(spacing, t * SHADOW_STEP_SHARE))
    {
        const Vector3 q = ground + towardSun * t;
        if (outside(q.x, q.z))
        {
            break;
        }
        const float clearance = q.y - HeightfieldSurfaceHeight(field, q.x, q.z);
        seen = std::min(seen, std::clamp(SHADOW_SOFTNESS * clearance / t, 0.0f, 1.0f));
    }
    shares.sun = facing * seen;

    // The sky: per direction, the cosine-weighted part of the sky above the highest relief seen (cos² of its
    // elevation), times the part of the sky in front of a tilted surface.
    float open = 0.0f;
    for (int d = 0; d < SKY_DIRECTIONS; ++d)
    {
        const float angle = 6.2831853f * static_cast<float>(d) / static_cast<float>(SKY_DIRECTIONS);
        const float dx = std::cos(angle);
        const float dz = std::sin(angle);
        float steepest = 0.0f;
        for (float t = spacing; t < SKY_REACH; t *= SKY_STEP_GROWTH)
        {
            const float px = x + dx * t;
            const float pz = z + dz * t;
            if (outside(px, pz))
            {
                break;
            }
            steepest = std::max(steepest, (HeightfieldSurfaceHeight(field, px, pz) - ground.y) / t);
        }
        open += 1.0f / (1.0f + steepest * steepest);
    }
    shares.sky = open / static_cast<float>(SKY_DIRECTIONS) * (0.5f + 0.5f * std::max(normal.y, 0.0f));
    return shares;
}

std::shared_ptr<Texture2D> TerrainLightmapBaker::Bake(const TerrainData& data, const Vector3& sunDirection, int size)
{
    const int side = std::clamp(size, 2, 4096);
    const Vector3 towardSun = Normalised(-sunDirection, Vector3::Up());
    auto texture = std::make_shared<Texture2D>(side, side, TextureFormat::RGBA32, false);
    texture->SetName("terrain lightmap");
    texture->SetWrapMode(TextureWrapMode::Clamp);
    texture->SetFilterMode(FilterMode::Bilinear);
    for (int j = 0; j < side; ++j)
    {
        const float v = (static_cast<float>(j) + 0.5f) / static_cast<float>(side);
        for (int i = 0; i < side; ++i)
        {
            const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(side);
            const Shares shares = SharesAt(data, towardSun, u, v);
            texture->SetPixel(i, j, Color(shares.sun, shares.sky, 0.0f, 1.0f));
        }
    }
    texture->Apply();
    return texture;
}

} // namespace korveld::engine
