#include "engine/net/HttpReplyHeaders.h"

namespace korveld::engine
{

namespace
{
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool HttpReplyHeaders::AddLine(std::string_view line)
{
    if (line.substr(0, 5) == "HTTP/")
    {
        mHeaders.clear();
        mBytes = 0;
    }
    if (line.size() > MAX_BYTES - mBytes)
        return false;
    mBytes += line.size();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return true;
    std::string name(line.substr(0, colon));
    for (char& c : name)
        c = Lower(c);
    std::string_view value = line.substr(colon + 1);
    const std::size_t first = value.find_first_not_of(" \t");
    const std::size_t last = value.find_last_not_of(" \t\r\n");
    value = first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
    mHeaders[std::move(name)] = std::string(value);
    return true;
}

float HttpReplyHeaders::Progress(std::uint64_t received, std::int64_t expected)
{
    if (expected <= 0)
        return 0.0f;
    if (received >= static_cast<std::uint64_t>(expected))
        return 1.0f;
    return static_cast<float>(static_cast<double>(received) / static_cast<double>(expected));
}

} // namespace korveld::engine
