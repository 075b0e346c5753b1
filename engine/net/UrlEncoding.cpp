#include "engine/net/UrlEncoding.h"

#include "engine/core/HexDigits.h"

namespace korveld::engine
{

std::string UrlEncode(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved)
        {
            out += c;
        }
        else
        {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0f];
        }
    }
    return out;
}

namespace
{
bool KeptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' || c == '(' ||
           c == ')' || c == '*' || c == '-' || c == '.' || c == '_';
}
} // namespace

std::string FormEncode(std::string_view text)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
        {
            out.push_back('+');
        }
        else if (KeptAsIs(c))
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            out.push_back('%');
            out.push_back(DIGITS[c >> 4]);
            out.push_back(DIGITS[c & 15]);
        }
    }
    return out;
}

std::string FormDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
        {
            out.push_back(' ');
            continue;
        }
        if (c == '%' && i + 2 < text.size())
        {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace korveld::engine
