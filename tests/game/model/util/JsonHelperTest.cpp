/*
 * Tests a JSON reader that works on text: arrays are split into the source text of their elements,
 * and objects become ordered lists of keys and values. String values are unescaped, while numbers
 * and nested values keep their text, so a nested object can be passed to the parser again. Typed
 * getters convert that text only when asked and fall back to a default. Bad input gives an empty
 * result and a logged warning rather than an error, so many tests count warnings with a
 * LogCapture.
 */
#include "game/model/util/JsonHelper.h"

#include "engine/core/Log.h"
#include "tests/support/json/JsonGrammarCases.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using StringList = std::vector<std::string>;

TEST(JsonHelperTest, SplitsArraysIntoElementTexts)
{
    struct Case
    {
        const char* text;
        StringList elements;
    };
    // Blanks around an element are dropped but those inside it stay, and a comma within a string
    // does not split. An object is split into its members, each with key and value together.
    const Case cases[] = {
        {"[]", {}},
        {"{}", {}},
        {"[1]", {"1"}},
        {"[ {\"a\": 1}, {\"b\": [2, 3]} ]", {"{\"a\": 1}", "{\"b\": [2, 3]}"}},
        {"[\"x\", \"y, z\"]", {"\"x\"", "\"y, z\""}},
        {"[1.50, -2e3, true, null]", {"1.50", "-2e3", "true", "null"}},
        {"{\"k\": \"v\", \"n\":2}", {"\"k\": \"v\"", "\"n\":2"}},
        {"[\"a\\\"b\"]", {"\"a\\\"b\""}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(JsonHelper::SplitJsonArray(c.text), c.elements) << c.text;
    }
}

TEST(JsonHelperTest, MalformedOrWrongTextGivesNothingAndAWarning)
{
    // Some of these, such as 12, are valid JSON but neither array nor object, and are refused just
    // like broken text.
    const char* bad[] = {"[1,]", "[1", "{\"a\" 1}", "abc", "\"just a string\"", "12", "{\"a\":1} trailing"};
    for (const char* text : bad)
    {
        // A fresh capture in each pass keeps the count to this text: one warning from each of the
        // two calls.
        LogCapture capture;
        EXPECT_TRUE(JsonHelper::SplitJsonArray(text).empty()) << text;
        EXPECT_EQ(JsonHelper::ParseJsonObject(text).Count(), 0u) << text;
        EXPECT_EQ(capture.Count(LogLevel::Warning), 2u) << text;
    }
    LogCapture capture;
    EXPECT_TRUE(JsonHelper::SplitJsonArray("").empty());
    EXPECT_TRUE(JsonHelper::SplitJsonArray("  ").empty());
    EXPECT_EQ(JsonHelper::ParseJsonObject("").Count(), 0u);
    EXPECT_EQ(capture.Lines().size(), 0u) << "empty text is not worth a warning";
    // An array where an object is wanted and the reverse.
    EXPECT_EQ(JsonHelper::ParseJsonObject("[{\"a\":1}]").Count(), 0u);
    // The JSON is well formed here, but its outer kind does not fit the call.
    EXPECT_TRUE(JsonHelper::ParseJsonObjectArray("{\"a\":1}").empty());
}

TEST(JsonHelperTest, AcceptsExactlyTheJsonGrammar)
{
    // Each text is read as the only element of an array, so one element means it was accepted.
    for (const testing::JsonGrammarCase& c : testing::JSON_GRAMMAR_CASES)
    {
        const std::string text = "[" + std::string(c.text) + "]";
        if (std::string_view(c.text).find_first_not_of(" ") == std::string_view::npos)
        {
            continue; // no value at all: an empty array once wrapped (empty texts are tested above)
        }
        LogCapture capture;
        EXPECT_EQ(JsonHelper::SplitJsonArray(text).size(), c.ok ? 1u : 0u) << "[" << c.text << "]";
        // Counting warnings as well as elements catches text that is refused silently or accepted
        // with a complaint.
        EXPECT_EQ(capture.Count(LogLevel::Warning), c.ok ? 0u : 1u) << "[" << c.text << "]";
    }
}

TEST(JsonHelperTest, DecodesEscapesToUtf8)
{
    struct Case
    {
        const char* text;
        // A std::string rather than a char pointer, since the last case holds a zero byte that
        // would end a C string.
        std::string decoded;
    };
    // The pair d83d, de00 is one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes
    // four bytes in UTF-8.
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
        // The same text serves as a value and as a key, so one parse checks the unescaping of
        // both.
        const auto object = JsonHelper::ParseJsonObject("{\"v\": " + std::string(c.text) + ", " + c.text + ": 1}");
        ASSERT_EQ(object.Count(), 2u) << c.text;
        EXPECT_EQ(object.Get("v", ""), c.decoded) << c.text;
        EXPECT_EQ(object.Entries()[1].first, c.decoded) << "keys are unescaped too: " << c.text;
    }
}

