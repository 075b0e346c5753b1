/*
 * Tests the text format that PrefsCodec writes and reads, in memory and without files. A text
 * starts with a header line of magic word and version, has one line per entry made of kind, key
 * and value, and closes with an end line holding the entry count. Round trips through Encode and
 * Decode show that keys, texts and numbers come back unchanged, while handwritten texts show which
 * damage is rejected and which unusual input is still valid.
 */
#include "engine/prefs/PrefsCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korveld::engine
{
namespace
{

// Texts chosen to collide with the format: separators, escapes, control characters and lines that
// look like entries or an end line. The text with a NUL needs its length, 3 + 1 + 6 = 10, because
// building from a plain literal would stop at the NUL. The literal after \x9F is split since the
// following "e" would otherwise be read as another hex digit.
const std::string ODD_TEXTS[] = {
    "",
    " ",
    "two words",
    "\\",
    "\\s literally",
    "ends with backslash\\",
    "line\nbreak\r\ncrlf\ttab",
    std::string("nul\0inside", 10),
    "\x01\x1f\x7f",
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x9B\xB7",
    "end 3",
    "s key value\ni other 1",
    "\\x41 not an escape once escaped",
    std::string(5000, 'x'),
};

TEST(PrefsCodec, AnyKeyAndTextSurvivesARoundTrip)
{
    PrefsMap entries;
    int n = 0;
    for (const std::string& text : ODD_TEXTS)
    {
        // The prefix and the counter keep these keys distinct from each other and from the bare
        // texts added next.
        entries["key " + std::to_string(n++) + text] = text;
    }
    for (const std::string& text : ODD_TEXTS)
    {
        entries[text] = text; // the texts as keys too (including the empty key)
    }
    // 14 texts, each used in two entries, give 28 entries; with the header and the end line the
    // encoding must contain 30 newlines.
    const std::string encoded = PrefsCodec::Encode("magic", entries);
    auto decoded = PrefsCodec::Decode("magic", encoded);
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ(decoded.Value(), entries);
    // Every entry is exactly one line: no raw newline escapes from a field.
    EXPECT_EQ(static_cast<std::size_t>(std::count(encoded.begin(), encoded.end(), '\n')), entries.size() + 2);
}

TEST(PrefsCodec, NumbersSurviveBitForBit)
{
    const std::int32_t ints[] = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
    const float floats[] = {0.0f,
                            -0.0f,
                            0.1f,
                            -1.5e-7f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    PrefsMap entries;
    for (std::int32_t i : ints)
    {
        entries["i" + std::to_string(i)] = i;
    }
    int n = 0;
    for (float f : floats)
    {
        entries["f" + std::to_string(n++)] = f;
    }
    // Kept out of the float table because NaN has no single text or value to compare with; the
    // loop below checks it with isnan.
    entries["nan"] = std::numeric_limits<float>::quiet_NaN();
    auto decoded = PrefsCodec::Decode("m", PrefsCodec::Encode("m", entries));
    ASSERT_TRUE(decoded) << decoded.Error();
    for (const auto& [key, value] : entries)
    {
        const PrefsValue& back = decoded.Value().at(key);
        // Checks that the type survived. It must stop the test on a mismatch, because std::get
        // below throws when the variant holds another type.
        ASSERT_EQ(back.index(), value.index()) << key;
        if (const auto* f = std::get_if<float>(&value))
        {
            const float g = std::get<float>(back);
            if (std::isnan(*f))
            {
                EXPECT_TRUE(std::isnan(g));
            }
            else
            {
                // 0.0f == -0.0f is true, so the comparison of values alone would not notice a lost
                // minus sign.
                EXPECT_EQ(std::signbit(*f), std::signbit(g)) << key;
                EXPECT_EQ(*f, g) << key;
            }
        }
        else
        {
            EXPECT_EQ(back, value) << key;
        }
    }
}

TEST(PrefsCodec, RejectsDamagedTextsNamingTheLine)
{
    struct Case
    {
        const char* text;
        const char* expectedError;
    };
    const Case cases[] = {
        {"", "empty file"},
        {"other 1\nend 0\n", "line 1: unknown header or version"},
        {"m 2\nend 0\n", "line 1: unknown header or version"},
        {"m 1\ni a 1\n", "missing end line"},
        {"m 1\ni a 1\nend 1", "unterminated line"},
        {"m 1\ni a 1\nend 2\n", "line 3: entry count"},
        {"m 1\nend 0\ni a 1\n", "line 3: data after the end line"},
        {"m 1\ni a 1\ni a 2\nend 2\n", "line 3: duplicate key"},
        {"m 1\nb a 1\nend 1\n", "line 2: unknown entry kind"},
        {"m 1\ni a\nend 1\n", "line 2: entry without value"},
        {"m 1\ni a 12x\nend 1\n", "line 2: bad integer"},
        {"m 1\ni a 2147483648\nend 1\n", "line 2: bad integer"},
        {"m 1\ni a \nend 1\n", "line 2: bad integer"},
        {"m 1\nf a 1.5.2\nend 1\n", "line 2: bad float"},
        {"m 1\ns a \\q\nend 1\n", "line 2: text: unknown escape"},
        {"m 1\ns a \\x4\nend 1\n", "line 2: text: short hex escape"},
        {"m 1\ns a \\xZZ\nend 1\n", "line 2: text: bad hex escape"},
        {"m 1\ns a tail\\\nend 1\n", "line 2: text: escape at end"},
        {"m 1\ns a x y\nend 1\n", "line 2: text: raw space"},
        {"m 1\ns a\tb c\nend 1\n", "line 2: key: raw space or control"},
        {"m 1\ns a b\r\nend 1\n", "line 2: text: raw space or control"},
    };
    for (const Case& c : cases)
    {
        auto decoded = PrefsCodec::Decode("m", c.text);
        ASSERT_FALSE(decoded) << c.text;
        // The expected text need only occur somewhere in the error, so wording around it may
        // change without breaking the table.
        EXPECT_NE(decoded.Error().find(c.expectedError), std::string::npos) << c.text << " -> " << decoded.Error();
    }
}

TEST(PrefsCodec, EmptyStoreAndEmptyTextsAreValid)
{
    auto empty = PrefsCodec::Decode("m", PrefsCodec::Encode("m", {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.Value().empty());
    // The two spaces after the "s" are both separators: an empty key stands between them and an
    // empty text follows the second.
    auto decoded = PrefsCodec::Decode("m", "m 1\ns  \nend 1\n");
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ(std::get<std::string>(decoded.Value().at("")), "");
}

} // namespace
} // namespace korveld::engine
