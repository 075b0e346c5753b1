/*
 * Fits a smooth piecewise cubic through knots and samples it, for one coordinate or for whole 2D
 * and 3D polylines. Fit solves a tridiagonal system for the slope at each knot and turns the
 * slopes into two coefficients per interval; Eval then walks the sorted positions through those
 * intervals, so a successful Fit must come first. The parametric fits drop coinciding points, take
 * the running chord length as the shared parameter, and run one spline per axis over it at the
 * same sample positions, so the axes stay in step.
 */
#include "game/model/util/CubicSpline.h"

#include "game/model/util/TriDiagonalMatrixF.h"

#include <cmath>

namespace korveld
{

using engine::Result;
using engine::Vector3;

engine::Result<void> CubicSpline::Fit(std::span<const float> x, std::span<const float> y, float startSlope,
                                      float endSlope)
{
    // Cleared before any check, so a failed refit leaves the spline refusing Eval instead of
    // mixing old coefficients with new knots.
    mFitted = false;
    if (std::isinf(startSlope) || std::isinf(endSlope))
    {
        return Result<void>::Fail("startSlope and endSlope cannot be infinity.");
    }
    if (x.size() != y.size())
    {
        return Result<void>::Fail("x and y must have the same length.");
    }
    const std::size_t n = x.size();
    if (n < 2)
    {
        return Result<void>::Fail("A spline needs at least two knots.");
    }
    for (std::size_t i = 1; i < n; ++i)
    {
        // Written as a negated comparison so that NaN knots fail too; equal knots would give a
        // zero width to divide by later.
        if (!(x[i] > x[i - 1]))
        {
            return Result<void>::Fail("The knots must be strictly increasing.");
        }
    }

    mXOrig.assign(x.begin(), x.end());
    mYOrig.assign(y.begin(), y.end());
    std::vector<float> r(n, 0.0f);
    TriDiagonalMatrixF m(n);

    // A natural end has no curvature, which gives 2 * k0 / dx + k1 / dx = 3 * dy / (dx * dx) for
    // the slopes k. With only the knots x = {0, 2}, y = {0, 4} both natural end rows lead to slope
    // 2, a straight line.
    if (std::isnan(startSlope))
    {
        const float dx1 = x[1] - x[0];
        m.C[0] = 1.0f / dx1;
        m.B[0] = 2.0f * m.C[0];
        r[0] = 3.0f * (y[1] - y[0]) / (dx1 * dx1);
    }
    else
    {
        m.B[0] = 1.0f;
        r[0] = startSlope;
    }

    // Each inner row makes the curvature of the two neighbouring cubics agree at knot i; with two
    // knots the loop does not run.
    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        const float dx1 = x[i] - x[i - 1];
        const float dx2 = x[i + 1] - x[i];
        m.A[i] = 1.0f / dx1;
        m.C[i] = 1.0f / dx2;
        m.B[i] = 2.0f * (m.A[i] + m.C[i]);
        const float dy1 = y[i] - y[i - 1];
        const float dy2 = y[i + 1] - y[i];
        r[i] = 3.0f * (dy1 / (dx1 * dx1) + dy2 / (dx2 * dx2));
    }

    if (std::isnan(endSlope))
    {
        const float dx1 = x[n - 1] - x[n - 2];
        const float dy1 = y[n - 1] - y[n - 2];
        m.A[n - 1] = 1.0f / dx1;
        m.B[n - 1] = 2.0f * m.A[n - 1];
        r[n - 1] = 3.0f * dy1 / (dx1 * dx1);
    }
    else
    {
        m.B[n - 1] = 1.0f;
        r[n - 1] = endSlope;
    }

    auto k = m.Solve(r);
    if (!k)
    {
        return Result<void>::Fail(k.Error());
    }
    // The coefficients measure how far the end slopes depart from the straight chord. Knots x =
    // {0, 1, 2}, y = {0, 1, 0} with natural ends have slopes 1.5, 0, -1.5, so mA[0] = 1.5 - 1 =
    // 0.5 and mB[0] = 1 - 0 = 1.
    mA.assign(n - 1, 0.0f);
    mB.assign(n - 1, 0.0f);
    for (std::size_t i = 1; i < n; ++i)
    {
        const float dx = x[i] - x[i - 1];
        const float dy = y[i] - y[i - 1];
        mA[i - 1] = k.Value()[i - 1] * dx - dy;
        mB[i - 1] = dy - k.Value()[i] * dx;
    }
    mFitted = true;
    return Result<void>::Ok();
}

