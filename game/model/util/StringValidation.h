#pragma once

#include <string_view>

namespace korveld
{

/// Checks of names and e-mail addresses typed by the player. Texts are UTF-8 and are judged code point by code
/// point; letters and digits are those of Unicode, so accented and non-Latin letters pass. Ill-formed UTF-8 never
/// passes. Answers false for a bad text, never an error.
class StringValidation
{
public:
    enum class EValidationType
    {
        Digit = 0,
        LetterDigit = 1,
        LetterDigitSpaceDash = 2,
    };

    /// True when every character is allowed by `validationType`; an empty text is valid.
    /// - `Digit`: decimal digits only.
    /// - `LetterDigit`: letters and decimal digits.
    /// - `LetterDigitSpaceDash`: also "-", and blanks that do not follow a blank.
    static bool Validate(std::string_view text, EValidationType validationType);

    /// True for a plausible address: at least 6 characters with an "@" and a ".", at least one character between
    /// the first "@" and the last ".", at least two after the last "."; the separators "@", ".", "-", "_" neither
    /// first, last nor doubled; everything else letters or decimal digits.
    static bool ValidateEmail(std::string_view text);
};

} // namespace korveld
