/*
 * Tests Base64 in both directions: known texts, a round trip over all byte values, a fixed binary
 * header and a list of texts that the strict decoder must refuse. Encode accepts text or bytes,
 * while Decode returns a result holding either bytes or an error message.
 */
#include "game/model/util/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld
{
namespace
{

std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesAndDecodesTheRfcVectors)
{
    struct Case
    {
        const char* plain;
        const char* encoded;
    };
    // The lengths cover every remainder modulo 3: one byte left over ends in "==", two in "=",
    // none without padding.
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Base64::Encode(std::string_view(c.plain)), c.encoded) << c.plain;
        auto decoded = Base64::Decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded << ": " << decoded.Error();
        EXPECT_EQ(decoded.Value(), Bytes(c.plain)) << c.encoded;
    }
}

TEST(Base64Test, RoundTripsEveryByteValueWithTheSlashAndPlusCharacters)
{
    std::vector<std::uint8_t> all;
    // The counter is an int because a byte would wrap to 0 before reaching 256.
    for (int i = 0; i < 256; ++i)
    {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    const std::string text = Base64::Encode(all);
    // 256 bytes make 85 groups of three and one byte over, so 86 groups of four characters: 344.
    EXPECT_EQ(text.size(), 344u);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    auto decoded = Base64::Decode(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.Value(), all);
}

TEST(Base64Test, CourseHeaderEncodesToTheKnownText)
{
    const std::vector<std::uint8_t> header = {4, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    // 20 bytes leave a remainder of two, hence 28 characters with one pad.
    EXPECT_EQ(Base64::Encode(header), "BAAAAAcAAAD/////AAAAAAAAAAA=");
}

TEST(Base64Test, RejectsMalformedText)
{
    const char* bad[] = {
        "abc",      // length not a multiple of 4
        "Zm9v\n",   // line break
        "Zm 9",     // space
        "Zm9-",     // URL-safe alphabet
        "Z===",     // too much padding
        "====",     // padding only
        "Zg=a",     // padding before data
        "Zg==Zm8=", // padding in the middle
        "Zh==",     // non-zero bits under padding
        "Zm9=",     // non-zero bits under a single pad
        "\xC3\xA4\x41\x41",
    };
    // In "Zh==" the h stands for 33, binary 100001, whose low four bits belong to no byte and must
    // be zero. The last text has a valid length of four, so its two non-ASCII bytes must cause the
    // refusal.
    for (const char* text : bad)
    {
        auto decoded = Base64::Decode(text);
        EXPECT_FALSE(decoded) << text;
        EXPECT_NE(decoded.Error().find("invalid base64"), std::string::npos) << text;
    }
}

} // namespace
} // namespace korveld
