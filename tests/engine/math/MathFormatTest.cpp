/*
 * Pins the exact text that the math types' stream operators write: each value goes through a fresh
 * string stream and the whole string is compared.
 */
#include "engine/math/MathFormat.h"

#include <sstream>

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

template <typename T> std::string Text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(MathFormat, WritesExactReadableTuples)
{
    EXPECT_EQ(Text(Vector3(1.5f, 0.0f, -2.0f)), "(1.5, 0, -2)");
    // 0.1f has no exact binary form, so nine significant digits show 0.100000001, while 3 still
    // prints without trailing zeros.
    EXPECT_EQ(Text(Vector2(0.1f, 3.0f)), "(0.100000001, 3)");
    EXPECT_EQ(Text(Quaternion::Identity()), "(0, 0, 0, 1)");
    EXPECT_EQ(Text(Color32(1, 2, 3, 255)), "(1, 2, 3, 255)");
    // The second argument is the full size, so 2 prints as an extent of 1.
    EXPECT_EQ(Text(Bounds({1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 2.0f})), "Center: (1, 2, 3), Extents: (1, 1, 1)");
    EXPECT_EQ(Text(Matrix4x4::Translate({5.0f, 0.0f, 0.0f})),
              "[(1, 0, 0, 5), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)]");
    // The stream's own precision is left as it was.
    std::ostringstream out;
    out << Vector2(1.0f, 2.0f) << ' ' << 0.123456789f;
    EXPECT_EQ(out.str(), "(1, 2) 0.123457");
}

} // namespace
} // namespace korveld::engine
