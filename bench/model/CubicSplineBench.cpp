// Spline fit of a course centre line: 60 control points sampled into 1,500 points.
#include "game/model/util/CubicSpline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// Times the planar and the spatial overload of CubicSpline::FitParametric on the same sideways
// sine, which also drifts 3 units a point in the plane and drops 8 a point in space. The control
// points are built before the timed loop, so only the fit counts, and DoNotOptimize keeps its
// results from being discarded.
void BM_FitParametric2d_1500Samples(benchmark::State& state)
{
    std::vector<float> x;
    std::vector<float> y;
    for (int i = 0; i < 60; ++i)
    {
        const float f = static_cast<float>(i);
        x.push_back(40.0f * std::sin(f * 0.7f) + 3.0f * f);
        y.push_back(50.0f * f);
    }
    std::vector<float> xs;
    std::vector<float> ys;
    for (auto _ : state)
    {
        auto result = korveld::CubicSpline::FitParametric(x, y, 1500, xs, ys);
        benchmark::DoNotOptimize(xs.data());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FitParametric2d_1500Samples)->Unit(benchmark::kMicrosecond);

void BM_FitParametric3d_1500Samples(benchmark::State& state)
{
    std::vector<korveld::engine::Vector3> points;
    for (int i = 0; i < 60; ++i)
    {
        const float f = static_cast<float>(i);
        points.emplace_back(40.0f * std::sin(f * 0.7f), -8.0f * f, 50.0f * f);
    }
    // Sized before the loop to the sample count passed to the fit, so change both numbers
    // together.
    std::vector<korveld::engine::Vector3> output(1500);
    for (auto _ : state)
    {
        auto result = korveld::CubicSpline::FitParametric(points, 1500, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FitParametric3d_1500Samples)->Unit(benchmark::kMicrosecond);

} // namespace
