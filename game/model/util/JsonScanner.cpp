/*
 * Walks JSON text with one forward-moving position and recursive descent. SkipValue looks at the
 * next byte, hands strings, numbers and literals to their own scanners and calls itself for nested
 * members and elements; ReadValueText runs it and cuts out the bytes it passed over. Reading and
 * skipping a string share one scanner, where a null output pointer means check only, so both hold
 * the text to the same rules. Failure travels up as false from step to step, and the recorded
 * error also serves as the failure flag.
 */
#include "game/model/util/JsonScanner.h"

namespace korveld
{

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Splits the code point into groups of six bits, highest group in the lead byte: U+20AC becomes E2
// 82 AC. Nothing is checked here, so callers must rule out surrogates and values above U+10FFFF
// first.
void AppendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

bool JsonScanner::Fail(std::string_view message)
{
    // The innermost step fails first, and its message and offset are kept. The offset suffix also
    // keeps mError non-empty whatever the message, which Failed() depends on.
    if (mError.empty())
    {
        mError = std::string(message) + " at offset " + std::to_string(mPosition);
    }
    return false;
}

bool JsonScanner::FailExpected(std::string_view what)
{
    return Fail(AtEnd() ? "unexpected end of text, expected " + std::string(what) : "expected " + std::string(what));
}

bool JsonScanner::ReadHex4(unsigned& value)
{
    // Checked once for all four digits, so the loop can index the text without further bounds
    // tests.
    if (mPosition + 4 > mText.size())
    {
        return Fail("truncated \\u escape");
    }
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const char c = mText[mPosition++];
        value <<= 4;
        if (c >= '0' && c <= '9')
        {
            value |= static_cast<unsigned>(c - '0');
        }
        else if (c >= 'a' && c <= 'f')
        {
            value |= static_cast<unsigned>(c - 'a' + 10);
        }
        else if (c >= 'A' && c <= 'F')
        {
            value |= static_cast<unsigned>(c - 'A' + 10);
        }
        else
        {
            // Steps back so the reported offset is that of the bad digit, not the byte after it.
            --mPosition;
            return Fail("bad hexadecimal digit in \\u escape");
        }
    }
    return true;
}

bool JsonScanner::ReadEscape(std::string* out)
{
    // At the byte after the backslash.
    if (AtEnd())
    {
        return Fail("unexpected end of text in escape");
    }
    const char c = mText[mPosition++];
    char plain = 0;
    switch (c)
    {
    case '"':
        plain = '"';
        break;
    case '\\':
        plain = '\\';
        break;
    case '/':
        plain = '/';
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u':
    {
        unsigned unit = 0;
        if (!ReadHex4(unit))
        {
            return false;
        }
        unsigned codePoint = unit;
        // Code points above U+FFFF come as two escapes, since one holds only 16 bits.
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            // A high surrogate must be followed by an escaped low surrogate.
            unsigned low = 0;
            // The size test must come first, as it keeps both reads inside the text. ReadHex4
            // starts at the digits, so the backslash and the u are checked and stepped over here.
            if (mPosition + 2 > mText.size() || mText[mPosition] != '\\' || mText[mPosition + 1] != 'u')
            {
                return Fail("lone high surrogate in \\u escape");
            }
            mPosition += 2;
            if (!ReadHex4(low))
            {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF)
            {
                return Fail("high surrogate not followed by a low surrogate");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            return Fail("lone low surrogate in \\u escape");
        }
        // Handled apart from the one-byte escapes below, because a code point can take up to four
        // bytes.
        if (out != nullptr)
        {
            AppendUtf8(*out, codePoint);
        }
        return true;
    }
    default:
        --mPosition;
        return Fail("bad escape character");
    }
    if (out != nullptr)
    {
        out->push_back(plain);
    }
    return true;
}