engine::Result<std::vector<float>> CubicSpline::Eval(std::span<const float> x)
{
    using R = Result<std::vector<float>>;
    if (!mFitted)
    {
        return R::Fail("Fit must be called before you can evaluate.");
    }
    const std::size_t n = mXOrig.size();
    std::vector<float> y(x.size());
    // Starts over for each call; the index only moves forward within one, so all positions take a
    // single pass over the knots. As it is a member, one object cannot serve concurrent Eval
    // calls.
    mLastIndex = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float p = x[i];
        if (p < mXOrig[mLastIndex])
        {
            return R::Fail("The X values to evaluate must be sorted.");
        }
        // Stops at the last interval, n - 2, which then also serves positions past the end with t
        // above 1. Fit guarantees n >= 2, so the subtraction cannot wrap.
        while (mLastIndex < n - 2 && p > mXOrig[mLastIndex + 1])
        {
            ++mLastIndex;
        }
        const std::size_t j = mLastIndex;
        const float dx = mXOrig[j + 1] - mXOrig[j];
        const float t = (p - mXOrig[j]) / dx;
        // The chord's linear blend plus a correction that vanishes at t = 0 and t = 1, so the
        // curve meets its knots. For x = {0, 1, 2}, y = {0, 1, 0} with natural ends, p = 0.5 gives
        // 0.5 + 0.25 * (0.25 + 0.5) = 0.6875.
        y[i] = (1.0f - t) * mYOrig[j] + t * mYOrig[j + 1] + t * (1.0f - t) * (mA[j] * (1.0f - t) + mB[j] * t);
    }
    return R::Ok(std::move(y));
}

namespace
{

/// Sample positions 0, dt, dt + dt, ... (a running sum, as recorded courses were built with).
std::vector<float> SamplePositions(float length, int outputPoints, float& dt)
{
    std::vector<float> t(static_cast<std::size_t>(outputPoints), 0.0f);
    // For one point the division gives infinity, but the loop adds nothing and the only position
    // is 0.
    dt = length / static_cast<float>(outputPoints - 1);
    for (std::size_t i = 1; i < t.size(); ++i)
    {
        t[i] = t[i - 1] + dt;
    }
    return t;
}

// Scales a direction to length 1, (3, 4) to (0.6, 0.8). One NaN makes both NaN, so the x and y
// splines agree that the end is natural.
Result<void> NormaliseDirection(float& dx, float& dy)
{
    if (std::isnan(dx) || std::isnan(dy))
    {
        dx = CubicSpline::NOT_SPECIFIED;
        dy = CubicSpline::NOT_SPECIFIED;
        return Result<void>::Ok();
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > std::numeric_limits<float>::denorm_min()))
    {
        return Result<void>::Fail("The input vector is too small to be normalized.");
    }
    dx = dx / length;
    dy = dy / length;
    return Result<void>::Ok();
}

bool AllFinite(std::span<const float> values)
{
    for (const float v : values)
    {
        if (!std::isfinite(v))
        {
            return false;
        }
    }
    return true;
}

} // namespace

