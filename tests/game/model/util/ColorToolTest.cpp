/*
 * Pins the colour conversions between HSL and RGB, with hue, saturation and lightness all running
 * from 0 to 1. Exact comparisons are used where the arithmetic gives an exact result, and
 * tolerances where thirds and sixths of the hue circle bring in float rounding.
 */
#include "game/model/util/ColorTool.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Color;

TEST(ColorToolTest, HslToRgb)
{
    // With no saturation the hue must not matter, and all three channels equal the lightness.
    for (const float h : {0.0f, 0.3f, 0.99f})
    {
        const Color grey = ColorTool::HSLtoRGB(h, 0.0f, 0.4f);
        EXPECT_EQ(grey.r, 0.4f);
        EXPECT_EQ(grey.g, 0.4f);
        EXPECT_EQ(grey.b, 0.4f);
        EXPECT_EQ(grey.a, 1.0f);
    }
    const Color red = ColorTool::HSLtoRGB(0.0f, 1.0f, 0.5f);
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    // This pins the rounding itself, so reordering the float arithmetic can fail here although the
    // colour looks the same.
    EXPECT_NEAR(red.b, 3.5762787e-7f, 1e-12f) << "the float thirds leave a trace of blue";
    EXPECT_EQ(red.a, 1.0f);

    struct Case
    {
        float h, s, l;
        Color expected;
    };
    // In the third row, lightness 0.75 and saturation 0.5 spread the channels 0.125 to either
    // side, from 0.625 to 0.875.
    const Case cases[] = {
        {1.0f / 3.0f, 1.0f, 0.5f, {0, 1, 0, 1}},
        {2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 1, 1}},
        {0.5f, 0.5f, 0.75f, {0.625f, 0.875f, 0.875f, 1}},
        {0.0f, 1.0f, 1.0f, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        const Color rgb = ColorTool::HSLtoRGB(c.h, c.s, c.l);
        EXPECT_NEAR(rgb.r, c.expected.r, 1e-6f) << c.h;
        EXPECT_NEAR(rgb.g, c.expected.g, 1e-6f) << c.h;
        EXPECT_NEAR(rgb.b, c.expected.b, 1e-6f) << c.h;
    }
}

TEST(ColorToolTest, HueToRgbWrapsOnceEachWay)
{
    // Below a sixth the value climbs six times as fast as the hue, so 0.1 gives 0.6; 1.1 and -0.9
    // both wrap to 0.1.
    EXPECT_FLOAT_EQ(ColorTool::HueToRGB(0.0f, 1.0f, 0.1f), 0.6f);
    EXPECT_FLOAT_EQ(ColorTool::HueToRGB(0.0f, 1.0f, 1.1f), 0.6f);
    EXPECT_FLOAT_EQ(ColorTool::HueToRGB(0.0f, 1.0f, -0.9f), 0.6f);
    // Hue 0.3 lies on the plateau and gives the second argument; 0.9 lies past the falling edge
    // and gives the first.
    EXPECT_FLOAT_EQ(ColorTool::HueToRGB(0.2f, 0.8f, 0.3f), 0.8f);
    EXPECT_FLOAT_EQ(ColorTool::HueToRGB(0.2f, 0.8f, 0.9f), 0.2f);
}

TEST(ColorToolTest, HueAndLightnessFromRgb)
{
    struct Case
    {
        Color color;
        float hue;
    };
    // Hue is counted in sixths of the circle. For the wrapped red, (0 - 0.5) / 1 is negative, so 6
    // is added, giving 5.5 sixths.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, 0.0f},           // grey
        {{0, 0, 1, 1}, 4.0f / 6.0f},             // blue
        {{1, 0, 0, 1}, 0.0f},                    // red
        {{0, 1, 0, 1}, 2.0f / 6.0f},             // green
        {{1, 0, 0.5f, 1}, (6.0f - 0.5f) / 6.0f}, // red max with g < b wraps into 0..1
        {{1, 1, 0, 1}, 1.0f / 6.0f},             // tie red/green goes to red
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(ColorTool::HueFromRGB(c.color), c.hue);
    }
    // Only the extremes count: (0.9 + 0.2) / 2 is 0.55.
    EXPECT_FLOAT_EQ(ColorTool::LightnessFromRGB({0.2f, 0.9f, 0.4f, 0.0f}), 0.55f);
    const Color faded = ColorTool::SetAlpha({0.1f, 0.2f, 0.3f, 1.0f}, 0.25f);
    EXPECT_EQ(faded.a, 0.25f);
    EXPECT_EQ(faded.g, 0.2f);
}

} // namespace
} // namespace korveld
