/*
 * Guards the table of two-letter country codes and the mapping between code and index, which is
 * the position in the sorted table.
 */
#include "game/model/util/CountryCodes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korveld
{
namespace
{

TEST(CountryCodesTest, TableIsFrozenSortedAndUnique)
{
    const auto& all = CountryCodes::All();
    // Adding or removing a code would shift the index of those after it.
    EXPECT_EQ(all.size(), 249u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Comparing neighbours finds every duplicate only because the table is sorted.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (const std::string_view code : all)
    {
        ASSERT_EQ(code.size(), 2u);
        EXPECT_TRUE(code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z') << code;
    }
}

TEST(CountryCodesTest, IndexesAreStableBothWays)
{
    struct Case
    {
        const char* code;
        int index;
    };
    // Stored in replays: these must never move.
    const Case cases[] = {{"AD", 0},   {"AT", 11}, {"CH", 42},  {"DE", 56}, {"GB", 76}, {"SE", 196}, {"SS", 207},
                          {"US", 232}, {"XK", -1}, {"ZW", 248}, {"at", -1}, {"", -1},   {"AUT", -1}, {"UK", -1}};
    for (const Case& c : cases)
    {
        // Lookup is exact: lower case, a wrong length and unlisted codes all give -1.
        EXPECT_EQ(CountryCodes::IndexOf(c.code), c.index) << c.code;
        if (c.index >= 0)
        {
            EXPECT_EQ(CountryCodes::CodeAt(c.index), c.code);
        }
    }
    EXPECT_EQ(CountryCodes::CodeAt(-1), "");
    // The last valid index is 248, so 249 is the first one past the end.
    EXPECT_EQ(CountryCodes::CodeAt(249), "");
}

} // namespace
} // namespace korveld
