/*
 * Sorts floats in place by partitioning around a middle value, recursing into the left part and
 * looping on the right.
 */
#include "game/core/QuickSort.h"

#include <utility>

namespace korveld
{

namespace
{
// Both bounds are inclusive, hence the size minus one passed by Sort.
void SortRange(std::span<float> a, int start, int end)
{
    while (start < end)
    {
        // Copied by value, because the swaps below may move the pivot element.
        const float pivot = a[static_cast<std::size_t>((start + end) / 2)];
        int i = start;
        int j = end;
        while (i <= j)
        {
            while (a[static_cast<std::size_t>(i)] < pivot)
            {
                ++i;
            }
            while (a[static_cast<std::size_t>(j)] > pivot)
            {
                --j;
            }
            if (i <= j)
            {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (start < j)
        {
            SortRange(a, start, j);
        }
        // For {3, 1, 2} the pivot 1 gives {1, 3, 2} with i = 1 and j = 0; the loop goes on with
        // indices 1 to 2 and ends at {1, 2, 3}.
        start = i;
    }
}
} // namespace

void QuickSort::Sort(std::span<float> values)
{
    if (values.size() > 1)
    {
        SortRange(values, 0, static_cast<int>(values.size()) - 1);
    }
}

} // namespace korveld
