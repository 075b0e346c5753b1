/*
 * Solves a tridiagonal system in linear time, leaving the matrix itself unchanged. The forward
 * sweeps eliminate the sub-diagonal, after which each unknown depends only on the next one.
 */
#include "game/model/util/TriDiagonalMatrixF.h"

namespace korveld
{

engine::Result<std::vector<float>> TriDiagonalMatrixF::Solve(std::span<const float> d) const
{
    using R = engine::Result<std::vector<float>>;
    const std::size_t n = N();
    if (d.size() != n)
    {
        return R::Fail("The input d is not the same size as this matrix.");
    }
    if (n == 0)
    {
        return R::Ok({});
    }
    std::vector<float> cPrime(n);
    cPrime[0] = C[0] / B[0];
    for (std::size_t i = 1; i < n; ++i)
    {
        // Row i needs the finished value of row i - 1, so the sweep must run upwards.
        cPrime[i] = C[i] / (B[i] - cPrime[i - 1] * A[i]);
    }
    std::vector<float> dPrime(n);
    dPrime[0] = d[0] / B[0];
    for (std::size_t i = 1; i < n; ++i)
    {
        dPrime[i] = (d[i] - dPrime[i - 1] * A[i]) / (B[i] - cPrime[i - 1] * A[i]);
    }
    std::vector<float> x(n);
    x[n - 1] = dPrime[n - 1];
    // Counts down without wrapping the unsigned index: n = 3 visits 1 then 0, and n = 1 visits
    // nothing.
    for (std::size_t i = n - 1; i-- > 0;)
    {
        x[i] = dPrime[i] - cPrime[i] * x[i + 1];
    }
    return R::Ok(std::move(x));
}

} // namespace korveld
