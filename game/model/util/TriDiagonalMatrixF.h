#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <span>
#include <vector>

namespace korveld
{

/// A square n x n tridiagonal matrix of 32-bit floats, as the cubic spline fit builds it.
class TriDiagonalMatrixF
{
public:
    /// An n x n matrix with all three diagonals zero.
    explicit TriDiagonalMatrixF(std::size_t n) : A(n, 0.0f), B(n, 0.0f), C(n, 0.0f) {}

    /// Size of the matrix (the length of A).
    std::size_t N() const { return A.size(); }

    /// Solves M x = d by tridiagonal elimination without pivoting, in float, in the textbook order (forward sweep
    /// of c' and d', then back substitution). Fails with "The input d is not the same size as this matrix." when
    /// d's length differs from N().
    engine::Result<std::vector<float>> Solve(std::span<const float> d) const;

    /// Sub-diagonal: A[i] is the cell (i, i - 1); A[0] lies outside the matrix and stays 0.
    std::vector<float> A;
    /// Main diagonal: B[i] is the cell (i, i).
    std::vector<float> B;
    /// Super-diagonal: C[i] is the cell (i, i + 1); C[n - 1] lies outside the matrix and stays 0.
    std::vector<float> C;
};

} // namespace korveld
