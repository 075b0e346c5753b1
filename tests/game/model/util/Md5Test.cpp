/*
 * Compares MD5 digests with published values in upper-case and lower-case hex, and as raw bytes.
 */
#include "game/model/util/Md5.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(Md5Test, MatchesKnownDigests)
{
    struct Case
    {
        const char* text;
        const char* upper;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Md5::HexUpper(c.text), c.upper) << c.text;
    }
    EXPECT_EQ(Md5::HexLower("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The first byte matches the leading "90" of the hex text, so Compute returns the bytes in
    // printed order.
    EXPECT_EQ(Md5::Compute(std::string_view("abc"))[0], 0x90);
}

} // namespace
} // namespace korveld
