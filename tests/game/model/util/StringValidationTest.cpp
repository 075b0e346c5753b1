#include "game/model/util/StringValidation.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using Type = StringValidation::EValidationType;

TEST(StringValidationTest, ValidatesNamesPerMode)
{
    struct Case
    {
        const char* text;
        bool digit;
        bool letterDigit;
        bool letterDigitSpaceDash;
    };
    const Case cases[] = {
        {"", true, true, true},
        {"0123", true, true, true},
        {"abc1", false, true, true},
        {"J\xC3\xBCrgen", false, true, true},                    // accented Latin
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", false, true, true}, // Cyrillic
        {"\xE5\xB1\xB1\xE7\x94\xB0", false, true, true},         // CJK
        {"\xD9\xA1\xD9\xA2", true, true, true},                  // Arabic-Indic digits
        {"-", false, false, true},
        {"Anna-Lena", false, false, true},
        {"a b", false, false, true},
        {" a", false, false, true},    // a leading blank passes
        {"a ", false, false, true},    // a single trailing blank passes
        {"a  b", false, false, false}, // two blanks in a row
        {"a_b", false, false, false},
        {"a.b", false, false, false},
        {"a\tb", false, false, false},
        {"\xC2\xB2", false, false, false},           // superscript two is no decimal digit
        {"ab\xF0\x9F\x98\x80", false, false, false}, // emoji
        {"ab\xC3", false, false, false},             // ill-formed UTF-8
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringValidation::Validate(c.text, Type::Digit), c.digit) << "[" << c.text << "] Digit";
        EXPECT_EQ(StringValidation::Validate(c.text, Type::LetterDigit), c.letterDigit)
            << "[" << c.text << "] LetterDigit";
        EXPECT_EQ(StringValidation::Validate(c.text, Type::LetterDigitSpaceDash), c.letterDigitSpaceDash)
            << "[" << c.text << "] LetterDigitSpaceDash";
    }
}

TEST(StringValidationTest, ValidatesEmailAddresses)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.cd", true},
        {"a@bc.d", false},  // one character after the last dot
        {"a.@b.cd", false}, // dot directly before "@"
        {"a@b@c.de", true}, // a second "@" between letters
        {"first.last-x_y@mail.example.org", true},
        {"m\xC3\xBCller@b\xC3\xBC.de", true},
        {"a@.bcd", false},  // nothing between "@" and the last dot
        {"ab.c@d", false},  // the last dot lies before "@"
        {"abcdef", false},  // no "@" or "."
        {"a@b.c", false},   // shorter than 6
        {"@ab.cd", false},  // separator first
        {"ab@cd.", false},  // separator last
        {"a@b..cd", false}, // doubled separator
        {"a-_b@c.de", false},
        {"a b@c.de", false},  // blank
        {"a+b@c.de", false},  // other punctuation
        {"a@b.c\xC3", false}, // ill-formed UTF-8
        {"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringValidation::ValidateEmail(c.text), c.valid) << c.text;
    }
}

} // namespace
} // namespace korveld
