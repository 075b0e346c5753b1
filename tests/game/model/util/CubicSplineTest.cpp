/*
 * Tests a cubic spline in two uses. Fit followed by Eval treats y as a function of x, with
 * optional slopes at the ends. FitParametric instead runs a curve through points in the plane or
 * in space and samples it at even steps, with optional end directions in the plane form. Failures
 * come back as results with a message, which the tests compare. The plane form sizes its output
 * vectors itself, while the 3D form writes into storage that the caller has already sized.
 */
#include "game/model/util/CubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korveld
{
namespace
{

using engine::Vector3;

// As a component of an end direction, NaN leaves that end natural, whereas an infinite slope
// passed to Fit is an error.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

TEST(CubicSplineTest, NaturalFitMatchesTheTextbookSpline)
{
    // Through (0,0), (1,1), (2,0) the natural spline is 1.5x - 0.5x^3 on [0,1].
    CubicSpline spline;
    const float x[] = {0.0f, 1.0f, 2.0f};
    const float y[] = {0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(spline.Fit(x, y));
    const float at[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f};
    auto values = spline.Eval(at);
    ASSERT_TRUE(values) << values.Error();
    // The curve is symmetric about x = 1, so the last piece is 1.5u - 0.5u^3 with u = 2 - x. At
    // 3.0, u is -1 and the value is -1.5 + 0.5 = -1.
    const float expected[] = {0.0f, 0.6875f, 1.0f, 0.6875f, 0.0f, -1.0f}; // 3.0 extrapolates the last cubic
    for (std::size_t i = 0; i < std::size(at); ++i)
    {
        EXPECT_FLOAT_EQ(values.Value()[i], expected[i]) << at[i];
    }
}

TEST(CubicSplineTest, GivenSlopesClampTheEnds)
{
    CubicSpline spline;
    const float x[] = {0.0f, 1.0f};
    const float y[] = {0.0f, 1.0f};
    // Zero slopes at both ends turn the single segment into 3x^2 - 2x^3; at 0.25 that is 0.1875 -
    // 0.03125 = 0.15625.
    ASSERT_TRUE(spline.Fit(x, y, 0.0f, 0.0f));
    const float at[] = {0.25f, 0.5f};
    auto values = spline.Eval(at);
    ASSERT_TRUE(values);
    EXPECT_FLOAT_EQ(values.Value()[0], 0.15625f); // smoothstep
    EXPECT_FLOAT_EQ(values.Value()[1], 0.5f);
}

TEST(CubicSplineTest, ReportsMisuse)
{
    const float x[] = {0.0f, 1.0f, 2.0f};
    const float y[] = {0.0f, 1.0f, 0.0f};
    struct Case
    {
        float start, end;
        const char* message;
    };
    // One infinite slope is enough for refusal at either end, even when the other is NaN.
    const Case slopes[] = {{INF, NaN, "startSlope and endSlope cannot be infinity."},
                           {NaN, -INF, "startSlope and endSlope cannot be infinity."}};
    for (const Case& c : slopes)
    {
        CubicSpline spline;
        auto fit = spline.Fit(x, y, c.start, c.end);
        ASSERT_FALSE(fit);
        EXPECT_EQ(fit.Error(), c.message);
    }

    CubicSpline unfitted;
    // The values are sorted, so the missing Fit is what makes this fail.
    auto early = unfitted.Eval(x);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.Error(), "Fit must be called before you can evaluate.");

    CubicSpline spline;
    ASSERT_TRUE(spline.Fit(x, y));
    const float unsorted[] = {1.5f, 0.5f};
    auto bad = spline.Eval(unsorted);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Error(), "The X values to evaluate must be sorted.");
    // Values before the first x are refused, although values past the last one are extrapolated.
    const float before[] = {-0.1f};
    EXPECT_FALSE(spline.Eval(before));
    // The cursor restarts on every evaluation.
    const float again[] = {0.5f};
    // The two failed evaluations above must also leave the fit usable.
    EXPECT_TRUE(spline.Eval(again));

    const float one[] = {0.0f};
    // A single point has no interval to fit.
    EXPECT_FALSE(CubicSpline().Fit(one, one));
    const float repeated[] = {0.0f, 1.0f, 1.0f};
    EXPECT_FALSE(CubicSpline().Fit(repeated, y)) << "zero-length intervals would divide by zero";
    // Three x values against one y value: the lengths must match.
    EXPECT_FALSE(CubicSpline().Fit(x, one));
}

TEST(CubicSplineTest, TwoPointsGiveEvenlySpacedPointsOnTheSegment)
{
    const float x[] = {1.0f, 5.0f};
    const float y[] = {2.0f, -1.0f}; // length 5
    std::vector<float> xs;
    std::vector<float> ys;
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 6, xs, ys));
    ASSERT_EQ(xs.size(), 6u);
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        // Six samples leave five steps along a length of 5, so each step has length 1 and moves x
        // by 0.8 and y by -0.6.
        const float f = static_cast<float>(i) / 5.0f;
        EXPECT_NEAR(xs[i], 1.0f + 4.0f * f, 1e-5f) << i;
        EXPECT_NEAR(ys[i], 2.0f - 3.0f * f, 1e-5f) << i;
    }
}

