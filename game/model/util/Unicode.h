#pragma once

#include <string_view>
#include <vector>

namespace korveld
{

/// UTF-8 decoding and the two Unicode character classes input validation needs: letters (general categories
/// Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd). The tables cover the whole code space (Unicode 14.0).
class Unicode
{
public:
    /// Stands for an ill-formed byte in decoded text; it is neither a letter nor a digit.
    static constexpr char32_t INVALID = 0xFFFFFFFF;

    /// The code points of `text`. Each byte that does not start a well-formed sequence (stray continuation
    /// bytes, truncated or overlong sequences, surrogates, values above U+10FFFF) decodes to one INVALID.
    static std::vector<char32_t> DecodeUtf8(std::string_view text);

    static bool IsLetter(char32_t codePoint);
    static bool IsDecimalDigit(char32_t codePoint);
    static bool IsLetterOrDigit(char32_t codePoint) { return IsLetter(codePoint) || IsDecimalDigit(codePoint); }
};

} // namespace korveld
