#include "engine/net/UrlRedaction.h"

namespace korveld::engine
{

std::string RedactUrlCredentials(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const std::size_t scheme = text.find("://", pos);
        if (scheme == std::string_view::npos)
            break;
        const std::size_t start = scheme + 3;
        // The authority ends at the path, query or fragment, or where the address ends in the text.
        std::size_t end = start;
        while (end < text.size() && std::string_view("/?#\\ \t\r\n\"'<>").find(text[end]) == std::string_view::npos)
            ++end;
        const std::size_t at = text.substr(start, end - start).rfind('@');
        out.append(text.substr(pos, start - pos));
        if (at != std::string_view::npos)
        {
            out += "***";
            out.append(text.substr(start + at, end - start - at));
        }
        else
        {
            out.append(text.substr(start, end - start));
        }
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace korveld::engine