TEST(JsonHelperTest, NumbersAndNestedValuesKeepTheirTextAsWritten)
{
    const auto object = JsonHelper::ParseJsonObject(
        "{\"a\" :\t[1, \"x\"]\n , \"n\": -1.50e2 , \"big\": 1e400, \"q\": \"s\\\"q\", \"z\": null, \"o\": { } }");
    EXPECT_EQ(object.Get("a", ""), R"([1, "x"])");
    EXPECT_EQ(object.Get("n", ""), "-1.50e2");
    EXPECT_EQ(object.Get("big", ""), "1e400");
    // The largest double is about 1.8e308; the number's text above is still available because
    // conversion happens in the getter.
    EXPECT_EQ(object.Get("big", -1.0), -1.0) << "out of double range: the default";
    EXPECT_EQ(object.Get("q", ""), "s\"q");
    // A null member is present, yet the text getter treats it as having no value.
    EXPECT_EQ(object.Get("z", "def"), "def");
    EXPECT_EQ(object.Get("o", ""), "{ }");
    // Splitting leaves escapes undecoded, unlike the string values of a parsed object, so each
    // element is still valid JSON.
    EXPECT_EQ(JsonHelper::SplitJsonArray(" [ \"a\\u0041\" , {\"k\" : [ ] } ,7 ] "),
              (StringList{"\"a\\u0041\"", "{\"k\" : [ ] }", "7"}));
}

TEST(JsonHelperTest, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    LogCapture capture;
    const std::string deep(100000, '[');
    EXPECT_TRUE(JsonHelper::SplitJsonArray(deep).empty());
    // With its brackets closed the text is grammatical, so the depth limit alone must refuse it.
    const std::string deepClosed = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(JsonHelper::SplitJsonArray(deepClosed).empty());
    EXPECT_EQ(JsonHelper::ParseJsonObject("{\"a\":" + deepClosed + "}").Count(), 0u);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3u);

    // These levels stay within the limit, and the outermost array has a single element, the next
    // array.
    const std::string fine = std::string(JsonHelper::MAX_DEPTH - 1, '[') + std::string(JsonHelper::MAX_DEPTH - 1, ']');
    EXPECT_EQ(JsonHelper::SplitJsonArray(fine).size(), 1u);
}

TEST(JsonHelperTest, WarningsNameTheReasonAndTheOffset)
{
    LogCapture capture;
    EXPECT_EQ(JsonHelper::ParseJsonObject(R"({"a": 1, "b": @})").Count(), 0u);
    ASSERT_EQ(capture.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Json: could not parse a JSON object: "))
        << capture.Lines()[0].text;
    // Offsets count from zero: the @ is the fifteenth character of the text.
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, " at offset 14")) << capture.Lines()[0].text;
}

TEST(JsonHelperTest, StringValuesComeBackWholeAndUnescaped)
{
    const auto object = JsonHelper::ParseJsonObject(
        R"({"msg": "a, b: c", "t": "10:00", "brace": "x}{]", "esc": "say \"hi\"\\n\u00e9\n", "next": 5})");
    EXPECT_EQ(object.Count(), 5u);
    EXPECT_EQ(object.Get("msg", ""), "a, b: c");
    EXPECT_EQ(object.Get("t", ""), "10:00");
    EXPECT_EQ(object.Get("brace", ""), "x}{]");
    // The escaped backslash is consumed as a pair, so the n after it stays a letter; the final
    // escape is a real line feed.
    EXPECT_EQ(object.Get("esc", ""), "say \"hi\"\\n\xC3\xA9\n");
    EXPECT_EQ(object.Get("next", 0), 5) << "a brace inside a string must not swallow the next member";
    // The text "a, b: c" looks like a further member but is part of a string.
    EXPECT_FALSE(object.Contains("b"));
}