engine::Result<void> CubicSpline::FitParametric(std::span<const float> x, std::span<const float> y, int outputPoints,
                                                std::vector<float>& xs, std::vector<float>& ys, float firstDx,
                                                float firstDy, float lastDx, float lastDy)
{
    if (x.size() != y.size())
    {
        return Result<void>::Fail("x and y must have the same length.");
    }
    if (outputPoints < 1)
    {
        return Result<void>::Fail("At least one output point is needed.");
    }
    if (!AllFinite(x) || !AllFinite(y))
    {
        return Result<void>::Fail("Spline points must be finite.");
    }

    // Cumulative chord length over the distinct points.
    std::vector<float> keptX;
    std::vector<float> keptY;
    std::vector<float> s;
    keptX.reserve(x.size());
    keptY.reserve(y.size());
    s.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (s.empty())
        {
            keptX.push_back(x[i]);
            keptY.push_back(y[i]);
            s.push_back(0.0f);
            continue;
        }
        // Measured from the last kept point, so many tiny steps still lead to a new knot once they
        // are far enough away.
        const float dx = x[i] - keptX.back();
        const float dy = y[i] - keptY.back();
        const float chord = std::sqrt(dx * dx + dy * dy);
        const float next = s.back() + chord;
        // The second test catches chords lost to rounding: at a length of 1000000 floats lie
        // 0.0625 apart, so adding 0.01 changes nothing. Without it Fit would reject the repeated
        // knot.
        if (chord <= MIN_CHORD || !(next > s.back()))
        {
            continue;
        }
        keptX.push_back(x[i]);
        keptY.push_back(y[i]);
        s.push_back(next);
    }
    if (s.size() < 2)
    {
        return Result<void>::Fail("A spline needs at least two distinct points.");
    }

    float dt = 0.0f;
    const std::vector<float> t = SamplePositions(s.back(), outputPoints, dt);
    if (auto first = NormaliseDirection(firstDx, firstDy); !first)
    {
        return first;
    }
    if (auto last = NormaliseDirection(lastDx, lastDy); !last)
    {
        return last;
    }

    CubicSpline xSpline;
    if (auto fit = xSpline.Fit(s, keptX, firstDx / dt, lastDx / dt); !fit)
    {
        return fit;
    }
    auto xValues = xSpline.Eval(t);
    if (!xValues)
    {
        return Result<void>::Fail(xValues.Error());
    }
    CubicSpline ySpline;
    if (auto fit = ySpline.Fit(s, keptY, firstDy / dt, lastDy / dt); !fit)
    {
        return fit;
    }
    auto yValues = ySpline.Eval(t);
    if (!yValues)
    {
        return Result<void>::Fail(yValues.Error());
    }
    // Handed over only after both axes succeeded; on an error xs and ys keep their old contents.
    xs = std::move(xValues).Value();
    ys = std::move(yValues).Value();
    return Result<void>::Ok();
}

engine::Result<void> CubicSpline::FitParametric(std::span<const Vector3> points, int outputPoints,
                                                std::span<Vector3> output)
{
    if (outputPoints < 1)
    {
        return Result<void>::Fail("At least one output point is needed.");
    }
    if (output.size() < static_cast<std::size_t>(outputPoints))
    {
        return Result<void>::Fail("The output array is shorter than the number of output points.");
    }
    std::vector<Vector3> kept;
    std::vector<float> s;
    kept.reserve(points.size());
    s.reserve(points.size());
    for (const Vector3& p : points)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            return Result<void>::Fail("Spline points must be finite.");
        }
        if (s.empty())
        {
            kept.push_back(p);
            s.push_back(0.0f);
            continue;
        }
        const float chord = (p - kept.back()).Magnitude();
        const float next = s.back() + chord;
        if (chord <= MIN_CHORD || !(next > s.back()))
        {
            continue;
        }
        kept.push_back(p);
        s.push_back(next);
    }
    if (s.size() < 2)
    {
        return Result<void>::Fail("A spline needs at least two distinct points.");
    }

    std::vector<float> t(static_cast<std::size_t>(outputPoints), 0.0f);
    if (outputPoints >= 2)
    {
        float dt = 0.0f;
        t = SamplePositions(s.back(), outputPoints, dt);
    }
    // One value array serves the three axes in turn.
    std::vector<float> values(kept.size());
    // Each axis is written as soon as it is sampled, so an error on a later one leaves the earlier
    // ones already changed in output.
    for (int axis = 0; axis < 3; ++axis)
    {
        for (std::size_t i = 0; i < kept.size(); ++i)
        {
            values[i] = axis == 0 ? kept[i].x : (axis == 1 ? kept[i].y : kept[i].z);
        }
        CubicSpline spline;
        if (auto fit = spline.Fit(s, values); !fit)
        {
            return fit;
        }
        auto sampled = spline.Eval(t);
        if (!sampled)
        {
            return Result<void>::Fail(sampled.Error());
        }
        for (std::size_t i = 0; i < t.size(); ++i)
        {
            float& target = axis == 0 ? output[i].x : (axis == 1 ? output[i].y : output[i].z);
            target = sampled.Value()[i];
        }
    }
    return Result<void>::Ok();
}

} // namespace korveld
