/*
 * Fixes how UTF-8 text is decoded, measured, validated and encoded. Bad bytes don't stop decoding
 * but become replacement characters, and Length must agree with the size of the decoded text.
 */
#include "engine/ui/Utf8.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadSpotOnce)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    const char32_t R = Utf8::REPLACEMENT;
    // A cut-off sequence counts as one bad spot: E2 82 could have started a character, so both
    // bytes give one replacement. In ED A0 80 the second byte can't follow ED, so each byte is bad
    // by itself and gives three.
    const Case cases[] = {
        {"ascii", "Ski", U"Ski"},
        {"umlauts", "Gr\xC3\xBC\xC3\x9F Gott \xC3\x84\xC3\x96\xC3\x9C", U"Grüß Gott ÄÖÜ"},
        {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x8E\xBF", U"€🎿"},
        {"stray continuation", "a\x80" "b", {U'a', R, U'b'}},
        {"truncated at end", "a\xC3", {U'a', R}},
        {"truncated before ascii", "\xE2\x82" "x", {R, U'x'}},
        {"overlong", "\xC0\xAF", {R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"real replacement character", "\xEF\xBF\xBD", {R}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8::Decode(c.bytes), c.expected);
        EXPECT_EQ(Utf8::Length(c.bytes), c.expected.size());
    }
    EXPECT_TRUE(Utf8::IsValid("Gr\xC3\xBC\xC3\x9F \xEF\xBF\xBD"));
    EXPECT_FALSE(Utf8::IsValid("a\x80"));
}

TEST(Utf8, EncodesRoundTripAndRefusesSurrogates)
{
    const std::u32string text = U"Zoë Ødegård 滑雪 🎿";
    EXPECT_EQ(Utf8::Decode(Utf8::Encode(text)), text);
    std::string out;
    Utf8::Append(out, 0xD800);
    Utf8::Append(out, 0x110000);
    // Writing the raw surrogate bytes would decode to three replacements, so a total of two shows
    // that each refused value became one.
    EXPECT_EQ(Utf8::Decode(out), std::u32string(2, Utf8::REPLACEMENT));
}
