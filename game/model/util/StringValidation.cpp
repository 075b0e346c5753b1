/*
 * Judges player-typed text after decoding it from UTF-8, so lengths and neighbours are counted in
 * code points, not bytes. Both checks stop at the first character that breaks a rule. The e-mail
 * check first locates its "@" and "." and tests the distances between them, then walks the
 * characters.
 */
#include "game/model/util/StringValidation.h"

#include "game/model/util/Unicode.h"

namespace korveld
{

bool StringValidation::Validate(std::string_view text, EValidationType validationType)
{
    const std::vector<char32_t> chars = Unicode::DecodeUtf8(text);
    const bool spaceDash = validationType == EValidationType::LetterDigitSpaceDash;
    for (std::size_t i = 0; i < chars.size(); ++i)
    {
        const char32_t c = chars[i];
        if (c == U'-')
        {
            if (!spaceDash)
            {
                return false;
            }
            continue;
        }
        if (c == U' ')
        {
            // Looks back one character, so "a b" passes and "a  b" fails at its second blank. A
            // single blank at either end is accepted.
            if (!spaceDash || (i > 0 && chars[i - 1] == U' '))
            {
                return false;
            }
            continue;
        }
        const bool ok =
            validationType == EValidationType::Digit ? Unicode::IsDecimalDigit(c) : Unicode::IsLetterOrDigit(c);
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

namespace
{

bool IsEmailSeparator(char32_t c)
{
    return c == U'@' || c == U'.' || c == U'-' || c == U'_';
}

} // namespace

bool StringValidation::ValidateEmail(std::string_view text)
{
    const std::vector<char32_t> chars = Unicode::DecodeUtf8(text);
    const std::size_t length = chars.size();
    // `length` is no valid index and so stands for "not found" in both positions.
    std::size_t firstAt = length;
    std::size_t lastDot = length;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (chars[i] == U'@' && firstAt == length)
        {
            firstAt = i;
        }
        if (chars[i] == U'.')
        {
            lastDot = i;
        }
    }
    if (firstAt == length || lastDot == length || length < 6)
    {
        return false;
    }
    if (!(firstAt + 1 < lastDot) || !(lastDot + 2 < length))
    {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i)
    {
        const char32_t c = chars[i];
        if (IsEmailSeparator(c))
        {
            // The test for i == 0 must come first, as it keeps `chars[i - 1]` inside the vector.
            if (i == 0 || i == length - 1 || IsEmailSeparator(chars[i - 1]))
            {
                return false;
            }
        }
        else if (!Unicode::IsLetterOrDigit(c))
        {
            return false;
        }
    }
    return true;
}

} // namespace korveld
