#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korveld
{

/// Strict JSON (RFC 8259) reader over a text it does not own, the tokenizer under the flat JSON reader. It checks
/// the full grammar: string escapes (surrogate pairs included) and UTF-8, number syntax, literals, nesting up to
/// MAX_DEPTH. It builds no tree: callers walk the text with these steps and either decode a value or skip it and
/// keep its raw text. The first failure records an error with its byte offset; after it every step fails.
class JsonScanner
{
public:
    /// Deepest nesting of arrays and objects accepted (a guard against stack exhaustion on hostile input).
    static constexpr int MAX_DEPTH = 512;

    explicit JsonScanner(std::string_view text) : mText(text) {}

    /// Skips blanks, tabs, carriage returns and line feeds.
    void SkipWhitespace()
    {
        while (mPosition < mText.size())
        {
            const char c = mText[mPosition];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            {
                return;
            }
            ++mPosition;
        }
    }
    /// True when every byte has been read.
    bool AtEnd() const { return mPosition >= mText.size(); }
    /// The next byte, or '\0' at the end.
    char Peek() const { return AtEnd() ? '\0' : mText[mPosition]; }
    /// Consumes `c` when it is the next byte; otherwise records an error naming `what` and answers false.
    bool Expect(char c, std::string_view what) { return TryConsume(c) || FailExpected(what); }
    /// Consumes `c` when it is the next byte (never after a failure).
    bool TryConsume(char c)
    {
        if (mPosition < mText.size() && mText[mPosition] == c && mError.empty())
        {
            ++mPosition;
            return true;
        }
        return false;
    }

    /// Reads the string starting at the next byte (a double quote) into `out`, unescaped, as UTF-8.
    bool ReadString(std::string& out);
    /// Checks one value of any kind and steps over it; `depth` is the nesting of the value's container.
    bool SkipValue(int depth = 0);
    /// One value as the flat reader keeps it: a string unescaped, a number, literal, object or array as its raw
    /// text. `isString` tells whether it was a string.
    bool ReadValueText(std::string& out, bool& isString, int depth = 0);

    /// Records `message` at the current offset (first error wins) and answers false.
    bool Fail(std::string_view message);
    bool Failed() const { return !mError.empty(); }
    /// "<message> at offset <n>", empty without error.
    const std::string& Error() const { return mError; }
    std::size_t Position() const { return mPosition; }
    std::string_view Text() const { return mText; }

private:
    bool FailExpected(std::string_view what);
    bool SkipString();
    bool ScanString(std::string* out);
    bool ScanNumber();
    bool ScanLiteral(std::string_view literal);
    bool ReadEscape(std::string* out);
    bool ReadHex4(unsigned& value);
    bool ScanUtf8Sequence();

    std::string_view mText;
    std::size_t mPosition = 0;
    std::string mError;
};

} // namespace korveld
