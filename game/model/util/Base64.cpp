/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Both directions
 * collect up to 24 bits in an integer and split it again, and both draw on ALPHABET: encoding
 * indexes it directly, decoding uses the reverse table built from it at compile time. The text
 * overload of Encode only reinterprets its characters as bytes and passes them on.
 */
#include "game/model/util/Base64.h"

#include <array>

namespace korveld
{

namespace
{

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks characters outside the alphabet; real values stop at 63, so the two cannot be confused.
constexpr std::uint8_t INVALID = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
    {
        entry = INVALID;
    }
    for (std::size_t i = 0; i < ALPHABET.size(); ++i)
    {
        table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> DECODE_TABLE = MakeDecodeTable();

} // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
        out.push_back(ALPHABET[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // A single byte fills 8 of the 12 bits that two characters carry, the rest being zero: 0x4D
    // gives 19 and 16, so "TQ==".
    if (rest == 1)
    {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.append("==");
    }
    else if (rest == 2)
    {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::string Base64::Encode(std::string_view text)
{
    return Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

engine::Result<std::vector<std::uint8_t>> Base64::Decode(std::string_view text)
{
    using R = engine::Result<std::vector<std::uint8_t>>;
    if (text.size() % 4 != 0)
    {
        return R::Fail("invalid base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
    {
        // At most two signs are taken as padding; an "=" further forward stays among the data and
        // fails the table lookup.
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    const std::size_t dataChars = text.size() - padding;

    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < dataChars; ++i)
    {
        const std::uint8_t value = DECODE_TABLE[static_cast<unsigned char>(text[i])];
        if (value == INVALID)
        {
            return R::Fail("invalid base64: bad character at offset " + std::to_string(i));
        }
        group = (group << 6) | value;
        // Every fourth character completes 24 bits; clearing group leaves only the bits of an
        // unfinished group for the padding branches.
        if (i % 4 == 3)
        {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // The last group holds 2 (one byte) or 3 (two bytes) characters before its padding; the bits past the
    // decoded bytes must be zero, so every byte sequence has exactly one accepted text.
    if (padding == 2)
    {
        // Two characters carry 12 bits, 8 of them data. "TQ==" gives 19 * 64 + 16 = 1232, whose
        // low four bits are zero, and 1232 >> 4 is 77, or 0x4D.
        if ((group & 0x0F) != 0)
        {
            return R::Fail("invalid base64: non-zero bits before padding");
        }
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    }
    else if (padding == 1)
    {
        if ((group & 0x03) != 0)
        {
            return R::Fail("invalid base64: non-zero bits before padding");
        }
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return R::Ok(std::move(out));
}

} // namespace korveld
