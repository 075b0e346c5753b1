/*
 * Parsing helpers for flat text records: callers split a text into pieces, then turn single pieces
 * into numbers or flags. Split and Trim return views into the caller's text, which must outlive
 * them. The parsers answer bad input with an empty optional instead of throwing. Blank, digit and
 * letter tests compare plain ASCII characters and do not depend on the locale.
 */
#include "game/model/TextFields.h"

#include <limits>

namespace korveld::textfields
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (ToLower(a[i]) != ToLower(b[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the end closes the final piece; an empty text
    // thus gives one empty piece.
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || text[i] == separator)
        {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::string_view Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
    {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    text = Trim(text);
    if (text.empty())
    {
        return std::nullopt;
    }
    bool negative = false;
    // Just one sign is removed, so "+-5" and "- 5" both fail in the digit loop.
    if (text[0] == '+' || text[0] == '-')
    {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
    {
        return std::nullopt;
    }
    // Accumulate as a negative number so that INT32_MIN parses as well.
    std::int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
        {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // The magnitude may reach 2147483648, which "-2147483648" needs. Stopping beyond it keeps
        // the next multiplication by ten well inside 64 bits, however long the text is.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
        {
            return std::nullopt;
        }
    }
    if (negative)
    {
        value = -value;
    }
    // Refuses 2147483648 without a minus sign, the one magnitude the loop lets through that does
    // not fit.
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<bool> ParseBool(std::string_view text)
{
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true"))
    {
        return true;
    }
    if (EqualsIgnoreCase(text, "false"))
    {
        return false;
    }
    return std::nullopt;
}

bool ContainsAny(std::string_view text, std::string_view characters)
{
    return text.find_first_of(characters) != std::string_view::npos;
}

} // namespace korveld::textfields
