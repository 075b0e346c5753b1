#pragma once

namespace korveld::testing
{

/// One text and whether it is exactly one well-formed JSON value (blanks around it allowed). Shared by the tests of
/// every JSON reader of the game, so they all hold to the same grammar.
struct JsonGrammarCase
{
    const char* text;
    bool ok;
};

inline constexpr JsonGrammarCase JSON_GRAMMAR_CASES[] = {
    {"0", true},
    {"-0", true},
    {"12.5e-3", true},
    {"1E+2", true},
    {"-", false},
    {"01", false},
    {"1.", false},
    {".5", false},
    {"1e", false},
    {"+1", false},
    {"0x10", false},
    {"NaN", false},
    {"true", true},
    {"tru", false},
    {"nul", false},
    {"True", false},
    {"\"\"", true},
    {"\"a\\/b\"", true},
    {"\"\\x\"", false},
    {"\"tab\there\"", false},
    {"\"open", false},
    {"'single'", false},
    {"[]", true},
    {"[1,]", false},
    {"[,1]", false},
    {"[1 2]", false},
    {" { } ", true},
    {"{\"a\":1,}", false},
    {"{\"a\" 1}", false},
    {"{a:1}", false},
    {"{\"a\":}", false},
    {"[1]]", false},
    {"", false},
    {"   ", false},
    {"/*c*/1", false},
    {"[\"\xC3\xA9\"]", true},
    {"\"\xC3\"", false},
    {"\"\xC0\xAF\"", false},
    {"\"\xED\xA0\x80\"", false},
    {"\"\xF4\x90\x80\x80\"", false},
    {"\"\xF0\x9F\x98\x80\"", true},
    {"\"\\ud83d\\ude00\"", true},
    {"\"\\ud83d\"", false},
    {"\"\\ude00\"", false},
    {"\"\\ud83dx\"", false},
    {"\"\\u12G4\"", false},
    {"\"\\u12\"", false},
    {"1e400", true}, // beyond double range, still a number
    {"123456789012345678901234567890", true},
    {"12abc", false},
    {"nullx", false},
    {"\"a\":\"b\"},7", false}, // after a string the reader takes in place, a colon and a stray brace
    {"[1}", false},
    {"{\"a\":1]", false},
    {"[\"a\"}", false},
    {"{\"a\":{\"b\":[1,{\"c\":nul}]}}", false}, // deep inside a kept value
};

} // namespace korveld::testing
