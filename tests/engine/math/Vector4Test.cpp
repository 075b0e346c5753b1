/*
 * Pins Vector4's basic arithmetic on one hand-checked vector, along with the tiny-length cut-off
 * and the clamped blend.
 */
#include "engine/math/Vector4.h"

#include <gtest/gtest.h>

#include "engine/math/MathFormat.h"

namespace korveld::engine
{
namespace
{

TEST(Vector4, BasicOperations)
{
    Vector4 v(1.0f, 2.0f, 2.0f, 4.0f);
    // The squares sum to 1 + 4 + 4 + 16 = 25, so w counts toward the length.
    EXPECT_FLOAT_EQ(v.Magnitude(), 5.0f);
    EXPECT_EQ(v.Normalized(), Vector4(0.2f, 0.4f, 0.4f, 0.8f));
    EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 1e-5f).Normalized(), Vector4::Zero());
    EXPECT_FLOAT_EQ(Vector4::Dot(v, Vector4::One()), 9.0f);
    EXPECT_EQ(Vector4::Lerp(Vector4::Zero(), v, 2.0f), v);
    EXPECT_EQ(Vector4::FromVector3({1.0f, 2.0f, 3.0f}, 1.0f).XYZ(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v[3], 4.0f);
}

} // namespace
} // namespace korveld::engine
