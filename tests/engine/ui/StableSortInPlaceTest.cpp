/*
 * Checks that an in-place sort orders by key and leaves entries with equal keys in their input
 * order.
 */
#include "engine/ui/StableSortInPlace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace korveld::engine
{
namespace
{

using Entry = std::pair<int, char>; // sort key, then the label that shows the original order

TEST(StableSortInPlaceTest, SortsByKeyAndKeepsEqualKeysInTheirOrder)
{
    struct Case
    {
        std::vector<Entry> input;
        std::vector<Entry> sorted;
    };
    // Covers empty, single, all-equal, mixed and fully reversed input. In the mixed case 'b' must
    // stay before 'd' and 'a' before 'e'.
    const Case cases[] = {
        {{}, {}},
        {{{1, 'a'}}, {{1, 'a'}}},
        {{{2, 'a'}, {2, 'b'}, {2, 'c'}}, {{2, 'a'}, {2, 'b'}, {2, 'c'}}},
        {{{3, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}, {0, 'f'}},
         {{0, 'f'}, {1, 'b'}, {1, 'd'}, {2, 'c'}, {3, 'a'}, {3, 'e'}}},
        {{{5, 'a'}, {4, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}}, {{1, 'e'}, {2, 'd'}, {3, 'c'}, {4, 'b'}, {5, 'a'}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Entry> entries = c.input;
        // The comparison sees the key alone, while the check below compares labels too, so swapped
        // equal keys fail.
        StableSortInPlace(entries.begin(), entries.end(),
                          [](const Entry& x, const Entry& y) { return x.first < y.first; });
        EXPECT_EQ(entries, c.sorted);
    }
}

} // namespace
} // namespace korveld::engine
