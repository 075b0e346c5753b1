/*
 * Checks small scalar helpers with tables of inputs and results: a strict range test, a mutual
 * reduction of two amounts, and the choice of the value farther from zero.
 */
#include "game/model/util/MathTools.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld
{
namespace
{

TEST(MathToolsTest, BetweenIsStrictInEitherOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value, a, b;
        bool expected;
    };
    // Both limits are excluded, so equal limits leave nothing between them. Comparisons with NaN
    // are false, which makes a NaN value or limit answer false.
    const Case cases[] = {{5, 5, 10, false}, {7, 10, 5, true},   {7, 5, 10, true},      {10, 5, 10, false},
                          {4, 5, 10, false}, {nan, 0, 1, false}, {0.5f, nan, 1, false}, {1, 1, 1, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(MathTools::Between(c.value, c.a, c.b), c.expected) << c.value << " " << c.a << " " << c.b;
    }
    EXPECT_TRUE(MathTools::Between(7, 10, 5));
    EXPECT_FALSE(MathTools::Between(5, 5, 10));
}

TEST(MathToolsTest, ReduceAboveZero)
{
    struct Case
    {
        float a, b, aAfter, bAfter;
    };
    // The smaller amount is taken from both: (3, 5) becomes (0, 2). A negative amount on either
    // side leaves both unchanged.
    const Case cases[] = {{3, 5, 0, 2}, {5, 3, 2, 0}, {4, 4, 0, 0}, {-1, 5, -1, 5}, {5, -1, 5, -1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        float a = c.a;
        float b = c.b;
        MathTools::ReduceAboveZero(a, b);
        EXPECT_EQ(a, c.aAfter) << c.a << " " << c.b;
        EXPECT_EQ(b, c.bAfter) << c.a << " " << c.b;
    }
}

TEST(MathToolsTest, FarthestFromZero)
{
    EXPECT_EQ(MathTools::FarthestFromZero(-3, 3), 3);
    EXPECT_EQ(MathTools::FarthestFromZero(-4, 3), -4);
    // The clamped form answers 0 when the signs differ and otherwise picks the larger magnitude,
    // so (-2, -5) gives -5.
    EXPECT_EQ(MathTools::ClampedFarthestFromZero(0, 3), 3);
    EXPECT_EQ(MathTools::ClampedFarthestFromZero(-2, 3), 0);
    EXPECT_EQ(MathTools::ClampedFarthestFromZero(-2, -5), -5);
    EXPECT_EQ(MathTools::ClampedFarthestFromZero(0, -1), 0) << "0 counts as positive";
}

} // namespace
} // namespace korveld
