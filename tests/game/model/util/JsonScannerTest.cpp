/*
 * Exercises a JSON scanner that reads a text from front to back and keeps its position and first
 * error between calls. A small helper chains SkipValue, SkipWhitespace and AtEnd to judge whole
 * texts against a shared table of grammar cases. The other tests drive a scanner directly, because
 * they look at the position, the decoded text or the error after a call. Each call goes on where
 * the last one stopped, so the order of calls within a test matters.
 */
#include "game/model/util/JsonScanner.h"

#include "tests/support/json/JsonGrammarCases.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld
{
namespace
{

/// True when `text` is exactly one well-formed JSON value (blanks around it allowed).
bool IsWellFormed(std::string_view text)
{
    JsonScanner scanner(text);
    if (!scanner.SkipValue())
    {
        return false;
    }
    // Trailing blanks must be consumed first, or AtEnd would reject a text such as "1 ".
    scanner.SkipWhitespace();
    return scanner.AtEnd();
}

TEST(JsonScannerTest, AcceptsExactlyTheJsonGrammar)
{
    for (const testing::JsonGrammarCase& c : testing::JSON_GRAMMAR_CASES)
    {
        EXPECT_EQ(IsWellFormed(c.text), c.ok) << "[" << c.text << "]";
    }
    // SkipValue itself stops after one value; what follows is for the caller to judge.
    JsonScanner scanner("01");
    // JSON allows no digit after a leading zero, so the value is just "0" and the scan halts
    // before the "1".
    EXPECT_TRUE(scanner.SkipValue());
    EXPECT_EQ(scanner.Position(), 1u);
}

TEST(JsonScannerTest, DecodesEscapesToUtf8)
{
    struct Case
    {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("q\"b\\s\/n\nt\tr\rb\bf\f")", "q\"b\\s/n\nt\tr\rb\bf\f"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!"},
        {"\"raw \xC3\xA9 \xE4\xB8\xAD\"", "raw \xC3\xA9 \xE4\xB8\xAD"},
        {R"("\u0000x")", std::string("\0x", 2)},
    };
    for (const Case& c : cases)
    {
        JsonScanner scanner(c.text);
        std::string out;
        ASSERT_TRUE(scanner.ReadString(out)) << c.text << ": " << scanner.Error();
        EXPECT_EQ(out, c.decoded) << c.text;
    }
}

TEST(JsonScannerTest, ValueTextKeepsContainersAndNumbersRaw)
{
    JsonScanner scanner(R"( {"a": [1, "x"]} , -1.50e2, "s\"q", null)");
    std::string out;
    // Starts as true so that the first EXPECT_FALSE proves the call writes the flag.
    bool isString = true;
    ASSERT_TRUE(scanner.ReadValueText(out, isString));
    EXPECT_EQ(out, R"({"a": [1, "x"]})");
    EXPECT_FALSE(isString);
    scanner.SkipWhitespace();
    ASSERT_TRUE(scanner.Expect(',', "','"));
    ASSERT_TRUE(scanner.ReadValueText(out, isString));
    EXPECT_EQ(out, "-1.50e2");
    ASSERT_TRUE(scanner.TryConsume(','));
    ASSERT_TRUE(scanner.ReadValueText(out, isString));
    EXPECT_EQ(out, "s\"q");
    EXPECT_TRUE(isString);
    ASSERT_TRUE(scanner.TryConsume(','));
    ASSERT_TRUE(scanner.ReadValueText(out, isString));
    EXPECT_EQ(out, "null");
}

TEST(JsonScannerTest, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    const std::string deep(100000, '[');
    JsonScanner scanner(deep);
    EXPECT_FALSE(scanner.SkipValue());
    EXPECT_NE(scanner.Error().find("nesting too deep"), std::string::npos);

    // One level below the limit must still pass.
    const std::string fine =
        std::string(JsonScanner::MAX_DEPTH - 1, '[') + std::string(JsonScanner::MAX_DEPTH - 1, ']');
    EXPECT_TRUE(IsWellFormed(fine));
}

TEST(JsonScannerTest, ErrorsNameTheOffsetAndStick)
{
    JsonScanner scanner("[1, @]");
    EXPECT_FALSE(scanner.SkipValue());
    // Offsets count from 0: "[1, " fills 0 to 3, so "@" is at 4.
    EXPECT_EQ(scanner.Error(), "bad number at offset 4");
    EXPECT_FALSE(scanner.TryConsume(']'));
    EXPECT_FALSE(scanner.SkipValue());
    EXPECT_EQ(scanner.Error(), "bad number at offset 4") << "the first error is kept";
}

} // namespace
} // namespace korveld
