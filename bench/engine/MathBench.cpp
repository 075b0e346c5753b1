/*
 * Times single operations of the engine's math types with Google Benchmark: vector, quaternion,
 * matrix, Perlin noise and float curve work. The benchmarks share no state, so they can run in any
 * order or alone. Each one builds its operands before the timed loop, nudges one input per pass
 * and hands the result to DoNotOptimize, which keeps the otherwise unread value from being
 * discarded. The nudge is a float addition, so it is part of the measured time.
 */
#include <benchmark/benchmark.h>

#include "engine/math/FloatCurve.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/PerlinNoise.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{
namespace
{

// Inputs change every iteration so the compiler cannot hoist the work out of the loop.

void BM_Vector3Normalized(benchmark::State& state)
{
    Vector3 v(0.3f, 1.7f, -2.2f);
    for (auto _ : state)
    {
        v.x += 0.001f;
        benchmark::DoNotOptimize(v.Normalized());
    }
}
BENCHMARK(BM_Vector3Normalized);

void BM_Vector3Cross(benchmark::State& state)
{
    Vector3 a(0.3f, 1.7f, -2.2f);
    Vector3 b(-1.0f, 0.5f, 0.25f);
    for (auto _ : state)
    {
        a.y += 0.001f;
        benchmark::DoNotOptimize(Vector3::Cross(a, b));
    }
}
BENCHMARK(BM_Vector3Cross);

void BM_QuaternionEuler(benchmark::State& state)
{
    float yaw = 0.0f;
    for (auto _ : state)
    {
        yaw += 0.1f;
        benchmark::DoNotOptimize(Quaternion::Euler(30.0f, yaw, 60.0f));
    }
}
BENCHMARK(BM_QuaternionEuler);

void BM_QuaternionSlerp(benchmark::State& state)
{
    Quaternion a = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    Quaternion b = Quaternion::Euler(80.0f, -40.0f, 5.0f);
    float t = 0.0f;
    for (auto _ : state)
    {
        // The small step makes t take roughly a million iterations to go from 0 to 1.
        t += 1e-6f;
        benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_QuaternionRotateVector(benchmark::State& state)
{
    Quaternion q = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    Vector3 v(1.0f, 2.0f, 3.0f);
    for (auto _ : state)
    {
        v.z += 0.001f;
        benchmark::DoNotOptimize(q * v);
    }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_MatrixTrsMultiply(benchmark::State& state)
{
    Quaternion q = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    Matrix4x4 parent = Matrix4x4::TRS({1.0f, 2.0f, 3.0f}, q, Vector3::One());
    Vector3 position(0.0f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        position.x += 0.001f;
        // Building the local matrix is inside the loop, so the figure covers one TRS plus one
        // multiply; the parent is prepared once outside.
        Matrix4x4 local = Matrix4x4::TRS(position, q, {2.0f, 2.0f, 2.0f});
        benchmark::DoNotOptimize(parent * local);
    }
}
BENCHMARK(BM_MatrixTrsMultiply);

void BM_PerlinNoise2D(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state)
    {
        // With this step about 77 successive samples fall within one unit of x.
        x += 0.013f;
        benchmark::DoNotOptimize(PerlinNoise::Noise(x, 17.31f));
    }
}
BENCHMARK(BM_PerlinNoise2D);

void BM_PerlinNoise3D(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.013f;
        benchmark::DoNotOptimize(PerlinNoise::Noise(x, 17.31f, 4.2f));
    }
}
BENCHMARK(BM_PerlinNoise3D);

void BM_FloatCurveEvaluate(benchmark::State& state)
{
    // A skier-table sized curve: eight keys over 0..40.
    FloatCurve curve;
    for (int i = 0; i < 8; ++i)
    {
        float t = static_cast<float>(i) * 5.0f;
        // Keys sit at t = 0, 5, ... 35; for i = 7 the second number is 17.5 + 1 = 18.5.
        curve.AddKey({t, t * 0.5f + static_cast<float>(i % 3), 0.3f, -0.2f});
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        // Wrapping restarts the sweep after about 4000 evaluations, so lookups keep visiting every
        // key interval however long the run is.
        if (t > 40.0f)
        {
            t = 0.0f;
        }
        benchmark::DoNotOptimize(curve.Evaluate(t));
    }
}
BENCHMARK(BM_FloatCurveEvaluate);

} // namespace
} // namespace korveld::engine
