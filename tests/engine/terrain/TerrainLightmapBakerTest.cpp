#include "engine/terrain/TerrainLightmapBaker.h"

#include "engine/render/Texture2D.h"
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld::engine
{
namespace
{

/// A 65 × 65 tile over 200 × 50 × 200 m, flat at half height, with an optional wall across x = 100 (10 m wide,
/// 40 m high above the ground).
std::shared_ptr<TerrainData> Ground(bool wall)
{
    auto data = std::make_shared<TerrainData>(65, Vector3(200, 50, 200));
    std::vector<float> heights(65 * 65, 0.2f);
    for (int z = 0; z < 65; ++z)
    {
        for (int x = 31; wall && x <= 33; ++x)
        {
            heights[static_cast<size_t>(z * 65 + x)] = 1.0f;
        }
    }
    EXPECT_TRUE(data->SetHeights(heights));
    return data;
}

TEST(TerrainLightmapBakerTest, OpenFlatGroundGetsTheSunsAngleAndTheWholeSky)
{
    const auto data = Ground(false);
    struct SunCase
    {
        Vector3 direction;
        float sun;
    };
    for (const SunCase c : {SunCase{{0, -1, 0}, 1.0f}, SunCase{{1, -1, 0}, std::sqrt(0.5f)}, SunCase{{1, 0.5f, 0}, 0.0f}})
    {
        const Vector3 toward = -c.direction / std::sqrt(c.direction.SqrMagnitude());
        const auto shares = TerrainLightmapBaker::SharesAt(*data, toward, 0.5f, 0.5f);
        EXPECT_NEAR(shares.sun, c.sun, 1e-3f);
        EXPECT_NEAR(shares.sky, 1.0f, 1e-3f);
    }
}

TEST(TerrainLightmapBakerTest, ReliefThrowsShadowsAndHidesSky)
{
    const auto data = Ground(true);
    // Sun low from -x: the wall at x = 100 m shadows the ground just behind it (+x) but not the ground before it.
    const Vector3 toward = Vector3(-1, 0.5f, 0) / std::sqrt(1.25f);
    const auto behind = TerrainLightmapBaker::SharesAt(*data, toward, 0.6f, 0.5f);
    const auto before = TerrainLightmapBaker::SharesAt(*data, toward, 0.3f, 0.5f);
    const auto far = TerrainLightmapBaker::SharesAt(*data, toward, 0.95f, 0.5f);
    EXPECT_LT(behind.sun, 0.05f);
    EXPECT_NEAR(before.sun, 0.5f / std::sqrt(1.25f), 0.02f);
    EXPECT_GT(far.sun, behind.sun + 0.3f) << "the shadow ends where the wall no longer hides the sun";
    // The ground beside the wall sees less of the sky than open ground.
    EXPECT_LT(behind.sky, 0.95f);
    EXPECT_GT(far.sky, behind.sky);

    const auto map = TerrainLightmapBaker::Bake(*data, -toward, 64);
    ASSERT_EQ(map->GetWidth(), 64);
    // Texel (i, j) covers ((i, j) + 0.5) / 64: the one at u = 0.6 holds the shadow.
    EXPECT_LT(map->GetPixel(38, 32).r, 0.1f);
    EXPECT_GT(map->GetPixel(19, 32).r, 0.3f);
    EXPECT_TRUE(map->IsReadable()) << "the terrain writes it into its vertex colours";
}

} // namespace
} // namespace korveld::engine
