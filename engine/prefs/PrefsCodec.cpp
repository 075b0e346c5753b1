/*
 * Turns a map of typed entries into line-based text and back. Encode writes a header line of magic
 * word and version, one line per entry with a kind letter, key and value, and an end line with the
 * entry count. EscapeField keeps spaces and line breaks out of keys and texts, so Decode can split
 * on them before UnescapeField restores the originals. Decode is strict: the first fault rejects
 * the whole text with an error, and no partial map comes out.
 */
#include "engine/prefs/PrefsCodec.h"

#include "engine/core/HexDigits.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace korveld::engine
{

namespace
{

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The whole text must be the number: for "12x" from_chars stops at the x, so end falls short and
// the answer is false even though out already holds 12. A value beyond 32 bits, such as
// 2147483648, fails through error.
bool ParseInt(std::string_view text, std::int32_t& out)
{
    if (text.empty())
    {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseFloat(std::string_view text, float& out)
{
    if (text.empty())
    {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

Result<PrefsMap> LineError(std::size_t line, std::string_view what)
{
    return Result<PrefsMap>::Fail("line " + std::to_string(line) + ": " + std::string(what));
}

} // namespace

std::string PrefsCodec::EscapeField(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw)
    {
        // Unsigned, because a plain char may be signed: a byte such as 0xC3 would then be
        // negative, pass the < 0x20 test and index HEX_DIGITS out of range. As unsigned it is
        // copied unchanged, so UTF-8 text stays as it is.
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case ' ':
            out += "\\s";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
            {
                out += "\\x";
                out += HEX_DIGITS[byte >> 4];
                out += HEX_DIGITS[byte & 0x0F];
            }
            else
            {
                out += c;
            }
        }
    }
    return out;
}

Result<std::string> PrefsCodec::UnescapeField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        const char c = field[i];
        const auto byte = static_cast<unsigned char>(c);
        // This also catches a surplus space in a text entry: Decode splits at the first space
        // after the key, so an extra one ends up in the value.
        if (byte < 0x20 || byte == 0x7F || c == ' ')
        {
            return Result<std::string>::Fail("raw space or control byte in a field");
        }
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (i + 1 >= field.size())
        {
            return Result<std::string>::Fail("escape at end of field");
        }
        const char e = field[++i];
        switch (e)
        {
        case '\\':
            out += '\\';
            break;
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
        {
            // i stands on the x, and two more characters must follow. In the four-character field
            // \x1F i is 1 and 1 + 2 is below 4; in \x1 the size is 3 and the check fails.
            if (i + 2 >= field.size())
            {
                return Result<std::string>::Fail("short hex escape");
            }
            const int high = HexDigitValue(field[i + 1]);
            const int low = HexDigitValue(field[i + 2]);
            if (high < 0 || low < 0)
            {
                return Result<std::string>::Fail("bad hex escape");
            }
            // The digits 1 and F give 1 * 16 + 15 = 31. After the skip of two, the loop's own ++i
            // steps past the second digit.
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return Result<std::string>::Fail("unknown escape");
        }
    }
    return Result<std::string>::Ok(std::move(out));
}

std::string PrefsCodec::Encode(std::string_view magic, const PrefsMap& entries)
{
    std::string out;
    out += magic;
    out += ' ';
    out += std::to_string(VERSION);
    out += '\n';
    for (const auto& [key, value] : entries)
    {
        if (const auto* i = std::get_if<std::int32_t>(&value))
        {
            out += "i " + EscapeField(key) + ' ' + std::to_string(*i);
        }
        else if (const auto* f = std::get_if<float>(&value))
        {
            // Shortest text that reads back to the same float, so values survive any number of saves.
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof(buffer), *f);
            out += "f " + EscapeField(key) + ' ' + std::string(buffer, result.ptr);
        }
        else
        {
            out += "s " + EscapeField(key) + ' ' + EscapeField(std::get<std::string>(value));
        }
        out += '\n';
    }
    // The count lets Decode notice lost whole lines, which would otherwise look like a shorter
    // valid file.
    out += "end " + std::to_string(entries.size()) + '\n';
    return out;
}

Result<PrefsMap> PrefsCodec::Decode(std::string_view magic, std::string_view text)
{
    if (text.size() > MAX_TEXT_BYTES)
    {
        return Result<PrefsMap>::Fail("file too large");
    }
    PrefsMap entries;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    bool ended = false;
    while (pos < text.size())
    {
        const std::size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos)
        {
            return LineError(lineNumber + 1, "unterminated line (file cut short?)");
        }
        const std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;
        ++lineNumber;

        // Checked before the line is looked at, so even an empty line after the end line is an
        // error.
        if (ended)
        {
            return LineError(lineNumber, "data after the end line");
        }
        if (lineNumber == 1)
        {
            const std::string expected = std::string(magic) + ' ' + std::to_string(VERSION);
            if (line != expected)
            {
                return LineError(1, "unknown header or version");
            }
            continue;
        }
        // Cannot clash with an entry, whose second character is a space. It has to come before the
        // entry check, which would reject the n of end as malformed.
        if (line.substr(0, 4) == "end ")
        {
            std::int32_t count = 0;
            if (!ParseInt(line.substr(4), count) || count < 0 || static_cast<std::size_t>(count) != entries.size())
            {
                return LineError(lineNumber, "entry count does not match");
            }
            ended = true;
            continue;
        }
        if (line.size() < 2 || line[1] != ' ')
        {
            return LineError(lineNumber, "malformed entry");
        }
        const char kind = line[0];
        const std::string_view rest = line.substr(2);
        const std::size_t split = rest.find(' ');
        // An empty text still has its separator: "s name " decodes to an empty value, while "s
        // name" without the final space is rejected.
        if (split == std::string_view::npos)
        {
            return LineError(lineNumber, "entry without value");
        }
        auto key = UnescapeField(rest.substr(0, split));
        if (!key)
        {
            return LineError(lineNumber, "key: " + key.Error());
        }
        const std::string_view valueText = rest.substr(split + 1);
        PrefsValue value;
        if (kind == 'i')
        {
            std::int32_t i = 0;
            if (!ParseInt(valueText, i))
            {
                return LineError(lineNumber, "bad integer");
            }
            value = i;
        }
        else if (kind == 'f')
        {
            float f = 0.0f;
            if (!ParseFloat(valueText, f))
            {
                return LineError(lineNumber, "bad float");
            }
            value = f;
        }
        else if (kind == 's')
        {
            auto s = UnescapeField(valueText);
            if (!s)
            {
                return LineError(lineNumber, "text: " + s.Error());
            }
            value = std::move(s.Value());
        }
        else
        {
            return LineError(lineNumber, "unknown entry kind");
        }
        // emplace keeps the first value on a repeated key, so its result is checked and the file
        // rejected instead of silently losing the second value.
        if (!entries.emplace(std::move(key.Value()), std::move(value)).second)
        {
            return LineError(lineNumber, "duplicate key");
        }
    }
    // Only an empty text gets here with no line counted; text without a newline has already failed
    // in the loop.
    if (lineNumber == 0)
    {
        return Result<PrefsMap>::Fail("empty file");
    }
    if (!ended)
    {
        return LineError(lineNumber, "missing end line (file cut short?)");
    }
    return Result<PrefsMap>::Ok(std::move(entries));
}

} // namespace korveld::engine
