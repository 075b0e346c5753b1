/*
 * Converts between UTF-8 bytes and code points, with one decoder and one encoder holding the
 * rules. Decode, Length and IsValid walk the text by calling Next until the index reaches the end,
 * so they agree on where a malformed sequence stops. Encode passes its code points to Append one
 * at a time. Nothing is kept between calls; the caller's index is the decoder's only position.
 */
#include "engine/ui/Utf8.h"

namespace korveld::engine::Utf8
{

char32_t Next(std::string_view text, std::size_t& index)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80)
    {
        ++index;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    // Bounds of the second byte per lead byte exclude overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
    {
        // Reached by stray continuation bytes 80 to BF, by C0 and C1, which could only start
        // overlong forms, and by F5 to FF, which would go past U+10FFFF.
        ++index;
        return REPLACEMENT;
    }
    std::size_t i = index + 1;
    for (int k = 1; k < length; ++k, ++i)
    {
        if (i >= text.size())
        {
            index = i;
            return REPLACEMENT;
        }
        const unsigned char c = byte(i);
        // Only the second byte has narrowed bounds. For ED A0 80 the upper bound is 9F, so A0
        // fails, index stops after ED, and the two bytes left give one REPLACEMENT each.
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi)
        {
            // The bad byte starts the next character.
            index = i;
            return REPLACEMENT;
        }
        // Each continuation byte adds six bits: E2 82 AC takes value from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (c & 0x3Fu);
    }
    index = i;
    return value;
}

std::u32string Decode(std::string_view text)
{
    std::u32string out;
    // A code point uses at least one byte, so the byte count is enough capacity.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        out.push_back(Next(text, i));
    }
    return out;
}

void Append(std::string& out, char32_t c)
{
    // Has to come before the length is chosen, or a surrogate would be written as three bytes that
    // Next rejects.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
    {
        c = REPLACEMENT;
    }
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Encode(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
    {
        Append(out, c);
    }
    return out;
}

std::size_t Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
    {
        (void)Next(text, i);
    }
    return count;
}

bool IsValid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t start = i;
        // REPLACEMENT can mean a failure or a real U+FFFD, so the consumed bytes decide. Testing
        // for three of them first keeps start + 2 inside the text.
        if (Next(text, i) == REPLACEMENT)
        {
            // A real U+FFFD in the text is valid: its encoding is EF BF BD.
            if (!(i - start == 3 && static_cast<unsigned char>(text[start]) == 0xEF &&
                  static_cast<unsigned char>(text[start + 1]) == 0xBF &&
                  static_cast<unsigned char>(text[start + 2]) == 0xBD))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace korveld::engine::Utf8
