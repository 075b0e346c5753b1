#pragma once

#include <string>
#include <string_view>

namespace korveld
{

/// An identifier text of the game server (players, courses, competitions): 36 characters, lower-case hexadecimal
/// digits in groups of 8, 4, 4, 4 and 12 joined by "-". The nil UUID stands for no object (or any object).
class UUID
{
public:
    /// The nil UUID's text.
    static constexpr std::string_view NULL_TEXT = "00000000-0000-0000-0000-000000000000";
    /// The nil UUID.
    static const UUID NULLID;

    /// Stores `Assert(text)`; a text that is not a UUID text logs the warning
    /// "string '<text>' is not a valid UUID." and becomes the nil UUID.
    explicit UUID(std::string_view text);

    /// True for a UUID text, surrounding white space allowed. Upper-case digits are not accepted.
    static bool IsUuidString(std::string_view text);
    /// The trimmed text when it is a UUID text, otherwise the nil UUID's text.
    static std::string Assert(std::string_view text);
    /// True when the trimmed text is empty, is not 36 characters long or is exactly the nil UUID's text; false for
    /// every other 36-character text, also one that is not a valid UUID.
    static bool IsNullString(std::string_view text);
    /// The two texts, each trimmed, are equal character for character.
    static bool Equals(std::string_view textA, std::string_view textB);

    const std::string& ToString() const { return mData; }
    bool operator==(const UUID& other) const { return mData == other.mData; }

private:
    std::string mData;
};

} // namespace korveld
