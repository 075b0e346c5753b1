#pragma once

#include "engine/core/Result.h"
#include "engine/math/Vector3.h"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace korveld
{

/// Cubic spline of one coordinate over ascending knots, and the parametric fits that turn a polyline into evenly
/// spaced points along a smooth curve through it (course centre lines and race lines, run-out paths, snow edges,
/// camera paths).
///
/// All arithmetic is 32-bit float in the order stated in the implementation; course geometry and recorded runs
/// depend on the exact results, so the order of every sum is part of the contract. Each parametric coordinate is
/// interpolated over the cumulative chord length of the input points and sampled at equal steps of that length
/// (a running float sum, so the last sample can lie slightly before or after the last point). Consecutive points
/// that coincide (a chord of at most 1e-5, or one too short to advance the float sum) are skipped for the fit,
/// so a polyline with repeated points never yields non-finite samples.
class CubicSpline
{
public:
    static constexpr float NOT_SPECIFIED = std::numeric_limits<float>::quiet_NaN();
    /// Chords up to this length (metres) count as coinciding points.
    static constexpr float MIN_CHORD = 1e-5f;

    /// Builds the coefficients for knots `x` (strictly ascending) and values `y` of the same length (at least 2).
    /// A NaN slope leaves that end natural. Errors: "startSlope and endSlope cannot be infinity.", fewer than two
    /// knots, lengths that differ, knots that do not ascend strictly. The knots are copied.
    engine::Result<void> Fit(std::span<const float> x, std::span<const float> y, float startSlope = NOT_SPECIFIED,
                             float endSlope = NOT_SPECIFIED);

    /// The spline's values at ascending positions `x`. A position equal to a knot stays in the interval ending
    /// there; positions beyond the last knot extrapolate the last cubic. Errors: "Fit must be called before you
    /// can evaluate." and "The X values to evaluate must be sorted." (also for a position before the first knot).
    engine::Result<std::vector<float>> Eval(std::span<const float> x);

    /// 2D parametric fit of the points (x[i], y[i]) into `outputPoints` (at least 1) samples written to xs, ys.
    /// The optional end directions (firstDx, firstDy) and (lastDx, lastDy) are normalised first; NaN in a pair
    /// leaves that end natural, a pair of length not above the smallest float fails with "The input vector is too
    /// small to be normalized.". Errors also for lengths that differ, non-finite coordinates, and fewer than two
    /// distinct points.
    static engine::Result<void> FitParametric(std::span<const float> x, std::span<const float> y, int outputPoints,
                                              std::vector<float>& xs, std::vector<float>& ys,
                                              float firstDx = NOT_SPECIFIED, float firstDy = NOT_SPECIFIED,
                                              float lastDx = NOT_SPECIFIED, float lastDy = NOT_SPECIFIED);

    /// 3D parametric fit with natural ends: fills output[0 .. outputPoints - 1] axis by axis (x, y, z); the rest of
    /// `output` is untouched. Errors: outputPoints below 1, an output shorter than outputPoints, non-finite
    /// coordinates, fewer than two distinct points.
    static engine::Result<void> FitParametric(std::span<const engine::Vector3> points, int outputPoints,
                                              std::span<engine::Vector3> output);

private:
    std::vector<float> mA;
    std::vector<float> mB;
    std::vector<float> mXOrig;
    std::vector<float> mYOrig;
    std::size_t mLastIndex = 0;
    bool mFitted = false;
};

} // namespace korveld
