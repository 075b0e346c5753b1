/*
 * Checks the table of quality levels and the object that applies one of them. The loop compares
 * each level with the one below it and then selects it, reading the applied values back. The rest
 * pushes single values and the level itself past their ranges, and ends with a reset to the
 * default.
 */
#include "engine/render/QualitySettings.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(QualitySettingsTest, EachLevelAppliesItsSettingsCheapestFirst)
{
    QualitySettings quality;
    EXPECT_EQ(quality.GetQualityLevel(), 3);
    EXPECT_EQ(quality.GetShadowMapSize(), QualitySettings::GetLevelSettings(3).shadowMapSize);
    for (int level = 1; level < QualitySettings::LEVEL_COUNT; ++level)
    {
        SCOPED_TRACE(level);
        const QualityLevelSettings& cheaper = QualitySettings::GetLevelSettings(level - 1);
        const QualityLevelSettings& better = QualitySettings::GetLevelSettings(level);
        EXPECT_LE(cheaper.shadowMapSize, better.shadowMapSize);
        EXPECT_LE(cheaper.shadowDistance, better.shadowDistance);
        EXPECT_LE(cheaper.antiAliasing, better.antiAliasing);
        EXPECT_LE(cheaper.renderScale, better.renderScale);
        // These two run the other way: a larger tolerated error or size threshold means less work,
        // so they fall or stay equal as the level rises.
        EXPECT_GE(cheaper.terrainPixelError, better.terrainPixelError);
        EXPECT_GE(cheaper.minimumScreenSize, better.minimumScreenSize);

        quality.SetQualityLevel(level);
        EXPECT_EQ(quality.GetAntiAliasing(), better.antiAliasing);
        EXPECT_EQ(quality.GetRenderScale(), better.renderScale);
        EXPECT_EQ(quality.GetTerrainPixelError(), better.terrainPixelError);
    }
    EXPECT_EQ(QualitySettings::GetLevelSettings(0).shadowMapSize, 0) << "the lowest level draws no shadows";
    EXPECT_GT(QualitySettings::GetLevelSettings(QualitySettings::LEVEL_COUNT - 1).antiAliasing, 0);

    // Single values can be changed after choosing a level, within their ranges.
    quality.SetRenderScale(0.1f);
    // Out-of-range values are clamped, not refused: 0.1 becomes 0.25, and below 100000 becomes
    // 4096 and -3 becomes 0.
    EXPECT_EQ(quality.GetRenderScale(), 0.25f);
    quality.SetShadowMapSize(100000);
    EXPECT_EQ(quality.GetShadowMapSize(), 4096);
    quality.SetShadowMapSize(-3);
    EXPECT_EQ(quality.GetShadowMapSize(), 0);
    quality.SetQualityLevel(99);
    // The level is clamped too, so 99 selects the last one.
    EXPECT_EQ(quality.GetQualityLevel(), QualitySettings::LEVEL_COUNT - 1);
    quality.Reset();
    EXPECT_EQ(quality.GetQualityLevel(), 3);
}

} // namespace
} // namespace korveld::engine
