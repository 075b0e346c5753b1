/*
 * Checks how a terrain tile stores its height grid, how it derives heights, normals and slopes
 * between the samples, and that the mountain builder is repeatable. Heights are kept as fractions
 * from 0 to 1 of the tile's height, while interpolated heights come back in metres.
 */
#include "engine/terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/terrain/HeightfieldBuilder.h"

namespace korveld::engine
{
namespace
{

TEST(TerrainDataTest, HeightsAreValidatedClampedAndScaled)
{
    TerrainData data(3, Vector3(20, 100, 40));
    EXPECT_FALSE(data.SetHeights({0.5f, 0.5f}).IsOk()); // wrong count: refused, data unchanged
    EXPECT_EQ(data.GetHeights().size(), 9u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values run along x first, so the index is z * 3 + x: the 2.0 at index 3 is sample (0, 1),
    // and the NaN at index 5 is sample (2, 1).
    ASSERT_TRUE(data.SetHeights({0.0f, 0.5f, 1.0f, 2.0f, -1.0f, nan, 0.25f, 0.25f, 0.25f}).IsOk());
    EXPECT_FLOAT_EQ(data.GetHeight(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(data.GetHeight(0, 1), 1.0f);                  // 2 clamped
    EXPECT_FLOAT_EQ(data.GetHeight(1, 1), 0.0f);                  // -1 clamped
    EXPECT_FLOAT_EQ(data.GetHeight(2, 1), 0.0f);                  // NaN stored as 0
    EXPECT_FLOAT_EQ(data.GetHeight(-5, 9), data.GetHeight(0, 2)); // indices clamped
    const Bounds b = data.GetBounds();
    EXPECT_EQ(b.Min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.Max(), Vector3(20, 100, 40));

    // The count has to grow with an edit, but by how much is left open.
    const std::uint64_t before = data.GetChangeCount();
    data.SetHeight(0, 0, 0.1f);
    EXPECT_GT(data.GetChangeCount(), before);
    data.SetHeight(7, 0, 0.1f); // out of range: ignored
    // Capturing starts here, so the one error counted belongs to SetSize. A size with a zero side
    // is refused and the old one stays.
    LogCapture capture;
    data.SetSize(Vector3(0, 1, 1));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_EQ(data.GetSize(), Vector3(20, 100, 40));
}

TEST(TerrainDataTest, NormalsAndSteepnessOfAPlane)
{
    // A plane rising 1 m per metre along z: 45 degrees, normal (0, 1, -1) / sqrt 2.
    auto data = HeightfieldBuilder::FromFunction(17, Vector3(64, 100, 64), [](float, float z) { return z; });
    struct Case
    {
        float u, v;
    };
    // The tile's corners have neighbours on two sides only, yet must give the same normal as the
    // middle. The last case falls between samples, which are 64 / 16 = 4 m apart: 0.77 * 64 =
    // 49.28 m.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{1.0f, 1.0f}, Case{0.13f, 0.77f}})
    {
        const Vector3 n = data->GetInterpolatedNormal(c.u, c.v);
        EXPECT_NEAR(n.x, 0.0f, 1e-5f);
        EXPECT_NEAR(n.y, 0.70710678f, 1e-5f);
        EXPECT_NEAR(n.z, -0.70710678f, 1e-5f);
        EXPECT_NEAR(data->GetSteepness(c.u, c.v), 45.0f, 1e-3f);
        EXPECT_NEAR(data->GetInterpolatedHeight(c.u, c.v), c.v * 64.0f, 1e-3f);
    }
}

TEST(TerrainDataTest, MountainBuilderIsAPureFunctionOfItsArguments)
{
    // The calls differ only in the last argument. Equal arguments must give exactly equal heights,
    // without a tolerance, and 4 instead of 3 must give others.
    auto a = HeightfieldBuilder::Mountain(33, Vector3(500, 400, 500), 10.0f, 300.0f, 20.0f, 3u);
    auto b = HeightfieldBuilder::Mountain(33, Vector3(500, 400, 500), 10.0f, 300.0f, 20.0f, 3u);
    auto c = HeightfieldBuilder::Mountain(33, Vector3(500, 400, 500), 10.0f, 300.0f, 20.0f, 4u);
    EXPECT_EQ(a->GetHeights(), b->GetHeights());
    EXPECT_NE(a->GetHeights(), c->GetHeights());
    // It rises from the base towards the peak along z.
    EXPECT_LT(a->GetInterpolatedHeight(0.5f, 0.0f), a->GetInterpolatedHeight(0.5f, 1.0f) - 200.0f);
}

} // namespace
} // namespace korveld::engine