TEST(CubicSplineTest, CollinearPointsStayOnTheLineSpacedByTheStep)
{
    const float x[] = {0.0f, 1.0f, 3.0f, 3.5f, 7.0f};
    const float y[] = {0.0f, 2.0f, 6.0f, 7.0f, 14.0f};
    std::vector<float> xs;
    std::vector<float> ys;
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 11, xs, ys));
    // Eleven samples span ten steps of the line's length, about 15.65, so each is about 1.565. The
    // uneven spacing of the input points must not show in the output.
    const float step = std::sqrt(7.0f * 7.0f + 14.0f * 14.0f) / 10.0f;
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        EXPECT_NEAR(ys[i], 2.0f * xs[i], 1e-4f) << i;
        if (i > 0)
        {
            EXPECT_NEAR(std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]), step, 1e-4f) << i;
        }
    }
    EXPECT_NEAR(xs.back(), 7.0f, 1e-4f);
}

TEST(CubicSplineTest, OneOutputPointIsTheFirstInputPoint)
{
    const float x[] = {3.0f, 4.0f, 6.0f};
    const float y[] = {-1.0f, 0.0f, 5.0f};
    std::vector<float> xs;
    std::vector<float> ys;
    // One sample leaves no step to divide the length by, so it needs its own case; zero samples
    // are refused.
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 1, xs, ys));
    EXPECT_EQ(xs, std::vector<float>{3.0f});
    EXPECT_EQ(ys, std::vector<float>{-1.0f});
    EXPECT_FALSE(CubicSpline::FitParametric(x, y, 0, xs, ys));
}

TEST(CubicSplineTest, CoincidingPointsAreSkippedInsteadOfPoisoningTheCurve)
{
    // 20.000001f is stored as the next float after 20, so a plain equality test on the points
    // would miss that pair.
    const float x[] = {0.0f, 10.0f, 10.0f, 20.0f, 20.000001f, 25.0f};
    const float y[] = {0.0f, 5.0f, 5.0f, 0.0f, 0.0f, 10.0f};
    const float cleanX[] = {0.0f, 10.0f, 20.0f, 25.0f};
    const float cleanY[] = {0.0f, 5.0f, 0.0f, 10.0f};
    std::vector<float> xs, ys, cleanXs, cleanYs;
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 40, xs, ys));
    ASSERT_TRUE(CubicSpline::FitParametric(cleanX, cleanY, 40, cleanXs, cleanYs));
    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(xs[i]) && std::isfinite(ys[i])) << i;
    }
    // Exact equality holds because skipping the extra points leaves the very same input as the
    // clean arrays.
    EXPECT_EQ(xs, cleanXs);
    EXPECT_EQ(ys, cleanYs);

    // Once coinciding points are skipped only one remains, and no curve can be drawn through it.
    const float same[] = {4.0f, 4.0f, 4.0f};
    auto degenerate = CubicSpline::FitParametric(same, same, 10, xs, ys);
    ASSERT_FALSE(degenerate);
    EXPECT_NE(degenerate.Error().find("two distinct points"), std::string::npos);
}

