/*
 * Checks the UTF-8 decoder and the two code point classifiers against tables of fixed cases.
 * Decoding turns bytes into a vector of code points and puts Unicode::INVALID where the bytes are
 * ill-formed; the classifiers then answer for single code points, INVALID included. The tests
 * share no state, so their order is free.
 */
#include "game/model/util/Unicode.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(UnicodeTest, DecodesWellFormedSequencesOfEveryLength)
{
    // The four characters take one, two, three and four bytes. In the second, C3 carries the bits
    // 0x03 and A9 the bits 0x29, which gives 0x03 * 64 + 0x29 = 0xE9.
    EXPECT_EQ(Unicode::DecodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', 0xE9, 0x4E2D, 0x1F600}));
    EXPECT_TRUE(Unicode::DecodeUtf8("").empty());
}

TEST(UnicodeTest, IllFormedBytesDecodeToInvalid)
{
    struct Case
    {
        const char* text;
        std::vector<char32_t> expected;
    };
    const char32_t X = Unicode::INVALID;
    // In these rows one INVALID stands for each rejected byte, not for the whole sequence, and an
    // ASCII letter that follows survives. The literals before "a" and "b" are split because a hex
    // escape would otherwise take those letters as further hex digits.
    const Case cases[] = {
        {"\x80", {X}}, // stray continuation
        {"\xC3", {X}}, // truncated at the end
        {"\xC3"
         "a",
         {X, U'a'}},                        // truncated before ASCII
        {"\xC0\xAF", {X, X}},               // overlong "/"
        {"\xE0\x80\xAF", {X, X, X}},        // overlong three-byte
        {"\xED\xA0\x80", {X, X, X}},        // surrogate U+D800
        {"\xF4\x90\x80\x80", {X, X, X, X}}, // above U+10FFFF
        {"\xFF"
         "b",
         {X, U'b'}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Unicode::DecodeUtf8(c.text), c.expected) << c.text;
    }
}

TEST(UnicodeTest, ClassifiesLettersAndDecimalDigitsOfManyScripts)
{
    struct Case
    {
        char32_t codePoint;
        bool letter;
        bool digit;
    };
    // Digit means decimal digit: superscript two and the Roman numeral one are neither letter nor
    // digit, and so is a combining accent.
    const Case cases[] = {
        {U'A', true, false},    {U'z', true, false},    {U'5', false, true},      {U' ', false, false},
        {U'-', false, false},   {U'_', false, false},   {0xAA, true, false},      {0xB5, true, false},   // ª µ
        {0xD7, false, false},   {0xE9, true, false},    {0x0142, true, false},    {0x01C5, true, false}, // × é ł ǅ
        {0x02B0, true, false},  {0x03A9, true, false},  {0x0416, true, false},    {0x05D0, true, false}, // ʰ Ω Ж א
        {0x0661, false, true},  {0x0966, false, true},  {0x0E01, true, false},    {0x3042, true, false}, // ١ ० ก あ
        {0x4E2D, true, false},  {0xAC00, true, false},  {0xFF10, false, true},    {0xFF21, true, false}, // 中 가 ０ Ａ
        {0x00B2, false, false}, {0x2160, false, false}, {0x0300, false, false},   {0x1F600, false, false}, // ² Ⅰ ̀ 😀
        {0x20000, true, false}, {0x1D7CE, false, true}, {0x10FFFF, false, false}, {Unicode::INVALID, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Unicode::IsLetter(c.codePoint), c.letter) << std::hex << static_cast<std::uint32_t>(c.codePoint);
        EXPECT_EQ(Unicode::IsDecimalDigit(c.codePoint), c.digit) << std::hex << static_cast<std::uint32_t>(c.codePoint);
    }
}

} // namespace
} // namespace korveld
