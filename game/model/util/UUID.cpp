/*
 * Checks and normalises identifier texts. Trim is the shared first step of the static checks, so
 * surrounding blanks never affect a result. The constructor warns about a bad text but still
 * stores what Assert returns, so an instance holds either a well-formed text or the nil one.
 */
#include "game/model/util/UUID.h"

#include "engine/core/Log.h"

namespace korveld
{

namespace
{

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view BLANKS = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
    {
        return {};
    }
    // The early return above guarantees a non-blank character, so find_last_not_of cannot return
    // npos here.
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

bool IsLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

// NULL_TEXT passes the format check itself, so building this constant logs no warning.
const UUID UUID::NULLID{UUID::NULL_TEXT};

UUID::UUID(std::string_view text)
{
    if (!IsUuidString(text))
    {
        engine::Log::Warning("string '" + std::string(text) + "' is not a valid UUID.");
    }
    mData = Assert(text);
}

bool UUID::IsUuidString(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.size() != 36)
    {
        return false;
    }
    for (std::size_t i = 0; i < trimmed.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? trimmed[i] != '-' : !IsLowerHex(trimmed[i]))
        {
            return false;
        }
    }
    return true;
}

std::string UUID::Assert(std::string_view text)
{
    return IsUuidString(text) ? std::string(Trim(text)) : std::string(NULL_TEXT);
}

bool UUID::IsNullString(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    // Length in characters, not bytes: UTF-8 continuation bytes do not count.
    std::size_t characters = 0;
    for (const char c : trimmed)
    {
        // A lead or ASCII byte adds 1 and a continuation byte 0, so the two bytes C3 A9 count as
        // one character.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters != 36 || trimmed == NULL_TEXT;
}

bool UUID::Equals(std::string_view textA, std::string_view textB)
{
    return Trim(textA) == Trim(textB);
}

} // namespace korveld