TEST(CubicSplineTest, EndDirectionsAreNormalisedOrRejected)
{
    const float x[] = {0.0f, 10.0f, 20.0f};
    const float y[] = {0.0f, 10.0f, 0.0f};
    std::vector<float> scaledX, scaledY, unitX, unitY;
    // The four trailing numbers are the start direction and then the end direction, each as x and
    // y.
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 20, scaledX, scaledY, 0.0f, 50.0f, 0.0f, -50.0f));
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 20, unitX, unitY, 0.0f, 1.0f, 0.0f, -1.0f));
    EXPECT_EQ(scaledX, unitX) << "only the direction counts";
    EXPECT_EQ(scaledY, unitY);

    std::vector<float> naturalX, naturalY, halfX, halfY;
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 20, naturalX, naturalY));
    // The y components are valid here, so one NaN component is enough to drop the whole direction.
    ASSERT_TRUE(CubicSpline::FitParametric(x, y, 20, halfX, halfY, NaN, 1.0f, NaN, 1.0f));
    EXPECT_EQ(halfX, naturalX) << "a NaN component leaves that end natural";
    // Without this check, the comparisons above would also pass if the directions were ignored.
    EXPECT_NE(unitX, naturalX);

    // A zero vector has no direction to normalise, which is an error and not a request for a
    // natural end.
    auto tiny = CubicSpline::FitParametric(x, y, 20, halfX, halfY, 0.0f, 0.0f);
    ASSERT_FALSE(tiny);
    EXPECT_EQ(tiny.Error(), "The input vector is too small to be normalized.");
}

TEST(CubicSplineTest, ThreeDimensionalFormMatchesTheGroundPlaneForm)
{
    // With y = 0 the 3D chords equal the 2D ones, so x and z must come out bit for bit as the 2D fit's.
    const float x[] = {0.0f, 12.5f, 30.0f, 31.0f, 55.25f};
    const float z[] = {0.0f, 40.0f, 95.5f, 130.0f, 170.0f};
    std::vector<Vector3> points;
    for (std::size_t i = 0; i < std::size(x); ++i)
    {
        points.emplace_back(x[i], 0.0f, z[i]);
    }
    const int m = 1500;
    // Two spare elements hold a marker value, so a write past the sample count shows up.
    std::vector<Vector3> output(m + 2, Vector3(-7.0f, -7.0f, -7.0f));
    ASSERT_TRUE(CubicSpline::FitParametric(points, m, output));
    std::vector<float> xs, zs;
    ASSERT_TRUE(CubicSpline::FitParametric(x, z, m, xs, zs));
    for (int i = 0; i < m; ++i)
    {
        ASSERT_EQ(output[i].x, xs[i]) << i;
        ASSERT_EQ(output[i].y, 0.0f) << i;
        ASSERT_EQ(output[i].z, zs[i]) << i;
    }
    EXPECT_EQ(output[m].x, -7.0f) << "elements past the sample count are left alone";

    std::vector<Vector3> shortOutput(10);
    // Room for 10 points is too little for 11 samples, so the call fails rather than growing the
    // vector.
    EXPECT_FALSE(CubicSpline::FitParametric(points, 11, shortOutput));
    EXPECT_FALSE(CubicSpline::FitParametric(points, 0, shortOutput));
    std::vector<Vector3> single(1);
    ASSERT_TRUE(CubicSpline::FitParametric(points, 1, single));
    EXPECT_EQ(single[0].z, 0.0f);
}

} // namespace
} // namespace korveld