TEST(JsonHelperTest, NestedValuesStayJsonTextThatParsesInTurn)
{
    const auto object = JsonHelper::ParseJsonObject(
        R"({"o": {"k": "v", "time": "10:00"}, "list": [{"id": 1}, {"id": 2, "x": [1, {"y": "}"}]}, 7, "s"]})");
    EXPECT_EQ(object.Get("o", ""), R"({"k": "v", "time": "10:00"})");
    // The nested text was kept raw, so its own quotes and escapes are intact for this second
    // parse.
    const auto inner = JsonHelper::ParseJsonObject(object.Get("o", ""));
    EXPECT_EQ(inner.Get("k", ""), "v");
    EXPECT_EQ(inner.Get("time", ""), "10:00");

    const auto list = object.GetObjectArray("list");
    // Dropping 7 and "s" would make list positions differ from those in the JSON array.
    ASSERT_EQ(list.size(), 4u) << "non-object elements keep their place as empty objects";
    EXPECT_EQ(list[0].Get("id", -1), 1);
    EXPECT_EQ(list[1].Get("id", -1), 2);
    // The brace inside the string "}" must not close the object early.
    EXPECT_EQ(list[1].Get("x", ""), R"([1, {"y": "}"}])");
    EXPECT_EQ(list[2].Count(), 0u);
    EXPECT_EQ(list[3].Count(), 0u);
    EXPECT_TRUE(object.GetObjectArray("missing").empty());
}

TEST(JsonHelperTest, KeysKeepTextOrderAndTheLastDuplicateWins)
{
    const auto object = JsonHelper::ParseJsonObject(R"({"b": 1, "a": 2, "b": 3, "Key": 4})");
    ASSERT_EQ(object.Count(), 3u);
    EXPECT_EQ(object.Get("b", 0), 3);
    EXPECT_FALSE(object.Contains("key")) << "keys are case-sensitive";
    // The second b replaces the value in place, so b keeps its first position but shows 3.
    EXPECT_EQ(object.ToString(), "b = 3, a = 2, Key = 4");
}

TEST(JsonHelperTest, LargeObjectsFindEveryKey)
{
    std::string text = "{";
    for (int i = 0; i < 100; ++i)
    {
        // Writes members such as "k7":70, with a comma before each one but the first.
        text += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i * 10);
    }
    // Repeats a key after all hundred are in, so the duplicate has to be found in a large object:
    // the count stays 100 and k5 stays at position 5.
    text += ",\"k5\":-1}";
    const auto object = JsonHelper::ParseJsonObject(text);
    ASSERT_EQ(object.Count(), 100u);
    EXPECT_EQ(object.Get("k99", 0), 990);
    EXPECT_EQ(object.Get("k5", 0), -1);
    EXPECT_EQ(object.Entries()[5].first, "k5");
    EXPECT_FALSE(object.Contains("k100"));

    // Copies are independent: adding to one leaves the other as it was.
    JsonHelper::ParsedObject copy = object;
    // One call adds a key and the next overwrites one; neither may reach the original through
    // shared storage.
    copy.Set("k100", "1");
    copy.Set("k0", "changed");
    EXPECT_TRUE(copy.Contains("k100"));
    EXPECT_FALSE(object.Contains("k100"));
    EXPECT_EQ(object.Get("k0", ""), "0");
    EXPECT_EQ(copy.Get("k0", ""), "changed");
}

