/*
 * Checks the values ConfigData derives from its fields: distances and detail by quality level, the
 * resolution text, visited pages, the frame rate and dates. Each test sets fields on a fresh
 * object and reads the getters, which work out their result at each call, so one object can be
 * switched between levels. The frame rate also depends on the engine's shared Screen, which that
 * test resets.
 */
#include "game/core/ConfigData.h"

#include "engine/render/Screen.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using Q = ConfigData::EQualityLevel;

TEST(ConfigDataTest, QualityTableAtCustomHalf)
{
    ConfigData c;
    c.QualityLevel = Q::Custom;
    c.CustomHighViewDistance = 0.5f;
    c.CustomObjectDistance = 0.5f;
    EXPECT_FLOAT_EQ(c.TrackHighVisibleDistance(), 550.0f);
    EXPECT_FLOAT_EQ(c.TrackLowVisibleDistance(), 5300.0f);
    EXPECT_FLOAT_EQ(c.SegmentVisibleDistance(), 600.0f);
    EXPECT_FLOAT_EQ(c.TreeBlendFar(), 85.0f);
    EXPECT_FLOAT_EQ(c.SlopeObjectLowVisibleDistance(), 300.0f);
    EXPECT_FLOAT_EQ(c.SlopeObjectHighVisibleDistance(), 125.0f);
    c.CustomTextureQuality = ConfigData::ETextureQuality::Medium;
    // The limit depends on both the chosen quality and the automatic reduction: Medium with a
    // reduction of 2 gives 3.
    c.TextureReduction = 2;
    EXPECT_EQ(c.GetAutoreducedTextureQualityLimit(), 3);
}

TEST(ConfigDataTest, LevelsAndLowMemory)
{
    ConfigData c;
    c.QualityLevel = Q::Medium;
    EXPECT_FLOAT_EQ(c.TreeDetailLevelNearby(), 0.8f);
    EXPECT_FLOAT_EQ(c.TreeDetailLevelDistant(), 0.25f);
    EXPECT_TRUE(c.Tree3dEnabled());
    EXPECT_TRUE(c.Crowd3dEnabled());
    // Low memory mode overrides the level without changing it: distant trees drop from 0.25 to 0
    // and 3D trees and crowds go off, while nearby detail stays at 0.8.
    c.LowMemMode = true;
    EXPECT_FLOAT_EQ(c.TreeDetailLevelDistant(), 0.0f);
    EXPECT_FLOAT_EQ(c.TreeDetailLevelNearby(), 0.8f);
    EXPECT_FALSE(c.Tree3dEnabled());
    EXPECT_FALSE(c.Crowd3dEnabled());
    // Cleared so that the results below come from the Lowest level alone.
    c.LowMemMode = false;
    c.QualityLevel = Q::Lowest;
    EXPECT_FALSE(c.TrackMarksEnabled());
    EXPECT_EQ(c.GetTextureQualitySetting(), ConfigData::ETextureQuality::Low);
    EXPECT_FALSE(c.Crowd3dEnabled());
}

TEST(ConfigDataTest, DesktopResolutionText)
{
    ConfigData c;
    c.SetDesktopResolution(1920, 1080);
    EXPECT_TRUE(c.DesktopResolutionEquals(1920, 1080));
    // Text without exactly two parts gives 0 for both numbers. With two parts each is parsed on
    // its own, so abcx1080 still yields the height 1080.
    const struct
    {
        const char* text;
        int width, height;
    } cases[] = {{"1920x1080", 1920, 1080}, {"1920", 0, 0}, {"1x2x3", 0, 0}, {"abcx1080", 0, 1080}, {"", 0, 0}};
    for (const auto& k : cases)
    {
        c.DesktopResolution = k.text;
        // Starts at -1, a value no case expects, so that an output left unwritten would show.
        int w = -1;
        int h = -1;
        c.GetDesktopResolution(w, h);
        EXPECT_EQ(w, k.width) << k.text;
        EXPECT_EQ(h, k.height) << k.text;
    }
}

TEST(ConfigDataTest, PagesFrameRateAndDates)
{
    ConfigData c;
    c.VisitPage(ConfigData::EMenuPageId::Tracks);
    EXPECT_TRUE(c.IsPageVisited(ConfigData::EMenuPageId::Tracks));
    EXPECT_FALSE(c.IsPageVisited(ConfigData::EMenuPageId::Race));
    EXPECT_FALSE(c.IsPageVisited(ConfigData::EMenuPageId::None));
    // The last number is 0, and the default setting then comes out as 60. Unlimited is still a
    // finite number, 200.
    engine::Screen::Get().SetCurrentResolution({1920, 1080, 0});
    EXPECT_EQ(c.TargetFrameRateAsInt(), 60);
    c.TargetFrameRate = ConfigData::ETargetFrameRate::Unlimited;
    EXPECT_EQ(c.TargetFrameRateAsInt(), 200);
    engine::Screen::Get().Reset();
    auto parsed = DateTime::FromParts(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Utc);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(ConfigData::ParseDateTime(ConfigData::FormatDateTime(parsed.Value())), parsed.Value());
    // Unreadable text gives a default DateTime instead of an error.
    EXPECT_EQ(ConfigData::ParseDateTime("yesterday"), DateTime{});
}

} // namespace
} // namespace korveld
