#pragma once

#include <span>

namespace korveld
{

/// The small in-place quicksort the frame timer's median uses (middle pivot, left part recursive, right part
/// looped).
class QuickSort
{
public:
    /// Sorts ascending in place.
    static void Sort(std::span<float> values);
};

} // namespace korveld