TEST(JsonHelperTest, TypedGettersParseOrFallBackToTheirDefaults)
{
    const auto object = JsonHelper::ParseJsonObject(R"({
        "int": 42, "neg": "-7", "plus": "+8", "float": 1.5, "exp": 1e3, "big": 3000000000, "huge": "9223372036854775808",
        "text": "12abc", "null": null, "nullText": "null", "empty": "", "one": 1, "true": true, "True": "True",
        "zero": 0, "padded": " 12 ", "comma": "1,5", "inf": "inf", "nan": "NaN", "tiny": 1e-400
    })");
    struct IntCase
    {
        const char* key;
        std::int32_t expected;
    };
    // Quoted numbers are read too, with a sign or with blanks around them. A fraction or an
    // exponent is not an integer, so even 1e3 gives the default, and 3000000000 exceeds the 32-bit
    // maximum of 2147483647.
    const IntCase ints[] = {{"int", 42},  {"neg", -7},  {"plus", 8},   {"float", -1},   {"exp", -1},    {"big", -1},
                            {"text", -1}, {"null", -1}, {"empty", -1}, {"missing", -1}, {"padded", 12}, {"true", -1}};
    for (const IntCase& c : ints)
    {
        EXPECT_EQ(object.Get(c.key, std::int32_t{-1}), c.expected) << c.key;
    }
    EXPECT_EQ(object.Get("big", std::int64_t{-1}), 3000000000ll);
    // This is one more than the largest 64-bit integer, so it gives the default instead of
    // wrapping or saturating.
    EXPECT_EQ(object.Get("huge", std::int64_t{-1}), -1);
    EXPECT_EQ(object.Get("float", std::int64_t{-1}), -1);

    struct DoubleCase
    {
        const char* key;
        double expected;
    };
    // Too small and too large are treated differently: 1e-400 becomes 0.0, not the default. A
    // decimal comma and the words for infinity and NaN are refused.
    const DoubleCase doubles[] = {{"float", 1.5},  {"exp", 1000.0}, {"neg", -7.0}, {"plus", 8.0},
                                  {"comma", -1.0}, {"text", -1.0},  {"inf", -1.0}, {"nan", -1.0},
                                  {"null", -1.0},  {"over", -1.0},  {"tiny", 0.0}, {"missing", -1.0}};
    for (const DoubleCase& c : doubles)
    {
        EXPECT_EQ(object.Get(c.key, -1.0), c.expected) << c.key;
    }

    struct BoolCase
    {
        const char* key;
        bool expected;
    };
    // Only 1 and lower-case true count as true. Any other value present here reads as false even
    // though the default is true, including null; the default is used for a missing key.
    const BoolCase bools[] = {{"one", true},   {"true", true},   {"True", false}, {"zero", false},
                              {"null", false}, {"empty", false}, {"int", false}};
    for (const BoolCase& c : bools)
    {
        EXPECT_EQ(object.Get(c.key, true), c.expected) << c.key;
    }
    EXPECT_TRUE(object.Get("missing", true));
    EXPECT_FALSE(object.Get("missing", false));

    EXPECT_EQ(object.Get("null", "def"), "def");
    // The quoted text "null" acts like a real null here, so it cannot be read back as a string,
    // while an empty string is returned as it is.
    EXPECT_EQ(object.Get("nullText", "def"), "def");
    EXPECT_EQ(object.Get("empty", "def"), "");
    EXPECT_EQ(object.Get("missing", std::string("def")), "def");
    EXPECT_EQ(object.Get("float", ""), "1.5");
    EXPECT_EQ(object.Get("true", ""), "true");
}

TEST(JsonHelperTest, ParsesObjectArrays)
{
    const auto list = JsonHelper::ParseJsonObjectArray(R"([{"id": "a", "n": 1}, {"id": "b, c"}, {}])");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Get("id", ""), "a");
    EXPECT_EQ(list[1].Get("id", ""), "b, c");
    EXPECT_EQ(list[2].Count(), 0u);
    EXPECT_TRUE(JsonHelper::ParseJsonObjectArray("[]").empty());
}

TEST(JsonHelperTest, ReadsThePayloadOfFramedReplies)
{
    // The payload is JSON inside a JSON string: the first parse removes the escapes, and the
    // second reads name and count from the result.
    const auto reply = JsonHelper::ParseHttpRequestReply(R"({"payload":"{\"name\":\"x, y\",\"count\":3}"})");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->Get("name", ""), "x, y");
    EXPECT_EQ(reply->Get("count", 0), 3);

    // Well-formed JSON with blanks is read like the compact form.
    const auto spaced = JsonHelper::ParseHttpRequestReply("{ \"payload\" : \"{\\\"a\\\": 1}\" }");
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ(spaced->Get("a", 0), 1);

    LogCapture capture;
    // The payload has to be a string in a complete outer object. A nested object, a number,
    // another key, an array and a missing closing brace all give no value.
    const char* notFramed[] = {"",
                               "{}",
                               R"({"payload": {"a": 1}})",
                               R"({"payload": 5})",
                               R"({"other":"{}"})",
                               R"(["payload"])",
                               R"({"payload":"{}")"};
    for (const char* text : notFramed)
    {
        EXPECT_FALSE(JsonHelper::ParseHttpRequestReply(text).has_value()) << text;
    }
    // A payload that is not an object text is an empty object, not a crash.
    const auto junk = JsonHelper::ParseHttpRequestReply(R"({"payload":"not json"})");
    // A value holding an empty object means that the frame was read but its payload was not, which
    // a caller can tell apart from no value.
    ASSERT_TRUE(junk.has_value());
    EXPECT_EQ(junk->Count(), 0u);
}

} // namespace
} // namespace korveld
