/*
 * Turns UTF-8 bytes into code points and classifies them as letters or decimal digits. Decoding
 * never fails as a whole: a bad byte becomes a marker and reading resumes at the next byte.
 * Classification answers ASCII directly and looks up everything else by binary search in the
 * included range tables.
 */
#include "game/model/util/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korveld
{

namespace
{

struct CodePointRange
{
    char32_t first;
    char32_t last;
};

#include "game/model/util/UnicodeTables.inc"

// The binary search needs the ranges sorted in ascending order and not overlapping; both ends of a
// range are inclusive.
template <std::size_t N> bool InRanges(const CodePointRange (&ranges)[N], char32_t codePoint)
{
    // First range whose end is not below the code point; it holds the code point when its start is not above.
    const auto* it = std::lower_bound(std::begin(ranges), std::end(ranges), codePoint,
                                      [](const CodePointRange& range, char32_t cp) { return range.last < cp; });
    return it != std::end(ranges) && it->first <= codePoint;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::vector<char32_t> Unicode::DecodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    // Each code point or marker consumes at least one byte, so the byte count is an upper bound
    // and the vector never reallocates.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t codePoint = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            codePoint = lead & 0x1F;
            // Smallest value that needs this length. C0 80 would decode to 0, which is below 0x80,
            // and is rejected as overlong.
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        // A length of 0 means the byte cannot start a sequence. The bound check must come before
        // the loop reads text[i + k].
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k)
        {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            wellFormed = IsContinuation(byte);
            // Each continuation byte supplies six bits: C3 A9 gives 0x03 shifted left by 6, or
            // 0x29, which is 0xE9.
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        wellFormed = wellFormed && codePoint >= minimum && codePoint <= 0x10FFFF &&
                     !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (!wellFormed)
        {
            out.push_back(INVALID);
            // Skip only the lead byte, so valid text right after a broken sequence is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(codePoint);
        i += length;
    }
    return out;
}

bool Unicode::IsLetter(char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        return (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 'a' && codePoint <= 'z');
    }
    return InRanges(LETTER_RANGES, codePoint);
}

bool Unicode::IsDecimalDigit(char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        return codePoint >= '0' && codePoint <= '9';
    }
    return InRanges(DECIMAL_DIGIT_RANGES, codePoint);
}

} // namespace korveld
