/*
 * Checks float colour arithmetic and the conversion between gamma and linear space. Channels are
 * not confined to 0..1, and operators treat alpha like the others, whereas the colour-space
 * conversion leaves it alone.
 */
#include "engine/math/Color.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

TEST(Color, LerpAndOperators)
{
    Color a(0.0f, 0.2f, 0.4f, 1.0f);
    Color b(1.0f, 0.4f, 0.0f, 0.0f);
    EXPECT_EQ(Color::Lerp(a, b, 0.5f), Color(0.5f, 0.3f, 0.2f, 0.5f));
    EXPECT_EQ(Color::Lerp(a, b, 3.0f), b);
    EXPECT_EQ(Color::Lerp(a, b, -3.0f), a);
    // Only the factor is clamped by Lerp, so the unclamped form runs on: blue is 0.4 + 2 * (0 -
    // 0.4) = -0.4.
    EXPECT_EQ(Color::LerpUnclamped(a, b, 2.0f), Color(2.0f, 0.6f, -0.4f, -1.0f));
    EXPECT_EQ(a * b, Color(0.0f, 0.08f, 0.0f, 0.0f));
    EXPECT_EQ(a * 2.0f, Color(0.0f, 0.4f, 0.8f, 2.0f));
    EXPECT_EQ(a + b, Color(1.0f, 0.6f, 0.4f, 1.0f));
    EXPECT_EQ(Color::Clear(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Color(0.3f, 0.2f, 0.1f).a, 1.0f);
}

TEST(Color, GammaAndLinear)
{
    Color c(0.5f, 0.02f, 1.0f, 0.3f);
    Color linear = c.ToLinear();
    EXPECT_NEAR(linear.r, 0.214041f, 1e-5f);
    // Dark values lie on the straight part of the sRGB curve, a division by 12.92, while 0.5 takes
    // the power branch.
    EXPECT_NEAR(linear.g, 0.02f / 12.92f, 1e-7f);
    EXPECT_NEAR(linear.b, 1.0f, 1e-6f);
    EXPECT_EQ(linear.a, 0.3f);
    Color back = linear.ToGamma();
    EXPECT_NEAR(back.r, c.r, 1e-5f);
    EXPECT_NEAR(back.g, c.g, 1e-5f);
    EXPECT_NEAR(back.b, c.b, 1e-5f);
    EXPECT_FLOAT_EQ(Color(0.2f, 0.9f, 0.5f).MaxColorComponent(), 0.9f);
}

} // namespace
} // namespace korveld::engine