bool JsonScanner::ScanUtf8Sequence()
{
    // At a byte of 0x80 or above: one well-formed multi-byte sequence (no overlongs, surrogates or values above
    // U+10FFFF), as JSON text must be UTF-8.
    const auto lead = static_cast<unsigned char>(mText[mPosition]);
    std::size_t length = 0;
    // These bounds apply to the second byte only; later bytes may be anything from 80 to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so neither is
    // accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // After E0 a second byte under A0 would encode a value below U+0800, which fits in two
        // bytes; after ED one above 9F would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        // F0 90 starts at U+10000 and F4 8F ends at U+10FFFF, the limits of the four-byte form.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
    {
        return Fail("invalid UTF-8 in string");
    }
    if (mPosition + length > mText.size())
    {
        return Fail("truncated UTF-8 sequence in string");
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(mText[mPosition + i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max)
        {
            return Fail("invalid UTF-8 in string");
        }
    }
    // Moves only once the whole sequence has passed, so a failure is reported at its lead byte.
    mPosition += length;
    return true;
}

bool JsonScanner::ScanString(std::string* out)
{
    if (!Expect('"', "a string"))
    {
        return false;
    }
    // Marks the first byte not yet copied to the output.
    std::size_t runStart = mPosition;
    while (true)
    {
        // Plain ASCII runs are copied in one piece.
        while (mPosition < mText.size())
        {
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed
            // and be taken for control characters.
            const auto c = static_cast<unsigned char>(mText[mPosition]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            {
                break;
            }
            ++mPosition;
        }
        if (AtEnd())
        {
            return Fail("unterminated string");
        }
        const auto c = static_cast<unsigned char>(mText[mPosition]);
        if (c >= 0x80)
        {
            if (!ScanUtf8Sequence())
            {
                return false;
            }
            // The run start stays put, so multi-byte characters are copied together with the ASCII
            // around them.
            continue;
        }
        if (out != nullptr)
        {
            // Flushes the run before an escape or the closing quote is handled, which keeps the
            // output in order. After a failure the output may hold part of the string.
            out->append(mText.substr(runStart, mPosition - runStart));
        }
        if (c == '"')
        {
            ++mPosition;
            return true;
        }
        if (c < 0x20)
        {
            return Fail("control character in string");
        }
        ++mPosition; // the backslash
        if (!ReadEscape(out))
        {
            return false;
        }
        runStart = mPosition;
    }
}

bool JsonScanner::ReadString(std::string& out)
{
    out.clear();
    return !Failed() && ScanString(&out);
}

bool JsonScanner::SkipString()
{
    return ScanString(nullptr);
}

// Stops at the first byte that doesn't fit and leaves it to the caller: "01" reads as 0, and the 1
// then fails where a comma or bracket is expected. Peek answers '\0' at the end of the text, which
// ends the digit loops.
bool JsonScanner::ScanNumber()
{
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    TryConsume('-');
    if (TryConsume('0'))
    {
        // no further integer digits after a leading zero
    }
    else if (IsDigit(Peek()))
    {
        while (IsDigit(Peek()))
        {
            ++mPosition;
        }
    }
    else
    {
        return Fail("bad number");
    }
    if (TryConsume('.'))
    {
        if (!IsDigit(Peek()))
        {
            return Fail("bad number: digit expected after the decimal point");
        }
        while (IsDigit(Peek()))
        {
            ++mPosition;
        }
    }
    if (Peek() == 'e' || Peek() == 'E')
    {
        ++mPosition;
        if (Peek() == '+' || Peek() == '-')
        {
            ++mPosition;
        }
        if (!IsDigit(Peek()))
        {
            return Fail("bad number: digit expected in the exponent");
        }
        while (IsDigit(Peek()))
        {
            ++mPosition;
        }
    }
    return true;
}

bool JsonScanner::ScanLiteral(std::string_view literal)
{
    // substr clips at the end of the text, so a cut-off literal such as "tru" simply compares
    // unequal.
    if (mText.substr(mPosition, literal.size()) != literal)
    {
        return Fail("unexpected character");
    }
    mPosition += literal.size();
    return true;
}

bool JsonScanner::SkipValue(int depth)
{
    if (Failed())
    {
        return false;
    }
    // The outermost value has depth 0, so depths up to MAX_DEPTH - 1 pass, which bounds the
    // recursion.
    if (depth >= MAX_DEPTH)
    {
        return Fail("nesting too deep");
    }
    SkipWhitespace();
    switch (Peek())
    {
    case '"':
        return SkipString();
    case '{':
        ++mPosition;
        SkipWhitespace();
        // The empty object is accepted only here. Inside the loop a key must follow each comma, so
        // {"a":1,} fails.
        if (TryConsume('}'))
        {
            return true;
        }
        while (true)
        {
            SkipWhitespace();
            if (!SkipString())
            {
                return false;
            }
            SkipWhitespace();
            if (!Expect(':', "':'") || !SkipValue(depth + 1))
            {
                return false;
            }
            SkipWhitespace();
            if (TryConsume('}'))
            {
                return true;
            }
            if (!Expect(',', "',' or '}'"))
            {
                return false;
            }
        }
    case '[':
        ++mPosition;
        SkipWhitespace();
        // As with objects, a closing bracket right after a comma is not accepted.
        if (TryConsume(']'))
        {
            return true;
        }
        while (true)
        {
            if (!SkipValue(depth + 1))
            {
                return false;
            }
            SkipWhitespace();
            if (TryConsume(']'))
            {
                return true;
            }
            if (!Expect(',', "',' or ']'"))
            {
                return false;
            }
        }
    case 't':
        return ScanLiteral("true");
    case 'f':
        return ScanLiteral("false");
    case 'n':
        return ScanLiteral("null");
    default:
        // Peek gives '\0' both at the end and for a real NUL byte; AtEnd tells them apart.
        if (AtEnd())
        {
            return Fail("unexpected end of text, expected a value");
        }
        return ScanNumber();
    }
}

bool JsonScanner::ReadValueText(std::string& out, bool& isString, int depth)
{
    SkipWhitespace();
    isString = Peek() == '"' && !AtEnd();
    if (isString)
    {
        return ReadString(out);
    }
    // Taken after the blanks, and SkipValue stops right behind the value, so the raw text has no
    // blanks around it but keeps those inside: [1, 2] stays as written.
    const std::size_t start = mPosition;
    if (!SkipValue(depth))
    {
        return false;
    }
    out.assign(mText.substr(start, mPosition - start));
    return true;
}

} // namespace korveld
