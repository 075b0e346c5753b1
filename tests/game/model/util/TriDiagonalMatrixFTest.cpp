/*
 * Checks the solver for tridiagonal linear systems on one system with a known solution and on a
 * right-hand side of the wrong length, which must come back as an error.
 */
#include "game/model/util/TriDiagonalMatrixF.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(TriDiagonalMatrixFTest, SolvesATridiagonalSystem)
{
    // [2 1 0; 1 4 1; 0 1 2] k = [3 0 -3]  ->  k = [1.5 0 -1.5]
    TriDiagonalMatrixF m(3);
    // B is the main diagonal, A the one below and C the one above. A[0] and C[2] lie outside the
    // matrix and stay 0.
    m.B = {2.0f, 4.0f, 2.0f};
    m.A = {0.0f, 1.0f, 1.0f};
    m.C = {1.0f, 1.0f, 0.0f};
    const float d[] = {3.0f, 0.0f, -3.0f};
    auto k = m.Solve(d);
    ASSERT_TRUE(k) << k.Error();
    ASSERT_EQ(k.Value().size(), 3u);
    EXPECT_FLOAT_EQ(k.Value()[0], 1.5f);
    EXPECT_NEAR(k.Value()[1], 0.0f, 1e-7f); // float elimination leaves a trace
    EXPECT_FLOAT_EQ(k.Value()[2], -1.5f);
    EXPECT_EQ(m.N(), 3u);
}

TEST(TriDiagonalMatrixFTest, RejectsARightHandSideOfAnotherSize)
{
    const TriDiagonalMatrixF m(3);
    const float d[] = {1.0f, 2.0f};
    auto k = m.Solve(d);
    ASSERT_FALSE(k);
    EXPECT_EQ(k.Error(), "The input d is not the same size as this matrix.");
}

} // namespace
} // namespace korveld
