#include "game/backend/controllers/ReplyReader.h"

namespace korveld
{

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

/// True for an opening sign, blanks only, and the closing sign.
bool IsEmptyContainer(std::string_view text, char open, char close)
{
    if (text.size() < 2 || text.front() != open || text.back() != close)
    {
        return false;
    }
    return Trim(text.substr(1, text.size() - 2)).empty();
}
} // namespace

std::optional<std::vector<JsonHelper::ParsedObject>> ReplyReader::ObjectArray(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() != '[')
    {
        return std::nullopt;
    }
    std::vector<JsonHelper::ParsedObject> elements = JsonHelper::ParseJsonObjectArray(trimmed);
    // The reader answers an empty list for malformed text too; only a real empty array is one.
    if (elements.empty() && !IsEmptyContainer(trimmed, '[', ']'))
    {
        return std::nullopt;
    }
    return elements;
}

std::optional<JsonHelper::ParsedObject> ReplyReader::Object(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() != '{')
    {
        return std::nullopt;
    }
    JsonHelper::ParsedObject object = JsonHelper::ParseJsonObject(trimmed);
    if (object.Count() == 0 && !IsEmptyContainer(trimmed, '{', '}'))
    {
        return std::nullopt;
    }
    return object;
}

} // namespace korveld
