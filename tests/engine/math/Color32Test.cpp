/*
 * Checks byte colours: conversion to and from float colours, and blending. Conversion rounds while
 * blending truncates, and both clamp to 0..255 so that a channel cannot wrap around.
 */
#include "engine/math/Color32.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

TEST(Color32, FromColorRoundsClampedChannels)
{
    // 0.5 * 255 = 127.5 goes to the even 128; 0.25 * 255 = 63.75 -> 64; out-of-range channels clamp.
    EXPECT_EQ(Color32::FromColor({0.5f, 0.25f, 1.5f, -0.2f}), Color32(128, 64, 255, 0));
    EXPECT_EQ(Color32::FromColor(Color::White()), Color32(255, 255, 255, 255));
    EXPECT_EQ(Color32::FromColor(Color::Clear()), Color32(0, 0, 0, 0));
}

TEST(Color32, EveryByteSurvivesTheRoundTrip)
{
    // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
    for (int v = 0; v < 256; ++v)
    {
        auto b = static_cast<std::uint8_t>(v);
        Color32 c(b, b, b, b);
        ASSERT_EQ(Color32::FromColor(c.ToColor()), c) << v;
    }
    EXPECT_FLOAT_EQ(Color32(255, 0, 51, 255).ToColor().b, 0.2f);
}

TEST(Color32, LerpTruncatesAndNeverWraps)
{
    Color32 black(0, 0, 0, 0);
    Color32 white(255, 255, 255, 255);
    EXPECT_EQ(Color32::Lerp(black, white, 0.5f), Color32(127, 127, 127, 127));
    EXPECT_EQ(Color32::Lerp(black, white, 7.0f), white);
    Color32 mid(100, 200, 50, 0);
    // Red is 100 + 2 * 100 = 300 and clamps to 255; blue is 50 - 2 * 50 = -50 and clamps to 0. As
    // bytes they would wrap to 44 and 206.
    EXPECT_EQ(Color32::LerpUnclamped(mid, Color32(200, 250, 0, 255), 2.0f), Color32(255, 255, 0, 255));
    EXPECT_EQ(Color32::LerpUnclamped(mid, Color32(200, 250, 0, 255), -1.0f), Color32(0, 150, 100, 0));
}

} // namespace
} // namespace korveld::engine
